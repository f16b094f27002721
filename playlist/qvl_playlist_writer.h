#pragma once
// Where the playlist writes its elements, one inside the other: a TinyXML tree
// (qvl_playlist_tree_writer) or straight the text TinyXML prints for that tree
// (qvl_playlist_text_writer), which a whole playlist file is saved through.
// Texts are written in UTF-8 whatever the locale.
#include <wx/string.h>

#include <cstdint>

class qvl_playlist_writer {
public:
    virtual ~qvl_playlist_writer() = default;

    // Starts an element inside the one started last and not ended yet.
    virtual void start(const char* name) = 0;
    // An attribute of the element started last.
    virtual void attribute(const char* name, const char* value) = 0;
    // Ends the element started last.
    virtual void end() = 0;

    void int_attribute(const char* name, int64_t value);
    void text_attribute(const char* name, const wxString& text);
};
