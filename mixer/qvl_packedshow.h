#pragma once
// A packed show: one zip archive that holds the documents of a whole show,
// each entry byte for byte the file its object writes and reads itself, named
// "qvl_saved" + the extension of the object's wildcard, at the top of the
// archive. Media files are not packed; the documents name them as always.
//
// Saving and loading go through the objects' own files in a private folder
// (mode 0700) that is always removed afterwards. A save fails when any object
// fails to save, and writes the archive beside the target before it replaces
// it; a load checks the whole archive and every document in it before
// anything changes.
//
// Main thread only; a load asked for from outside (request) reads the
// archive and checks its documents on a thread of its own.
#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

class qvl_filesaveable;

class qvl_packedshow {
public:
    // The set, the preload bank, the playlist, the keystone editor and the
    // five input devices.
    static constexpr int member_count = 9;
    // An archive whose documents unpack to more than this in all is refused,
    // and a show whose documents come to more is not saved.
    static constexpr size_t max_unpacked_bytes = size_t(32) << 20;
    // An archive file larger than this is refused unread: its documents,
    // packed or stored, take no more than they unpack to and their headers.
    static constexpr size_t max_archive_bytes = 2 * max_unpacked_bytes;
    // An archive of more entries than this is refused by its end record,
    // before any entry is read: a packed show holds its documents, and an
    // archive packed by hand perhaps their folders and pictures beside them.
    static constexpr int max_entries = 256;
    static_assert(member_count <= max_entries, "a packed show's own entries are always read");

    // "qvl_saved" + what follows the wildcard's last '*'.
    static wxString entry_name(const qvl_filesaveable& member);

    // Writes the archive of the members that exist (none: skipped); false,
    // reported, and the file left as it was when anything fails or the
    // documents come to more than max_unpacked_bytes, which load refuses.
    static bool save(const wxString& file_name, const std::vector<qvl_filesaveable*>& members);
    // Reads the archive, and every member checks its entry; once all of
    // them checked out, the first member (the set) takes its entry through
    // load_set, or, without an entry, is cleared through clear_set; each
    // further member that exists loads its entry (a missing entry leaves it
    // as it is). A file that is no readable archive, one that holds none of
    // the members' entries, or an entry that its member refuses: false,
    // reported with the packed show's name, nothing changed. Once the last
    // member loaded, the window title names the packed show, the document the
    // show then belongs to. A member that fails to load after all ends the
    // load with false (the members after it load nothing), and the title
    // names no document: the show is then partly the packed show's, and a
    // save must take it for neither that nor the document before.
    //
    // In steps, once all of them checked out, each member's load waits for a
    // frame step of its own (qvl_pending_loads, the newest packed show's
    // member taking the place of one that waits), the naming too, and the
    // unpacked entries stay until the last of them loaded: a packed show
    // whose documents are all at their bounds would hold one frame step for
    // all of them.
    static bool load(const wxString& file_name, const std::vector<qvl_filesaveable*>& members,
                     const std::function<bool(const wxString& path)>& load_set,
                     const std::function<void()>& clear_set, bool in_steps = false);
    // Loads the packed show in steps, as a load asked for from outside: the
    // file is opened here, and read, its entries unpacked and checked by
    // their members' checkers (taken here) on a thread of its own while the
    // frame steps go on, one archive at a time; meanwhile it waits as a load
    // (qvl_pending_loads) that a newer packed show's read takes the place
    // of, and the loads asked for after it wait behind it. The step that
    // finds it done refuses it as load does, or calls checked and has the
    // members' loads wait for frame steps as load's in steps do. Read in the
    // step, a file at the size bound took 0.2 to 0.43 s of processor time;
    // checked in it, the documents of a show at their bounds took over 0.5 s.
    static void request(const wxString& file_name, const std::vector<qvl_filesaveable*>& members,
                        const std::function<bool(const wxString& path)>& load_set,
                        const std::function<void()>& clear_set, const std::function<void()>& checked);

    // The member entries of archive bytes (the first of each name), by name;
    // false with the reason when the bytes are no complete zip archive, it
    // holds more than max_entries entries, a member entry is damaged or the
    // members unpack to too many bytes.
    static bool read_entries(const std::string& bytes, std::map<std::string, std::string>& entries,
                             wxString& problem);
    // The archive of the entries, in the given order.
    static std::string write_entries(const std::vector<std::pair<std::string, std::string>>& entries);
};
