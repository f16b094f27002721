#pragma once
// Names of XML elements and attributes as the settings store writes them:
// every name it writes is one that XML allows and TinyXML reads back.
#include <wx/string.h>

// Whether the text is such a name: a letter or "_" first, then letters,
// digits, "_", "-" and "."; letters beyond ASCII as XML allows them.
bool is_xml_name(const wxString& text);

// The name under which a key is stored: the key itself when it is a name,
// else the key with each character that may not stand at its place written
// as "_x" followed by its code in four (or more) hexadecimal digits and "_"
// ("3ds" becomes "_x0033_ds"); an empty key becomes "_".
wxString xml_name_of(const wxString& key);
