#pragma once
// The network grabber's "Network Grabber Settings": the grab size in pixels
// (0 to 4096 each) and the region's place in the keystone editor: position
// x and y of its lower left corner and its width and height. Only OK; the
// grabber fills the fields, runs it and reads them.
#include <wx/dialog.h>

class wxSpinCtrl;
class wxTextCtrl;

class qvl_dialog_ipgrabber : public wxDialog {
public:
    static constexpr int largest_side = 4096;

    explicit qvl_dialog_ipgrabber(wxWindow* parent);

    wxSpinCtrl* width_control = nullptr;
    wxSpinCtrl* height_control = nullptr;
    wxTextCtrl* x_control = nullptr;
    wxTextCtrl* y_control = nullptr;
    wxTextCtrl* section_width_control = nullptr;
    wxTextCtrl* section_height_control = nullptr;
};
