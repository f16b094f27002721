#pragma once
// The list of effect packs that a pack server offers ("fxpack.txt"): one pack
// per line, its file name, optionally followed by blanks and the SHA-256 of
// the pack in hexadecimal. A name is taken only when it is a plain file name
// of letters, digits, ".", "_" and "-" ending in ".fxpack", not hidden and
// not a system pack nor a system pack's switched-off name, so that a list can
// neither write outside the effects folder nor replace or hold back a pack
// the program relies on.
#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

class qvl_fxpack_list {
public:
    // The longest list read; a longer one is cut there.
    static constexpr size_t max_bytes = 1 << 20;
    // The longest pack name taken (a file name's limit).
    static constexpr size_t max_name_bytes = 255;

    struct entry {
        // The name as the list gives it (cut to a shown length when it is not
        // a pack name).
        wxString name;
        // The expected SHA-256 in lower-case hexadecimal, empty when the list
        // gives none.
        std::string sha256;
        // Whether the line names a pack that may be downloaded.
        bool valid = false;
    };

    // The entries of the list's text (UTF-8, with or without a byte order
    // mark; any line end ends a line), blank lines skipped.
    static std::vector<entry> read(const std::string& text);

    static bool is_pack_name(const std::string& name);
};
