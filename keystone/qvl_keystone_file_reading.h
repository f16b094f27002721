#pragma once
// The keystone file whose elements are being read, so that what they report
// while they read names it: the keystone editor's load holds one while it
// reads a file. Main thread only.
#include <wx/string.h>

class qvl_keystone_file_reading {
public:
    explicit qvl_keystone_file_reading(const wxString& path);
    ~qvl_keystone_file_reading();
    qvl_keystone_file_reading(const qvl_keystone_file_reading&) = delete;
    qvl_keystone_file_reading& operator=(const qvl_keystone_file_reading&) = delete;

    // The file being read; empty while none is.
    static const wxString& file();
    // "Keystone file <path>: <text>" while a file is read, else the text.
    static wxString report(const wxString& text);

private:
    wxString outer;
};
