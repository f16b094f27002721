#pragma once
// The hint line that names the control under the pointer. The panel that
// shows it (the audio and beat panel, a layer above the widgets) registers
// the shower when it is made; without a panel a hint goes nowhere.
#include <wx/string.h>

#include <functional>

using qvl_hint_shower = std::function<void(const wxString& text)>;

// Main thread only, as the widgets that show hints.
void set_hint_shower(qvl_hint_shower shower);
void show_hint(const wxString& text);
