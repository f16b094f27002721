#pragma once
// A show-file list: a small XML file that names one file of each kind that
// makes up a show, so that one action loads the whole show. Paths are kept in
// UTF-8, whatever the locale.
#include <wx/string.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class qvl_showfile {
public:
    // The members in the order of the file's attributes.
    enum member { setfile, preloadfile, playlistfile, keystonefile, midifile, dmxfile, keyboardfile };
    static constexpr int member_count = 7;
    static constexpr int format_version = 2008;
    // What a list may hold: one list of members, and paths of at most this
    // many bytes as stored (a path the system can open).
    static constexpr int64_t most_member_lists = 1;
    static constexpr size_t longest_path = 4096;

    enum class read_result {
        not_xml,    // missing, unreadable or not XML
        not_a_list, // XML without a show-file list; every member empty
        refused,    // a list beyond what a list may hold; every member empty
        list,
    };

    // The attribute name of the member ("setfile", ...).
    static const char* attribute(member which);
    // What is wrong with a member's path, as a list would store it (longer
    // than longest_path bytes), or nothing: the reader, the writer and the
    // dialog's fields check it.
    static wxString path_fault(const wxString& path);

    // Reads the file; members missing from it are empty. Unless it is a
    // list, problem says why, in the user's words.
    read_result read(const wxString& file_name);
    read_result parse(const std::string& text);

    // The list as its file holds it.
    std::string text() const;
    // Writes the list through a temporary file; a failure, and a list the
    // reader would refuse (a path too long), is reported and writes nothing.
    bool write(const wxString& file_name) const;

    // The name with ".qvlshowfile" appended unless it holds "qvlshowfile".
    static wxString file_name_for(const wxString& name);

    std::array<wxString, member_count> paths;
    wxString problem;
};
