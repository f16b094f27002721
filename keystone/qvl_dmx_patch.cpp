/*
 * Turns grabbed pixels into a block of output bytes by walking a table of entries, each naming
 * where four bytes are read, where four are written and the function that converts them.
 * parse_patch builds the table, from a file through patch_readfile or from a stored element
 * through load_xml, and apply converts with it. The block handed to apply must hold output_size()
 * bytes, as it is cleared over that length first. Beside the table lives a copy of the XML
 * element, which can be present without a table, and a change number that stands for that copy in
 * save_key.
 */
#include "keystone/qvl_dmx_patch.h"

#include "core/qvl_log.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "keystone/qvl_change_number.h"
#include "keystone/qvl_dmx_output.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

const char* const patch_element_name = "Quorvelle_DMXPatch";
const char* const patch_report_prefix = "patch_readfile:";
const char* const patch_input_format = "RGBA";
const char* const patch_output_format = "RGBW";

void patch_report(const wxString& text)
{
    QVL_ERROR(patch_report_prefix + text);
}

// The file a patch came from, as reports name it.
wxString patch_source_text(const wxString& source)
{
    return source.empty() ? wxString(_("of a keystone file")) : source;
}

// The entry of one pixel element, or why it is skipped ("missing ... value",
// or its offsets lie outside).
bool patch_read_pixel(const TiXmlElement& pixel, int size_x, int64_t& index, qvl_dmx_patch::entry& entry, wxString& why)
{
    const struct {
        const char* attribute;
        const char* missing;
    } values[] = {{"X", "missing x value"},
                  {"Y", "missing y value"},
                  {"InputOffset", "missing InputOffset value"},
                  {"OutputOffset", "missing OutputOffset value"}};
    int read[std::size(values)] = {};
    for (size_t i = 0; i < std::size(values); ++i) {
        if (pixel.QueryIntAttribute(values[i].attribute, &read[i]) != TIXML_SUCCESS) {
            why = values[i].missing;
            return false;
        }
    }
    const int64_t input_offset = read[2];
    const int64_t output_offset = read[3];
    // The largest block is 512 x 256 = 131072 bytes, so the last place where four bytes still fit
    // is 131068.
    const int64_t last_output = qvl_dmx_output::largest_artnet_block - qvl_dmx_patch::pixel_bytes;
    if (input_offset < 0 || output_offset < 0 || output_offset > last_output) {
        why = wxString::Format(" is skipped: InputOffset %lld and OutputOffset %lld must not be negative, and "
                               "OutputOffset must be at most %lld (256 Art-Net universes)",
                               static_cast<long long>(input_offset), static_cast<long long>(output_offset),
                               static_cast<long long>(last_output));
        return false;
    }
    // Pixels are numbered row by row: with a width of 10, X 3 and Y 2 give 2 x 10 + 3 = 23. The
    // number is only the table's key, so a later element with the same X and Y replaces the
    // earlier entry; the bytes are found by the offsets.
    index = static_cast<int64_t>(size_x) * read[1] + read[0];
    entry = {input_offset, output_offset, qvl_dmx_patch::pixel_bytes, qvl_dmx_patch::pixel_bytes,
             qvl_dmx_patch::rgba_to_rgbw};
    return true;
}

} // namespace

// Defined here because destroying the unique_ptr needs the whole TiXmlElement, which the header
// only declares.
qvl_dmx_patch::qvl_dmx_patch() = default;
qvl_dmx_patch::~qvl_dmx_patch() = default;

void qvl_dmx_patch::patch_readfile(const wxString& path, int32_t grab_width, int32_t grab_height)
{
    if (path.empty())
        return;
    TiXmlDocument document;
    wxString problem;
    if (!load_xml_file(path, document, problem)) {
        patch_report(wxString::Format(_(" cannot read file %s: %s"), path, problem));
        return;
    }
    const TiXmlElement* patch = document.FirstChildElement(patch_element_name);
    if (!patch) {
        patch_report("no patch_as_xml_element pointer");
        return;
    }
    if (!parse_patch(*patch, grab_width, grab_height, path))
        return;
    // Copied only after the patch was accepted, so a refused one leaves the former element in
    // place. A copy is needed because the document that owns the original ends with this function.
    element = std::make_unique<TiXmlElement>(*patch);
    element_change = qvl_new_change_number();
}

bool qvl_dmx_patch::parse_patch(const TiXmlElement& patch, int32_t grab_width, int32_t grab_height,
                                const wxString& source)
{
    const TiXmlElement* section = patch.FirstChildElement("Section");
    if (!section) {
        patch_report("no section found");
        return false;
    }
    int size_x = 0;
    int size_y = 0;
    section->QueryIntAttribute("SizeX", &size_x);
    section->QueryIntAttribute("SizeY", &size_y);
    if (size_y != grab_height) {
        patch_report(wxString::Format("pixel height must be %d / current size is %d", grab_height, size_y));
        return false;
    }
    if (size_x != grab_width) {
        patch_report(wxString::Format("pixel width must be %d / current size is %d", grab_width, size_x));
        return false;
    }
    if (text_attribute(*section, "InFormat") != patch_input_format) {
        patch_report("input format must be RGBA");
        return false;
    }
    if (text_attribute(*section, "OutFormat") != patch_output_format) {
        patch_report("output format must be RGBW");
        return false;
    }
    // Widened before multiplying, so a large grab does not overflow 32 bits; 1920 x 1080 pixels
    // give 8294400 bytes.
    const int64_t grab_bytes = int64_t(grab_width) * grab_height * pixel_bytes;
    std::map<int64_t, entry> read_table;
    int64_t largest = 0;
    int accepted = 0;
    int past_the_grab = 0;
    for (const TiXmlElement* pixel = section->FirstChildElement("Pixel"); pixel; pixel = pixel->NextSiblingElement()) {
        int64_t index = 0;
        entry e;
        wxString why;
        if (!patch_read_pixel(*pixel, size_x, index, e, why)) {
            QVL_INFO(wxString::Format("pixel %d", accepted + 1) + why);
            continue;
        }
        if (e.input_offset + e.input_length > grab_bytes) {
            ++past_the_grab;
            continue;
        }
        read_table[index] = e;
        // The block ends with the furthest output: offsets 0 and 8 give 12 bytes, and the gap from
        // 4 to 7 stays zero when apply fills it.
        largest = std::max(largest, e.output_offset + pixel_bytes);
        ++accepted;
    }
    if (past_the_grab > 0)
        QVL_ERROR(wxString::Format(_("DMX patch %s: %d of its pixels lie past the grab of %d x %d pixels (%lld "
                                     "bytes) and are left out; the other %d are applied."),
                                   patch_source_text(source), past_the_grab, grab_width, grab_height,
                                   static_cast<long long>(grab_bytes), accepted));
    // No member is touched before this point, so each refusal above leaves the old table working.
    table.swap(read_table);
    output_bytes = largest;
    source_name = source;
    past_reported = false;
    return true;
}

void qvl_dmx_patch::load_xml(const TiXmlElement& patch, int32_t grab_width, int32_t grab_height,
                             const wxString& source)
{
    // The copy comes first and does not depend on the answer of parse_patch; a refusal there
    // leaves the table as it was before.
    element = std::make_unique<TiXmlElement>(patch);
    element_change = qvl_new_change_number();
    if (grab_width > 0 && grab_height > 0)
        parse_patch(*element, grab_width, grab_height, source);
}

void qvl_dmx_patch::save_xml(TiXmlElement& parent) const
{
    if (element)
        parent.InsertEndChild(*element);
}

void qvl_dmx_patch::save_key(TiXmlElement& parent) const
{
    if (element)
        append_xml_element(parent, patch_element_name).SetAttribute("change", std::to_string(element_change));
}

bool qvl_dmx_patch::apply(const uint8_t* pixels, int64_t byte_count, uint8_t* block)
{
    std::memset(block, 0, static_cast<size_t>(output_bytes));
    for (const auto& [index, e] : table) {
        if (e.input_offset + e.input_length > byte_count) {
            if (!past_reported)
                QVL_ERROR(wxString::Format(_("DMX patch %s: the grab is %lld bytes now, so its pixels beyond them "
                                             "are left out; the others are applied. Read a patch made for the grab's "
                                             "size."),
                                           patch_source_text(source_name), static_cast<long long>(byte_count)));
            past_reported = true;
            continue;
        }
        if (!e.function || e.output_offset + e.output_length > output_bytes) {
            // Leaves at once, since clearing destroys the entry the loop stands on. A later call
            // finds no entries and answers true with a block of zeros.
            table.clear();
            return false;
        }
        // The function may change both lengths through its references, so it gets copies; its
        // answer is compared with the entry's own length.
        int32_t input_length = e.input_length;
        int32_t output_length = e.output_length;
        if (e.function(pixels + e.input_offset, block + e.output_offset, input_length, output_length) !=
            e.output_length) {
            QVL_ERROR("qvl_keystone2grabber_dmx::before_draw_and_render::px.pixelfunction produced an error");
            table.clear();
            return false;
        }
    }
    return true;
}

int32_t qvl_dmx_patch::rgba_to_rgbw(const uint8_t* in, uint8_t* out, int32_t& input_length, int32_t& output_length)
{
    output_length = pixel_bytes;
    // The 0 differs from the entry's output length of 4, which makes apply give up the table.
    if (!in || !out || input_length != pixel_bytes)
        return 0;
    // The common part of the three colours moves to white: 200, 150, 100 gives W 100 and the
    // output 100, 50, 0, 100. As W is the smallest of them, no subtraction falls below 0.
    const uint8_t w = std::min({in[0], in[1], in[2]});
    out[0] = static_cast<uint8_t>(in[0] - w);
    out[1] = static_cast<uint8_t>(in[1] - w);
    out[2] = static_cast<uint8_t>(in[2] - w);
    out[3] = w;
    return pixel_bytes;
}
