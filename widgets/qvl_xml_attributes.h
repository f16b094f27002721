#pragma once
// Reading numbers from the attributes of widget elements: decimal point
// whatever the locale; a missing or unreadable attribute leaves the field.
class TiXmlElement;

void read_float_attribute(const TiXmlElement& element, const char* name, float& field);
