#pragma once
// One pixel of a DMX fixture: a run of channels, three of which carry the
// pixel's red, green and blue. Element "QVL_DMX_SubFixture".
#include "keystone/qvl_dmx_fixturechannel.h"

#include <wx/string.h>

#include <vector>

class TiXmlElement;

class qvl_dmx_subfixture {
public:
    // Appends the sub-fixture's element with one child per channel.
    void write_xml(TiXmlElement& parent) const;
    // The channels become its "QVL_DMX_FixtureChannel" children (other
    // elements are none).
    void read_xml(const TiXmlElement& element);

    wxString name;
    std::vector<qvl_dmx_fixturechannel> channels;
};
