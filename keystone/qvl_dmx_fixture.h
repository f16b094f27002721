#pragma once
// How the pixels of a DMX grabber lie on DMX channels: a matrix of pixels,
// one sub-fixture per pixel in list order, each a run of channels of which
// three carry the pixel's red, green and blue. Descriptive data (maker,
// names, weight, ...) is kept and stored unchanged. Element
// "QVL_DMX_Fixture", in the keystone file and as a fixture file
// ("*.qvl_dmx_fixture"); texts are stored as UTF-8.
#include "keystone/qvl_dmx_subfixture.h"

#include <wx/string.h>

#include <cstdint>
#include <vector>

class TiXmlElement;

class qvl_dmx_fixture {
public:
    // Appends the fixture's element.
    void write_xml(TiXmlElement& parent) const;
    // Replaces the content from a "QVL_DMX_Fixture" element: texts missing
    // become empty, numbers missing stay; the sub-fixtures are its
    // "QVL_DMX_SubFixture" children (other elements are none).
    void read_xml(const TiXmlElement& element);
    // A fixture file holds at most this many channels, and as many
    // sub-fixtures, as the fixtures of a keystone layout hold together: four
    // times the 512 channels of the one universe fixtures send to. Each is
    // written with all of its attributes, and a layout at all of its bounds
    // is still written whole (16,384 channels alone took more elements and
    // attributes than a file holds).
    static constexpr int64_t most_file_channels = 2048;

    // A document of the fixture's element alone, written through a
    // temporary file; false with the reason when it could not be written or
    // would be refused as it is read (more channels than a file holds).
    bool save_file(const wxString& path, wxString& problem) const;
    // Reads the file's top-level "QVL_DMX_Fixture"; false with the reason,
    // and the fixture unchanged, when the file cannot be read, holds none or
    // holds more channels than a file holds.
    bool load_file(const wxString& path, wxString& problem);

    // The colours of the pixels (R, G, B, A each; byte_count / 4 of them)
    // onto the output universe: sub-fixture k takes pixel k, and its
    // channel j goes to start_channel + the channels of the sub-fixtures
    // before it + j when its value type is a colour. Sub-fixtures beyond the
    // last pixel send nothing. Channels outside 0..511 are not sent; their
    // number is the answer.
    int64_t send_rgba(const uint8_t* pixels, int64_t byte_count, int64_t start_channel) const;

    wxString manufacturer;
    int32_t id_code = 0;
    wxString homepage;
    wxString short_name;
    wxString name;
    int32_t weight = 0;
    int32_t power = 0;
    wxString comment;
    int32_t matrix_width = 0;
    int32_t matrix_height = 0;
    int32_t matrix_dmx_start = 0;
    std::vector<qvl_dmx_subfixture> subfixtures;
};
