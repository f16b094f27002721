#include "mixer/qvl_packedshow.h"

#include "core/qvl_filesaveable.h"
#include "core/qvl_load_under_way.h"
#include "core/qvl_log.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_private_tempfolder.h"
#include "core/qvl_shell.h"
#include "core/qvl_show_document.h"
#include "core/qvl_show_file.h"
#include "core/qvl_thread_result.h"
#include "core/qvl_utils.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdlib.h>

namespace {

// A folder of its own for one save or load inside the process's private
// temporary folder, removed with its files when the scope ends.
class work_folder {
public:
    work_folder()
    {
        const wxString base = private_temp_folder();
        if (base.empty())
            return;
        std::string pattern = (base + "packed-XXXXXX").utf8_string();
        if (mkdtemp(pattern.data()))
            path_ = wxString::FromUTF8(pattern) + "/";
        else
            QVL_ERROR(_("Could not make a folder for the packed show in ") + base);
    }
    ~work_folder()
    {
        if (!path_.empty())
            wxFileName::Rmdir(path_, wxPATH_RMDIR_RECURSIVE);
    }
    work_folder(const work_folder&) = delete;
    work_folder& operator=(const work_folder&) = delete;

    bool ok() const { return !path_.empty(); }
    wxString file(const wxString& name) const { return path_ + name; }

private:
    wxString path_;
};

bool write_new_file(const wxString& path, const std::string& bytes)
{
    std::ofstream out(path.utf8_string(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

// The documents a packed show holds, by their entry names.
const char* const member_names[qvl_packedshow::member_count] = {
    "qvl_saved.qvs",          "qvl_saved.qvlpreload",    "qvl_saved.qvlplaylist",
    "qvl_saved.qvlkeystone2", "qvl_saved.dmxmappings",   "qvl_saved.midimappings",
    "qvl_saved.keyboardmappings", "qvl_saved.timermappings", "qvl_saved.tuiomappings"};

// Has the window title name the document the show belongs to; none: no file.
void name_show_document(const wxString& name)
{
    if (qvl_shell* shell = the_shell())
        shell->set_document_name(name);
}

bool is_member_name(const std::string& name)
{
    return std::find(std::begin(member_names), std::end(member_names), name) != std::end(member_names);
}

enum class entry_read { complete, too_large, damaged };

// Reads the entry's bytes while they stay within the limit; an entry that
// would pass it is left unread from there on.
entry_read read_entry(wxZipInputStream& zip, std::string& bytes, size_t limit)
{
    char buffer[65536];
    for (;;) {
        zip.Read(buffer, sizeof buffer);
        if (zip.LastRead() > limit - bytes.size())
            return entry_read::too_large;
        bytes.append(buffer, zip.LastRead());
        if (zip.LastRead() == 0 || !zip.IsOk())
            break;
    }
    const bool intact = zip.GetLastError() == wxSTREAM_NO_ERROR || zip.GetLastError() == wxSTREAM_EOF;
    return intact ? entry_read::complete : entry_read::damaged;
}

// A member's entry name and its check of the document (any thread).
struct member_check {
    wxString name;
    qvl_filesaveable::file_check check;
};

// The checks of the members that exist, taken on the main thread.
std::vector<member_check> member_checks(const std::vector<qvl_filesaveable*>& members)
{
    std::vector<member_check> checks;
    for (qvl_filesaveable* member : members) {
        if (member)
            checks.push_back({qvl_packedshow::entry_name(*member), member->checker()});
    }
    return checks;
}

// Every document the archive holds for a member is written into the folder
// and checked as its member checks it before any of them loads (any
// thread): the refusal that names the packed show, empty when all of them
// checked out.
wxString check_members(const wxString& file_name, const std::map<std::string, std::string>& entries,
                       const std::vector<member_check>& checks, const work_folder& folder)
{
    for (const member_check& member : checks) {
        const auto entry = entries.find(member.name.utf8_string());
        if (entry == entries.end())
            continue;
        const wxString path = folder.file(member.name);
        wxString problem = _("it cannot be unpacked");
        if (!write_new_file(path, entry->second) || !member.check(path, problem))
            return wxString::Format(_("The packed show %s was not loaded, as its document %s cannot be read: %s"),
                                    file_name, member.name, problem);
    }
    return wxString();
}

wxString too_many_entries_problem()
{
    return wxString::Format(_("it holds more than %d entries, more than the documents of a show; save the show "
                              "with File > Save as.. to pack it"),
                            qvl_packedshow::max_entries);
}

wxString too_large_problem()
{
    return wxString::Format(_("its documents unpack to more than %d MB"),
                            static_cast<int>(qvl_packedshow::max_unpacked_bytes >> 20));
}

// One step of a packed show's load: its kind of load (qvl_pending_loads) and
// what it does; false when it fails.
using load_step = std::pair<std::string, std::function<bool()>>;

// The loads of the members that the archive holds, in member order (the set
// always: cleared when the archive holds none), then the step that names the
// packed show: once the last member loaded, the show belongs to it. A member
// that fails to load leaves the show belonging to no file.
std::vector<load_step> load_steps(const wxString& file_name, const std::map<std::string, std::string>& entries,
                                  const std::vector<qvl_filesaveable*>& members,
                                  const std::shared_ptr<work_folder>& folder,
                                  const std::function<bool(const wxString& path)>& load_set,
                                  const std::function<void()>& clear_set)
{
    std::vector<load_step> steps;
    for (size_t i = 0; i < members.size(); ++i) {
        qvl_filesaveable* member = members[i];
        if (!member)
            continue;
        const wxString name = qvl_packedshow::entry_name(*member);
        const bool is_set = i == 0;
        const bool held = entries.count(name.utf8_string()) != 0;
        if (!held && !is_set)
            continue;
        steps.emplace_back(qvl_load_kind(qvl_document_of_extension(name)), [=] {
            if (!held) {
                clear_set();
                return true;
            }
            const wxString path = folder->file(name);
            if (is_set ? load_set(path) : member->load_from(path))
                return true;
            QVL_ERROR(_("Could not load file, please restart") + ": " + file_name);
            name_show_document(wxString());
            return false;
        });
    }
    steps.emplace_back(qvl_load_kind(qvl_show_document::packed_show), [file_name] {
        name_show_document(file_name);
        return true;
    });
    return steps;
}

// Runs the steps in order, or has each wait for a frame step of its own; a
// step that fails ends the load: the steps after it do nothing.
bool run_steps(const std::vector<load_step>& steps, bool in_steps)
{
    const auto failed = std::make_shared<bool>(false);
    // Shared by the steps that wait: the show is half loaded until the last
    // of them ran or was dropped.
    const auto under_way = std::make_shared<qvl_load_under_way>();
    for (const auto& [kind, step] : steps) {
        const std::function<bool()> unless_failed = [failed, step = step] {
            *failed = *failed || !step();
            return !*failed;
        };
        if (in_steps)
            qvl_pending_loads::request(kind, [unless_failed, under_way] { unless_failed(); });
        else if (!unless_failed())
            return false;
    }
    return true;
}

// The member entries of an archive as a thread read them, or why it is
// refused (empty when it is not).
struct archive_read {
    std::map<std::string, std::string> entries;
    wxString problem;
};

// Reads the opened file and its member entries (any thread).
archive_read read_archive(const qvl_show_file& file)
{
    archive_read read;
    std::string bytes;
    read.problem = _("it cannot be read");
    const qvl_file_read whole = file.read_all(qvl_packedshow::max_archive_bytes, bytes);
    if (whole == qvl_file_read::too_large)
        read.problem = wxString::Format(_("it is larger than %d MB"),
                                        static_cast<int>(qvl_packedshow::max_archive_bytes >> 20));
    const bool readable =
        whole == qvl_file_read::complete && qvl_packedshow::read_entries(bytes, read.entries, read.problem);
    if (readable && read.entries.empty())
        read.problem = _("it holds none of the documents of a show (entries such as qvl_saved.qvs); save a show with "
                         "File > Save as.. to make one");
    else if (readable)
        read.problem.clear();
    return read;
}

// An archive read, and its member entries unpacked into a folder of their
// own and checked (any thread): without a folder, refused, for the reason
// that the log then gets (empty when the folder could not be made, which
// its maker reported).
struct unpacked_show {
    std::map<std::string, std::string> entries;
    std::shared_ptr<work_folder> folder;
    wxString refusal;
};

unpacked_show unpack(const wxString& file_name, const qvl_show_file& file, const std::vector<member_check>& checks)
{
    unpacked_show show;
    archive_read read = read_archive(file);
    if (!read.problem.empty()) {
        show.refusal = _("The packed show was not loaded, as ") + read.problem + ": " + file_name;
        return show;
    }
    auto folder = std::make_shared<work_folder>();
    if (!folder->ok())
        return show;
    show.refusal = check_members(file_name, read.entries, checks, *folder);
    if (show.refusal.empty()) {
        show.entries = std::move(read.entries);
        show.folder = std::move(folder);
    }
    return show;
}

// An unpacked show refused by name, or its members loaded (run_steps).
bool load_unpacked(const wxString& file_name, const unpacked_show& show,
                   const std::vector<qvl_filesaveable*>& members,
                   const std::function<bool(const wxString& path)>& load_set, const std::function<void()>& clear_set,
                   bool in_steps)
{
    if (!show.folder) {
        if (!show.refusal.empty())
            QVL_ERROR(show.refusal);
        return false;
    }
    return run_steps(load_steps(file_name, show.entries, members, show.folder, load_set, clear_set), in_steps);
}

// A packed show asked for from outside, from its archive's read to its
// members' loads.
struct requested_load {
    wxString file_name;
    std::vector<qvl_filesaveable*> members;
    std::function<bool(const wxString& path)> load_set;
    std::function<void()> clear_set;
    std::function<void()> checked;
    std::vector<member_check> checks;
};
using requested = std::shared_ptr<const requested_load>;
using archive_reading = std::shared_ptr<qvl_thread_result<unpacked_show>>;

// Of a kind of its own: a newer packed show's read takes the place of one
// that waits, but leaves the naming step of one whose documents load.
std::string reading_kind()
{
    return qvl_load_kind(qvl_show_document::packed_show) + " read";
}

// The archive that a thread reads now: one at a time, so that a flood of
// requests never reads as many archives at once.
archive_reading& current_reading()
{
    static archive_reading reading;
    return reading;
}

// Each frame step until the thread has read the archive and checked its
// members; then, in that step, the load of what it unpacked.
void wait_for_read(const requested& load, const archive_reading& reading)
{
    qvl_pending_loads::request(reading_kind(), [load, reading] {
        if (!reading->done()) {
            wait_for_read(load, reading);
            return;
        }
        if (current_reading() == reading)
            current_reading().reset();
        if (load_unpacked(load->file_name, reading->take(), load->members, load->load_set, load->clear_set, true))
            load->checked();
    });
}

// Opens the archive and has a thread read it, once the read of an earlier
// load has ended; until then, waits for the next frame step.
void start_reading(const requested& load)
{
    if (current_reading() && !current_reading()->done()) {
        qvl_pending_loads::request(reading_kind(), [load] { start_reading(load); });
        return;
    }
    const auto file = std::make_shared<const qvl_show_file>(load->file_name);
    current_reading() = std::make_shared<qvl_thread_result<unpacked_show>>(
        [file, name = load->file_name, checks = load->checks] { return unpack(name, *file, checks); });
    wait_for_read(load, current_reading());
}

} // namespace

wxString qvl_packedshow::entry_name(const qvl_filesaveable& member)
{
    return "qvl_saved" + member.wildcard().AfterLast('*');
}

bool qvl_packedshow::read_entries(const std::string& bytes, std::map<std::string, std::string>& entries,
                                  wxString& problem)
{
    // Every zip archive, an empty one too, starts with a local header or
    // with the end record.
    if (bytes.compare(0, 2, "PK") != 0) {
        problem = _("it is not a zip archive");
        return false;
    }
    // The zip library's own complaints would be a second line: the caller
    // reports the problem once.
    const wxLogNull quiet;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    wxZipInputStream zip(in, wxConvLocal);
    // The end record's count first, and the entries as they come, for an
    // end record that understates them.
    if (zip.GetTotalEntries() > max_entries) {
        problem = too_many_entries_problem();
        return false;
    }
    int entries_seen = 0;
    // Other entries are skipped unread, so that only the documents' bytes
    // count against the limit.
    size_t bytes_left = max_unpacked_bytes;
    while (std::unique_ptr<wxZipEntry> entry{zip.GetNextEntry()}) {
        if (++entries_seen > max_entries) {
            problem = too_many_entries_problem();
            return false;
        }
        const std::string name = entry->GetInternalName().utf8_string();
        if (!is_member_name(name) || entries.count(name) != 0)
            continue;
        // An entry that says it holds more than the limit leaves is not
        // unpacked, and one that unpacks to more than it says is damaged:
        // the memory taken is never more than the sizes the archive states.
        const wxFileOffset stated = entry->GetSize();
        const bool size_known = stated != wxInvalidOffset;
        if (size_known && static_cast<size_t>(stated) > bytes_left) {
            problem = too_large_problem();
            return false;
        }
        std::string content;
        const size_t limit = size_known ? static_cast<size_t>(stated) : bytes_left;
        content.reserve(size_known ? limit : 0);
        const entry_read result = read_entry(zip, content, limit);
        if (result == entry_read::damaged || (result == entry_read::too_large && size_known)) {
            problem = _("its entry is damaged: ") + wxString::FromUTF8(name);
            return false;
        }
        if (result == entry_read::too_large) {
            problem = too_large_problem();
            return false;
        }
        bytes_left -= content.size();
        entries[name] = std::move(content);
    }
    if (zip.GetLastError() != wxSTREAM_EOF) {
        problem = _("it is not a complete zip archive");
        return false;
    }
    return true;
}

std::string qvl_packedshow::write_entries(const std::vector<std::pair<std::string, std::string>>& entries)
{
    wxMemoryOutputStream out;
    {
        wxZipOutputStream zip(out, -1, wxConvLocal);
        const wxDateTime now = wxDateTime::Now();
        for (const auto& [name, content] : entries) {
            zip.PutNextEntry(wxString::FromUTF8(name), now);
            zip.Write(content.data(), content.size());
        }
        zip.Close();
    }
    std::string bytes(out.GetLength(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

bool qvl_packedshow::save(const wxString& file_name, const std::vector<qvl_filesaveable*>& members)
{
    const work_folder folder;
    if (!folder.ok())
        return false;
    std::vector<std::pair<std::string, std::string>> entries;
    size_t unpacked = 0;
    for (qvl_filesaveable* member : members) {
        if (!member)
            continue;
        const wxString name = entry_name(*member);
        wxString path = folder.file(name);
        std::string content;
        if (!member->save_to(path) || !read_whole_file(path, content)) {
            QVL_ERROR(_("The packed show was not saved, as its part could not be written: ") + name);
            return false;
        }
        unpacked += content.size();
        if (unpacked > max_unpacked_bytes) {
            QVL_ERROR(wxString::Format(_("The packed show was not saved to %s, as %s, more than a packed show "
                                         "may hold: make the set or the playlist smaller, or save the documents "
                                         "to files of their own and name them in a show file (File > Showfile > "
                                         "Create Showfile). The file stays as it was."),
                                       file_name, too_large_problem()));
            return false;
        }
        entries.emplace_back(name.utf8_string(), std::move(content));
    }
    wxString problem;
    if (!replace_file(file_name, write_entries(entries), problem)) {
        QVL_ERROR(_("The packed show could not be written to ") + file_name + ": " + problem);
        return false;
    }
    return true;
}

bool qvl_packedshow::load(const wxString& file_name, const std::vector<qvl_filesaveable*>& members,
                          const std::function<bool(const wxString& path)>& load_set,
                          const std::function<void()>& clear_set, bool in_steps)
{
    return load_unpacked(file_name, unpack(file_name, qvl_show_file(file_name), member_checks(members)), members,
                         load_set, clear_set, in_steps);
}

void qvl_packedshow::request(const wxString& file_name, const std::vector<qvl_filesaveable*>& members,
                             const std::function<bool(const wxString& path)>& load_set,
                             const std::function<void()>& clear_set, const std::function<void()>& checked)
{
    start_reading(std::make_shared<const requested_load>(
        requested_load{file_name, members, load_set, clear_set, checked, member_checks(members)}));
}
