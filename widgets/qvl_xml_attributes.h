#pragma once
// Reading the attributes of widget elements: numbers with a decimal point
// whatever the locale (a missing or unreadable attribute leaves the field),
// texts as UTF-8 (bytes that are no UTF-8 escaped, qvl_text_of_bytes).
#include <wx/string.h>

class TiXmlElement;

// Finite numbers only: "nan", "inf" and numbers beyond a float leave the field.
void read_float_attribute(const TiXmlElement& element, const char* name, float& field);
// Finite numbers only: "nan", "inf" and numbers beyond a double leave the field.
void read_double_attribute(const TiXmlElement& element, const char* name, double& field);
// A whole decimal number within the range of int.
void read_int_attribute(const TiXmlElement& element, const char* name, int& field);
// The attribute's text read as UTF-8, whatever the locale, its bytes that
// are no UTF-8 escaped; empty when missing.
wxString text_attribute(const TiXmlElement& element, const char* name);
