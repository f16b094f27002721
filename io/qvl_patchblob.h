#pragma once
// A packed track as it travels in an OSC blob: the LZF-packed text of an XML
// document holding "QuorvellePatch_V2_0" with one "Track".
#include <wx/string.h>

#include <cstddef>
#include <string>

class qvl_patchblob {
public:
    // The unpacked text is given a buffer of this size first, doubled while
    // it is too small, up to the limit.
    static constexpr size_t first_room = 32768;
    static constexpr size_t text_limit = size_t(4) << 20;

    // The text of the blob; false for data that does not unpack within the
    // limit.
    static bool unpack(const void* data, size_t size, std::string& text);
    // Unpacks the blob and reads it as every XML text from outside is read
    // (core/qvl_xml_text), and loads its "Track" into the active track;
    // nothing for a blob that does not unpack or parse, and then the reason,
    // in the user's words.
    static wxString load(const void* data, size_t size);
};
