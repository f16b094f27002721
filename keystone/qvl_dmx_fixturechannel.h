#pragma once
// One channel of a DMX fixture's sub-fixture: its name, its value type (which
// colour of the pixel it carries, if any) and descriptive data that is kept
// and stored but takes no part in the output. Element
// "QVL_DMX_FixtureChannel".
#include <wx/string.h>

#include <cstdint>

class TiXmlElement;

class qvl_dmx_fixturechannel {
public:
    // Value types: no colour (laid out, never written), red, green, blue;
    // other values count as no colour.
    enum value_kind : int32_t { no_colour = 0, red = 1, green = 2, blue = 3 };

    // Appends the channel's element.
    void write_xml(TiXmlElement& parent) const;
    // Texts missing in the element become empty; numbers and flags missing
    // stay as they are.
    void read_xml(const TiXmlElement& element);

    wxString name;
    int32_t default_value = 0;
    int32_t hilite_value = 0;
    int32_t deflection_value = 0;
    bool is_16_bit = false;
    int32_t low_byte = 0;
    int32_t fixture_type = 0;
    bool constant = false;
    bool htp = false;
    bool crossfade = false;
    bool invert = false;
    int32_t value_type = no_colour;
    wxString range_name;
    int32_t start = 0;
    int32_t end = 0;
    bool use_for_auto_menus = false;
    bool centre = false;
};
