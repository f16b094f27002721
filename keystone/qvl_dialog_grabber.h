#pragma once
// The grab-size dialog of a grabber, "Dialog Grabsize": the width and the
// height of the grab in pixels, OK and Cancel. The grabber sets the ranges
// and values, runs it and reads the two values.
#include <wx/dialog.h>

class wxSpinCtrl;

class qvl_dialog_grabber : public wxDialog {
public:
    explicit qvl_dialog_grabber(wxWindow* parent);

    wxSpinCtrl* width_control = nullptr;
    wxSpinCtrl* height_control = nullptr;
};
