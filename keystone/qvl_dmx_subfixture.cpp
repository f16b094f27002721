/*
 * Stores a name and the channels as nested XML elements and reads them back, leaving the channels'
 * own attributes to their class.
 */
#include "keystone/qvl_dmx_subfixture.h"

#include "core/qvl_utils.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>

namespace {

const char* const channel_name = "QVL_DMX_FixtureChannel";

} // namespace

void qvl_dmx_subfixture::write_xml(TiXmlElement& parent) const
{
    TiXmlElement& saved = append_xml_element(parent, "QVL_DMX_SubFixture");
    saved.SetAttribute("Name", name.utf8_string());
    for (const qvl_dmx_fixturechannel& channel : channels)
        channel.write_xml(saved);
}

void qvl_dmx_subfixture::read_xml(const TiXmlElement& element)
{
    name = text_attribute(element, "Name");
    channels.clear();
    for (const TiXmlElement* child = element.FirstChildElement(channel_name); child;
         child = child->NextSiblingElement(channel_name)) {
        // Each channel is read into a new object, so numbers its element lacks take the defaults,
        // not values from an earlier reading.
        channels.emplace_back();
        channels.back().read_xml(*child);
    }
}
