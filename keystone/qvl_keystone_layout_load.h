#pragma once
// A keystone layout read from its file's document into the editor over
// frame steps, so that no step holds the main thread for a layout at its
// bounds: a load asked for from outside reads and checks the file on a
// thread of its own while the frame steps go on; its surfaces are made aside, one after another while the step's
// share of processor time (step_budget_ns) lasts, the first of a step
// always; then, in one step, they replace the layout's, and the mask and
// the animation set are read. The output shows the layout loaded before
// until the new one is whole. A load dropped before it finished (a newer
// load of a layout took its place) gives back what it made and changes
// nothing.
//
// Main thread only.
#include "widgets/qvl_ptr.h"

#include <wx/string.h>

#include <cstdint>
#include <future>
#include <memory>
#include <vector>

class TiXmlDocument;
class TiXmlElement;
class qvl_keystone2;
class qvl_keystone2element;

// The file's document as a thread reads and checks it: none, and why, when
// it is refused.
struct qvl_keystone_file_read {
    struct result {
        std::unique_ptr<TiXmlDocument> document;
        wxString problem;
    };
    std::future<result> done;
};

class qvl_keystone_layout_load {
public:
    // The processor time a step spends making surfaces, past the first: a
    // surface of 64 pivots at the finest precision takes about 2 ms.
    static constexpr int64_t step_budget_ns = 50'000'000;

    // A load of the layout under the root (one without a layout_fault) of
    // the document, which it keeps; path names the file in what it reports
    // (empty: none). An old version is reported here.
    qvl_keystone_layout_load(qvl_keystone2& keystone, std::unique_ptr<TiXmlDocument> document, const TiXmlElement& root,
                             const wxString& path);
    ~qvl_keystone_layout_load();
    qvl_keystone_layout_load(const qvl_keystone_layout_load&) = delete;
    qvl_keystone_layout_load& operator=(const qvl_keystone_layout_load&) = delete;

    // The load of the file asked for from outside (OSC, a show-file list, a
    // packed show, a second start): the file is read and checked on a
    // thread; each of its steps waits for the frame
    // step as the layout's load (qvl_pending_loads), before the loads asked
    // for after it, and a newer load of a layout drops it. The file becomes
    // the layout's file once it is loaded; one that does not exist is
    // reported as load_from reports it, one that is refused as load_file
    // reports it.
    static void request(qvl_keystone2& keystone, const wxString& path);

    // Makes the next surfaces while the step's budget lasts; whether all are
    // made. A surface whose pivots are missing is left out and reported.
    bool make_elements();
    // Replaces the layout's surfaces with those made and reads the mask and
    // the animation set.
    void finish();

private:
    using reading = std::shared_ptr<qvl_keystone_file_read>;

    // The first step: the file read on a thread, once the read of an
    // earlier load has ended (one thread reads at a time).
    static void start(qvl_keystone2& keystone, const wxString& path);
    // The next step: until the thread has read the file, or of the load.
    static void wait_for_read(qvl_keystone2& keystone, const reading& read, const wxString& path);
    static void wait_for_step(const std::shared_ptr<qvl_keystone_layout_load>& load);
    // Makes the next surfaces, or finishes the load.
    static void run_step(const std::shared_ptr<qvl_keystone_layout_load>& load);

    qvl_keystone2& keystone_;
    std::unique_ptr<TiXmlDocument> document_;
    const TiXmlElement& root_;
    wxString path_;
    bool old_file_ = false;
    int64_t load_offset_ = 0;
    const TiXmlElement* next_ = nullptr;
    int elements_read_ = 0;
    std::vector<qvl_ptr<qvl_keystone2element>> made_;
};
