#pragma once
// The layout dialog "DMX Grabber" of a DMX grabber: the fixture's pixel
// matrix, the start channel and the channels before and after each pixel's
// R, G, B, previewed on a grid of one DMX universe; fixture files are loaded
// and saved here. It edits the grabber's own fixture. For a grabber that
// sends Art-Net it edits only the start universe.
//
// Main thread only.
#include <wx/dialog.h>

class qvl_dmx_fixture;
class qvl_keystone2grabber_dmx;
class wxButton;
class wxCommandEvent;
class wxGrid;
class wxSpinCtrl;
class wxSpinEvent;
class wxStaticText;

class qvl_dialogdmxgrabber : public wxDialog {
public:
    // Control ids of the event table.
    enum control_id : int {
        id_matrix_width = 6999,
        id_matrix_height = 7001,
        id_start_channel = 7003,
        id_load_fixture = 7005,
        id_save_fixture = 7007,
        id_channels_before = 7009,
        id_channels_after = 7011,
    };
    // The preview grid: one universe.
    static constexpr int grid_rows = 16;
    static constexpr int grid_columns = 32;
    static constexpr int grid_cells = grid_rows * grid_columns;

    qvl_dialogdmxgrabber(wxWindow* parent, qvl_dmx_fixture& fixture);

    // Runs the dialog for the grabber. OK stores the start value and, in
    // DMX mode, builds the fixture from the dialog and sizes the grab to its
    // matrix; Cancel keeps what "Load Fixture" and "Save Fixture" changed.
    // A fixture that would make the editor's layout larger than it may be
    // (the channels of its fixtures, the elements and attributes of its
    // file) is refused, named in the log, and the fixture stays as it was.
    static void open_layout_dialog(qvl_keystone2grabber_dmx& grabber);

    // The controls from the fixture (its matrix, start and the first
    // sub-fixture's channels before and after its colours); nothing for a
    // fixture without sub-fixtures.
    void refresh_from_fixture();
    // The fixture from the controls: matrix, start and width x height
    // sub-fixtures of "pre" channels, "rgb" red, green, blue and "post"
    // channels.
    void build_fixture();
    // Numbers every cell, then marks each pixel's channels from the start
    // channel on (wrapping around the grid); a layout larger than a universe
    // is refused with a message and left unmarked.
    void paint_preview();
    // Only the start control, "DMX Start Universe" (0..254), stays enabled.
    void set_artnet_mode();
    bool artnet_mode() const { return artnet; }

    wxSpinCtrl* matrix_width = nullptr;
    wxSpinCtrl* matrix_height = nullptr;
    wxSpinCtrl* start_channel = nullptr;
    wxSpinCtrl* channels_before = nullptr;
    wxSpinCtrl* channels_after = nullptr;
    wxStaticText* start_label = nullptr;
    wxButton* load_button = nullptr;
    wxButton* save_button = nullptr;
    wxGrid* preview = nullptr;

protected:
    virtual void on_layout_changed(wxSpinEvent& event);
    virtual void on_start_changed(wxSpinEvent& event);
    virtual void on_load_fixture(wxCommandEvent& event);
    virtual void on_save_fixture(wxCommandEvent& event);

private:
    // The dialog itself, as open_layout_dialog describes it, unchecked:
    // whether it was closed with OK.
    static bool define_layout(qvl_keystone2grabber_dmx& grabber);
    // The channels the layout takes, with the field's value where given.
    int layout_channels(const wxSpinCtrl* field, int value) const;
    void create_controls();
    void lay_out();
    void mark_cell(int index, const wxColour& background, const wxString& text);

    qvl_dmx_fixture& fixture;
    bool artnet = false;
    wxStaticText* size_label = nullptr;
    wxStaticText* rgb_label = nullptr;
    wxStaticText* before_label = nullptr;
    wxStaticText* colour_label = nullptr;
    wxStaticText* after_label = nullptr;

    wxDECLARE_EVENT_TABLE();
};
