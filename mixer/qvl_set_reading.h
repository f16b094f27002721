#pragma once
// A set file read, parsed and checked whole (qvl_set::parse_set), with a
// record of each of its patches (qvl_patch_record: its counts and its
// preview's header): in the calling thread, or on a thread of its own for a
// set loaded in frame steps, which the frame step asks whether it is done.
// The file is opened where the reading is asked for (without waiting), so
// that it is read whole whatever happens to its name meanwhile. A reading
// dropped before it is done stops between two patches and its thread ends
// on its own; the object does not wait for it when it goes.
#include "core/qvl_show_file.h"
#include "mixer/qvl_patch_record.h"

#include <tinyxml.h>
#include <wx/string.h>

#include <atomic>
#include <memory>
#include <vector>

class qvl_set_reading {
public:
    struct result {
        // Whether the file reads as a set; otherwise problem says why.
        bool is_set = false;
        wxString problem;
        // XML whose root is another document's.
        bool other_root = false;
        // The document, which the records' elements belong to.
        std::shared_ptr<const TiXmlDocument> document;
        std::vector<qvl_patch_record_ptr> patches;
        // The patch a last set holds as the one that played outside it.
        qvl_patch_record_ptr playing_outside;

        const TiXmlElement* root() const;
    };

    // Reads in the calling thread; stops early (no set) once cancelled is
    // set, when given.
    static result read(const qvl_show_file& file, const std::atomic<bool>* cancelled = nullptr);

    // Starts reading the opened file on a thread of its own.
    explicit qvl_set_reading(std::shared_ptr<const qvl_show_file> file);
    ~qvl_set_reading();
    qvl_set_reading(const qvl_set_reading&) = delete;
    qvl_set_reading& operator=(const qvl_set_reading&) = delete;

    const wxString& name() const { return name_; }
    // Whether the thread is done. Any thread.
    bool done() const;
    // What it read, once done; once.
    result take();

private:
    struct shared;
    std::shared_ptr<shared> shared_;
    wxString name_;
};
