#pragma once
// A DMX pixel patch of a DMX grabber in Art-Net mode: for each listed pixel
// the offset of its four bytes in the grabbed R, G, B, A bytes and of its
// four output bytes in the block sent, converted from R, G, B, A to R, G, B,
// W. Patch files ("*.qvldmxpatch") hold a "Quorvelle_DMXPatch" element with
// one "Section" (SizeX, SizeY, InFormat "RGBA", OutFormat "RGBW") of
// "Pixel" elements (X, Y, InputOffset, OutputOffset). The program reads
// them and keeps a copy of the element, which the keystone file stores.
//
// Main thread only.
#include <wx/string.h>

#include <cstdint>
#include <map>
#include <memory>

class TiXmlElement;

class qvl_dmx_patch {
public:
    // Converts input_length bytes into output bytes; sets the lengths it
    // uses and answers the number of bytes produced.
    using pixel_function = int32_t (*)(const uint8_t* in, uint8_t* out, int32_t& input_length,
                                       int32_t& output_length);
    struct entry {
        int64_t input_offset = 0;
        int64_t output_offset = 0;
        int32_t input_length = 0;
        int32_t output_length = 0;
        pixel_function function = nullptr;
    };
    // Bytes of one pixel in and out.
    static constexpr int32_t pixel_bytes = 4;

    qvl_dmx_patch();
    ~qvl_dmx_patch();
    qvl_dmx_patch(const qvl_dmx_patch&) = delete;
    qvl_dmx_patch& operator=(const qvl_dmx_patch&) = delete;

    // Reads the patch file for a grab of the size; an accepted patch
    // replaces the table, the output size and the element at once, a file
    // that cannot be read or a refused patch changes nothing. Failures are
    // reported ("patch_readfile:" ...). An empty path does nothing.
    void patch_readfile(const wxString& path, int32_t grab_width, int32_t grab_height);
    // The table from a "Quorvelle_DMXPatch" element of the source (the file
    // reports name): false, reported and nothing changed when it does not
    // fit the grab (its section, size or formats); pixels that miss a value
    // or whose offsets lie outside (negative, or output beyond the 256
    // universes of an Art-Net block) are skipped with an informational line
    // each; pixels that lie past the grab are left out with one line naming
    // the source, and the others are applied.
    bool parse_patch(const TiXmlElement& patch, int32_t grab_width, int32_t grab_height, const wxString& source);
    // The keystone file's copy: kept whether or not it fits the grab, so that
    // it is stored again; the table only when it fits (a grab of 0 x 0, which
    // grabs nothing, reads none).
    void load_xml(const TiXmlElement& patch, int32_t grab_width, int32_t grab_height, const wxString& source);
    // Appends the copy of the element, when there is one.
    void save_xml(TiXmlElement& parent) const;
    // The same with the number of the copy's last change in place of the
    // copy: it changes with it, and it is quick to make.
    void save_key(TiXmlElement& parent) const;

    // Converts the pixels (byte_count bytes of R, G, B, A) into the block
    // of output_size() bytes, which starts as zeros. An entry that reaches
    // past the pixels (the grab became smaller) is left out, said once; one
    // that reaches past the block or whose conversion fails empties the
    // table and ends the walk: false.
    bool apply(const uint8_t* pixels, int64_t byte_count, uint8_t* block);

    bool has_table() const { return !table.empty(); }
    // The file the table was read from.
    const wxString& source() const { return source_name; }
    bool has_element() const { return element != nullptr; }
    int64_t output_size() const { return output_bytes; }
    const std::map<int64_t, entry>& entries() const { return table; }

    // The pixel function "RGBA2RGBW": W = min(R, G, B), out R - W, G - W,
    // B - W, W; alpha unused. 0 unless both buffers are given and 4 bytes
    // go in.
    static int32_t rgba_to_rgbw(const uint8_t* in, uint8_t* out, int32_t& input_length, int32_t& output_length);

private:
    std::map<int64_t, entry> table;
    int64_t element_change = 0;
    int64_t output_bytes = 0;
    std::unique_ptr<TiXmlElement> element;
    wxString source_name;
    bool past_reported = false;
};
