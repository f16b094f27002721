/*
 * Carries one channel between its fields and the attributes of an XML element, in both directions.
 * Writing stores texts as UTF-8 and flags as 0 or 1; reading looks up the same attribute names, so
 * a name changed on one side alone would lose that value on the next load. Numbers are passed on
 * without any range check.
 */
#include "keystone/qvl_dmx_fixturechannel.h"

#include "core/qvl_utils.h"
#include "widgets/qvl_xml_attributes.h"

#include <tinyxml.h>

namespace {

// Seeds the integer with the flag's present state, so a missing attribute leaves the flag as it
// was. Any number other than 0 turns the flag on: a stored 2 reads as true and is written back as
// 1.
void read_channel_flag(const TiXmlElement& element, const char* name, bool& flag)
{
    int value = flag ? 1 : 0;
    read_int_attribute(element, name, value);
    flag = value != 0;
}

} // namespace

void qvl_dmx_fixturechannel::write_xml(TiXmlElement& parent) const
{
    // The new element already hangs in the parent; the reference lets the attributes be set on it
    // directly.
    TiXmlElement& saved = append_xml_element(parent, "QVL_DMX_FixtureChannel");
    saved.SetAttribute("Name", name.utf8_string());
    saved.SetAttribute("ValueType", value_type);
    saved.SetAttribute("DefaultValue", default_value);
    saved.SetAttribute("HiliteValue", hilite_value);
    saved.SetAttribute("DeflectionValue", deflection_value);
    saved.SetAttribute("Is16Bit", is_16_bit ? 1 : 0);
    saved.SetAttribute("LowByte", low_byte);
    saved.SetAttribute("FixtureType", fixture_type);
    saved.SetAttribute("Constant", constant ? 1 : 0);
    saved.SetAttribute("HTP", htp ? 1 : 0);
    saved.SetAttribute("Crossfade", crossfade ? 1 : 0);
    saved.SetAttribute("Invert", invert ? 1 : 0);
    saved.SetAttribute("RangeName", range_name.utf8_string());
    saved.SetAttribute("Start", start);
    saved.SetAttribute("End", end);
    saved.SetAttribute("UseForAutoMenus", use_for_auto_menus ? 1 : 0);
    saved.SetAttribute("Centre", centre ? 1 : 0);
}

void qvl_dmx_fixturechannel::read_xml(const TiXmlElement& element)
{
    name = text_attribute(element, "Name");
    read_int_attribute(element, "ValueType", value_type);
    read_int_attribute(element, "DefaultValue", default_value);
    read_int_attribute(element, "HiliteValue", hilite_value);
    read_int_attribute(element, "DeflectionValue", deflection_value);
    read_channel_flag(element, "Is16Bit", is_16_bit);
    read_int_attribute(element, "LowByte", low_byte);
    read_int_attribute(element, "FixtureType", fixture_type);
    read_channel_flag(element, "Constant", constant);
    read_channel_flag(element, "HTP", htp);
    read_channel_flag(element, "Crossfade", crossfade);
    read_channel_flag(element, "Invert", invert);
    range_name = text_attribute(element, "RangeName");
    read_int_attribute(element, "Start", start);
    read_int_attribute(element, "End", end);
    read_channel_flag(element, "UseForAutoMenus", use_for_auto_menus);
    read_channel_flag(element, "Centre", centre);
}
