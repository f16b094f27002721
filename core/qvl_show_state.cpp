/*
 * Keeps files in step with documents by comparing hashes. The step looks at one entry at a time:
 * take asks it for its key, then for its text, and hand passes a new text to the writer. Key and
 * text may each need several calls, so an entry's flags carry the unfinished one from look to
 * look. At a stop the same path runs over the entries in one go, with always set. Restoring at a
 * start stands apart and touches no entry.
 */
#include "core/qvl_show_state.h"

#include "core/qvl_load_under_way.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_utils.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <stdexcept>

namespace {

size_t hash_of(const std::string& text)
{
    return std::hash<std::string>()(text);
}

// A text printed over calls, gone on with until it is done.
std::string whole(const std::function<std::optional<std::string>()>& print)
{
    std::optional<std::string> text = print();
    // Loops on the caller's thread, so each call must get further or this does not return.
    while (!text)
        text = print();
    return *text;
}

// Copies the file over the target through a temporary file; whether it did.
bool copy_whole(const wxString& file, const wxString& target)
{
    std::string bytes;
    wxString problem;
    return read_whole_file(file, bytes) && replace_file(target, bytes, problem);
}

} // namespace

void qvl_show_state::add(document kept)
{
    entry added{std::move(kept)};
    // Only the key is noted; written stays 0, since no text has gone to the writer yet.
    added.key = hash_of(added.kept.key ? whole(added.kept.key) : added.kept.text().value_or(std::string()));
    entries_.push_back(std::move(added));
}

void qvl_show_state::step(int64_t now_ms)
{
    if (entries_.empty())
        return;
    entry& looked = entries_[next_];
    const bool going_on = looked.printing || looked.keying;
    const int64_t interval = going_on ? going_on_interval_ms : look_interval_ms;
    // A clock that went back counts as due, so the looks do not stall until it catches up.
    if (now_ms >= last_look_ms_ && now_ms - last_look_ms_ < interval)
        return;
    // Noted before the load check, so that during a load the next try waits its interval too.
    last_look_ms_ = now_ms;
    if (qvl_load_under_way::any())
        return;
    take(looked, false);
    // An unfinished entry keeps its turn. With four documents and nothing unfinished, each is
    // looked at about every 2 s (4 times 500 ms).
    if (!looked.printing && !looked.keying)
        next_ = (next_ + 1) % entries_.size();
}

void qvl_show_state::write_now(std::chrono::milliseconds limit)
{
    if (!qvl_load_under_way::any()) {
        for (entry& kept : entries_)
            take(kept, true);
    }
    writer_.wait_until_written(limit);
}

bool qvl_show_state::write_taken(std::chrono::milliseconds limit)
{
    return writer_.wait_until_written(limit);
}

void qvl_show_state::take(entry& taken, bool always)
{
    const document& kept = taken.kept;
    // What was under way is given up, but key and written stay, to compare with if the document is
    // kept again.
    if (kept.kept && !kept.kept()) {
        taken.printing = false;
        taken.keying = false;
        return;
    }
    try {
        if (!key_changed(taken, always))
            return;
        std::optional<std::string> text = always ? whole(kept.text) : kept.text();
        taken.printing = !text;
        if (text)
            hand(taken, std::move(*text), taken.printed_key, always);
    } catch (const std::exception& refused) {
        // The entry's key stays the old one, so a later look finds the change again and retries.
        taken.printing = false;
        taken.keying = false;
        // Told once until the document is taken again.
        if (!taken.failing)
            QVL_ERROR(wxString::Format(_("The show's state in %s could not be taken (%s); the file keeps what it "
                                         "held."),
                                       kept.file, wxString::FromUTF8(refused.what())));
        taken.failing = true;
    }
}

bool qvl_show_state::key_changed(entry& taken, bool always)
{
    const document& kept = taken.kept;
    if (taken.printing)
        return true;
    if (!kept.key) {
        // A placeholder: hand puts the hash of the text in its place.
        taken.printed_key = 0;
        return true;
    }
    std::optional<std::string> key = always ? whole(kept.key) : kept.key();
    taken.keying = !key;
    if (!key)
        return false;
    const size_t own_key = hash_of(*key);
    if (own_key == taken.key && !always)
        return false;
    taken.printed_key = own_key;
    return true;
}

// A document without a key of its own is its text's.
void qvl_show_state::hand(entry& taken, std::string text, size_t key, bool always)
{
    if (!taken.kept.key)
        key = hash_of(text);
    // A document without a key of its own ends here when its text did not change.
    if (key == taken.key && !always)
        return;
    taken.key = key;
    taken.failing = false;
    const size_t written = hash_of(text);
    // The key may differ while the text is the same. It was stored above, so the next look does
    // not make this text again.
    if (written == taken.written && !always)
        return;
    taken.written = written;
    writer_.hand(taken.kept.file, std::move(text));
}

bool qvl_show_state::restore(const wxString& what, const wxString& file, const loader& load)
{
    if (!wxFileName::FileExists(file))
        return false;
    // Nobody may be there at a start to answer a box.
    const qvl_log_only_errors at_the_start;
    wxString problem;
    if (load(file, problem)) {
        copy_whole(file, good_copy(file));
        return true;
    }
    const wxString bad = kept_aside(file);
    // Moved away before the good copy is written to this name, which would replace the refused
    // file; an earlier file kept aside gives way.
    wxRenameFile(file, bad, true);
    const wxString good = good_copy(file);
    wxString unused;
    if (wxFileName::FileExists(good) && load(good, unused)) {
        copy_whole(good, file);
        QVL_ERROR(wxString::Format(_("%s %s cannot be loaded: %s. It is kept as %s for a look, and the copy that "
                                     "loaded at an earlier start (%s) comes back in its place."),
                                   what, file, problem, bad, good));
        return true;
    }
    QVL_ERROR(wxString::Format(_("%s %s cannot be loaded: %s. It is kept as %s for a look; no copy of an earlier "
                                 "start loads either, so the start goes on without it."),
                               what, file, problem, bad));
    return false;
}
