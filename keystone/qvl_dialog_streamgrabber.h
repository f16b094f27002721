#pragma once
// The settings dialog of the grabbers that send a stream: the grab size in
// pixels (spin fields, 0 to 4096) and the region's place in the output
// (left, bottom, width, height as decimal texts), OK. The kinds differ only
// in their texts and first values; edit() is the settings step the grabbers
// run with it. Main thread only; modal.
#include <wx/dialog.h>

#include <cstdint>
#include <functional>

class qvl_keystone2grabber;
class wxSpinCtrl;
class wxTextCtrl;

class qvl_dialog_streamgrabber : public wxDialog {
public:
    // The largest grab side the fields take.
    static constexpr int largest_side = 4096;
    // A grabber without a size whose dialog is cancelled: 256 x 256 pixels
    // of a square 0.2 wide around (0.25, 0.25).
    static constexpr int cancelled_side = 256;
    static constexpr float cancelled_position = 0.25f;
    static constexpr float cancelled_half_side = 0.1f;

    struct texts {
        wxString title;
        wxString box_label;
        wxString width;
        wxString height;
        wxString position;
        wxString section;
    };

    qvl_dialog_streamgrabber(wxWindow* parent, const texts& start);

    // Shows the grabber's size and region (a grabber with a size: the size
    // fields fixed), runs the dialog and places the grabber: OK takes the
    // fields (texts that are no number count as 0), Cancel keeps a grabber
    // that has a size and gives one without the cancelled size and square.
    // A grabber without a size gets its size through set_size; one with a
    // size keeps it.
    void edit(qvl_keystone2grabber& grabber, const std::function<void(int32_t width, int32_t height)>& set_size);

    wxSpinCtrl* width_field = nullptr;
    wxSpinCtrl* height_field = nullptr;
    wxTextCtrl* x_field = nullptr;
    wxTextCtrl* y_field = nullptr;
    wxTextCtrl* section_width_field = nullptr;
    wxTextCtrl* section_height_field = nullptr;

private:
    // Fills the fields from a grabber that has a size; whether it has one.
    bool show_grabber(const qvl_keystone2grabber& grabber);
    static void place(qvl_keystone2grabber& grabber, float x, float y, float half_width, float half_height);
};
