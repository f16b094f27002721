/*
 * Stores a fixture as XML, restores it and turns RGBA pixels into DMX channel values. Saving and
 * loading use the same limits on the number of elements, and both finish their checks before
 * anything is replaced, be it the file on disk or the fixture in memory. A failure is reported as
 * false with a text that says why. For sending, pixels and sub-fixtures are paired by index, and
 * the channels of all sub-fixtures follow one another without gaps.
 */
#include "keystone/qvl_dmx_fixture.h"

#include "core/qvl_document_bounds.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "keystone/qvl_dmx_output.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>
#include <wx/intl.h>

namespace {

const char* const fixture_element_name = "QVL_DMX_Fixture";
const char* const subfixture_name = "QVL_DMX_SubFixture";
const int64_t fixture_pixel_bytes = 4;

// What a fixture file may hold: the channels and sub-fixtures a keystone
// layout holds in all its fixtures (a fixture saved from any grabber of a
// layout fits).
const qvl_document_bounds& fixture_bounds()
{
    // Built once, on the first call. wxTRANSLATE only marks these texts for the catalogue and
    // doesn't translate them here.
    static const qvl_document_bounds bounds(
        wxTRANSLATE("a DMX fixture"), {},
        {{"QVL_DMX_FixtureChannel", qvl_dmx_fixture::most_file_channels, wxTRANSLATE("channels"), nullptr, true},
         {subfixture_name, qvl_dmx_fixture::most_file_channels, wxTRANSLATE("sub-fixtures"), nullptr, true}});
    return bounds;
}

} // namespace

void qvl_dmx_fixture::write_xml(TiXmlElement& parent) const
{
    TiXmlElement& saved = append_xml_element(parent, fixture_element_name);
    saved.SetAttribute("Name", name.utf8_string());
    saved.SetAttribute("Manufacturer", manufacturer.utf8_string());
    saved.SetAttribute("Homepage", homepage.utf8_string());
    saved.SetAttribute("Shortname", short_name.utf8_string());
    saved.SetAttribute("Comment", comment.utf8_string());
    saved.SetAttribute("IdCode", id_code);
    saved.SetAttribute("Weight", weight);
    saved.SetAttribute("Power", power);
    // The attribute names are part of the file format as they are spelled. read_xml asks for the
    // same ones, so a change on one side alone would lose the matrix size.
    saved.SetAttribute("Matrix_XSiyze", matrix_width);
    saved.SetAttribute("Matrix_YSiyze", matrix_height);
    saved.SetAttribute("Matrix_DMX_Start", matrix_dmx_start);
    for (const qvl_dmx_subfixture& subfixture : subfixtures)
        subfixture.write_xml(saved);
}

void qvl_dmx_fixture::read_xml(const TiXmlElement& element)
{
    name = text_attribute(element, "Name");
    manufacturer = text_attribute(element, "Manufacturer");
    homepage = text_attribute(element, "Homepage");
    short_name = text_attribute(element, "Shortname");
    comment = text_attribute(element, "Comment");
    read_int_attribute(element, "IdCode", id_code);
    read_int_attribute(element, "Weight", weight);
    read_int_attribute(element, "Power", power);
    read_int_attribute(element, "Matrix_XSiyze", matrix_width);
    read_int_attribute(element, "Matrix_YSiyze", matrix_height);
    read_int_attribute(element, "Matrix_DMX_Start", matrix_dmx_start);
    // Reading into a fixture already in use must replace its sub-fixtures, not add to them.
    subfixtures.clear();
    for (const TiXmlElement* child = element.FirstChildElement(subfixture_name); child;
         child = child->NextSiblingElement(subfixture_name)) {
        subfixtures.emplace_back();
        subfixtures.back().read_xml(*child);
    }
}

bool qvl_dmx_fixture::save_file(const wxString& path, wxString& problem) const
{
    TiXmlDocument document;
    // write_xml can only append to a parent element, so a temporary one takes the fixture.
    // InsertEndChild then puts a copy into the document, where it becomes the root element.
    TiXmlElement holder("holder");
    write_xml(holder);
    document.InsertEndChild(*holder.FirstChildElement());
    TiXmlPrinter printer;
    document.Accept(&printer);
    problem = xml_text_fault(printer.Str());
    if (problem.empty())
        problem = fixture_bounds().fault(*document.RootElement());
    // The && keeps replace_file from running after a failed check, so the existing file is then
    // left untouched.
    return problem.empty() && replace_file(path, printer.Str(), problem);
}

bool qvl_dmx_fixture::load_file(const wxString& path, wxString& problem)
{
    TiXmlDocument document;
    if (!load_xml_file(path, document, problem))
        return false;
    const TiXmlElement* element = document.FirstChildElement(fixture_element_name);
    if (!element) {
        problem = _("it holds no DMX fixture");
        return false;
    }
    // read_xml overwrites members as it goes and reports no errors, so the limits are tested
    // before it; a refused file leaves the fixture unchanged.
    problem = fixture_bounds().fault(*element);
    if (!problem.empty())
        return false;
    read_xml(*element);
    return true;
}

int64_t qvl_dmx_fixture::send_rgba(const uint8_t* pixels, int64_t byte_count, int64_t start_channel) const
{
    // The division drops an incomplete last pixel: 10 bytes give 2 pixels.
    const int64_t pixel_count = byte_count / fixture_pixel_bytes;
    int64_t channel = start_channel;
    int64_t cut = 0;
    // The shorter of the two sequences ends the loop; surplus pixels are ignored, and surplus
    // sub-fixtures send nothing.
    for (int64_t k = 0; k < pixel_count && k < static_cast<int64_t>(subfixtures.size()); ++k) {
        const uint8_t* rgba = pixels + k * fixture_pixel_bytes;
        for (const qvl_dmx_fixturechannel& c : subfixtures[static_cast<size_t>(k)].channels) {
            // The difference to red picks the byte of the pixel below, so red, green and blue must
            // be consecutive values in the byte order of the pixel. The fourth byte is not sent.
            const bool colour = c.value_type >= qvl_dmx_fixturechannel::red &&
                                c.value_type <= qvl_dmx_fixturechannel::blue;
            // Only colours are counted as cut, since other channels send nothing anyway. For a
            // pixel of red, green and blue, a start of -1 cuts red and puts green on channel 0 and
            // blue on 1; a start two below channel_count cuts blue alone.
            if (colour && (channel < 0 || channel >= qvl_dmx_output::channel_count))
                ++cut;
            else if (colour)
                qvl_dmx_output::set_channel(static_cast<int>(channel), rgba[c.value_type - qvl_dmx_fixturechannel::red]);
            // Colourless and cut channels move on as well, which keeps all later ones at their
            // places.
            ++channel;
        }
    }
    return cut;
}
