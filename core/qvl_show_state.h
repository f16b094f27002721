#pragma once
// The show's state as it changes: the documents that a start brings back
// (the last set, the keystone layout, the playlist and the preload bank),
// each kept in a file of its own. The frame step looks at one document at a
// time, one every look_interval_ms: a document whose key changed since it
// was last taken gives its text, and a text other than the one written last
// goes to the writer's thread, which writes it through a temporary file and
// a rename (qvl_background_writer). A key or a text that a look does not
// finish goes on every going_on_interval_ms until it is done (no key is made
// while a text is under way), and the document counts as
// taken with the key it had when its text began: a change made meanwhile is
// taken at a later look. So a change is in its file a few looks later, and
// no frame step writes. Nothing is taken while a load is under
// way (qvl_load_under_way): a half loaded show is never kept.
//
// A start brings a document back from its file with restore: a file that
// cannot be read or is refused is kept aside as ".bad" and named in one line
// of the log, and the copy of the file that loaded at an earlier start
// (".good") comes back in its place.
//
// Main thread only, but for write_taken.
#include "core/qvl_background_writer.h"

#include <wx/string.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class qvl_show_state {
public:
    struct document {
        // The file that keeps it.
        wxString file;
        // Whether it is kept now; none: always.
        std::function<bool()> kept;
        // A text that changes with every change of the document and is
        // quicker to make than the file's; the same text for the same
        // document. It may be printed over calls as the text is (none until
        // it is done; the look goes on soon). None: the file's text is the
        // key.
        std::function<std::optional<std::string>()> key;
        // The file's text; none when it is not done within the time of a
        // look (each call goes on where the one before stopped, and the
        // document is taken at a later look). Throws, saying why, a text
        // that the document's reader would refuse.
        std::function<std::optional<std::string>()> text;
    };
    // Reads the file, checks it whole and loads it: false with the reason,
    // in the user's words, when it cannot (and nothing changed).
    using loader = std::function<bool(const wxString& path, wxString& problem)>;

    static constexpr int64_t look_interval_ms = 500;
    static constexpr int64_t going_on_interval_ms = 100;

    qvl_show_state() = default;
    qvl_show_state(const qvl_show_state&) = delete;
    qvl_show_state& operator=(const qvl_show_state&) = delete;

    // The document as it is now counts as written.
    void add(document kept);
    // The frame step, with the time of a clock that only goes on.
    void step(int64_t now_ms);
    // At a stop: takes every kept document as it is now, unless a load is
    // under way (a text not done within a look is asked for again until it
    // is), and waits until the files are written, at most the time given.
    void write_now(std::chrono::milliseconds limit);
    // The display is lost: waits until what was taken last is written, at
    // most the time given; from any thread.
    bool write_taken(std::chrono::milliseconds limit);

    // At a start: loads the file that keeps the document, what names it in
    // the log ("The last set"). A file that does not load is kept as
    // file.bad and the good copy loads in its place, and the file is that
    // copy again; a file that loaded is copied to the good copy. Whether the
    // file or its good copy loaded; a file that is not there loads nothing
    // and is no fault. What goes wrong goes into the log, never into a box.
    static bool restore(const wxString& what, const wxString& file, const loader& load);
    // The copy of the file that loaded at an earlier start.
    static wxString good_copy(const wxString& file) { return file + ".good"; }
    static wxString kept_aside(const wxString& file) { return file + ".bad"; }

private:
    struct entry {
        document kept;
        size_t key = 0;
        size_t written = 0;
        bool failing = false;
        // Its key is under way.
        bool keying = false;
        // Its text is under way, begun with this key.
        bool printing = false;
        size_t printed_key = 0;
    };

    // Takes the document when its key changed (or always).
    void take(entry& taken, bool always);
    // Makes the key of the document, unless its text is under way: false
    // while the key is not done, or when it did not change (unless always).
    static bool key_changed(entry& taken, bool always);
    // Gives the text to the writer when it is one other than written last.
    void hand(entry& taken, std::string text, size_t key, bool always);

    std::vector<entry> entries_;
    size_t next_ = 0;
    int64_t last_look_ms_ = 0;
    qvl_background_writer writer_;
};
