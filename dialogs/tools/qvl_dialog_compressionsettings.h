#pragma once
// "Compress To Hardware": how the missing cache chunks of a picture sequence
// are to be compressed (quality slider with its name and a time estimate for
// a thousand frames of the medium's size) and the frame rate it plays at.
// "Import" (5100) accepts, anything else declines.
#include "media/qvl_check_media_cache.h"

#include <wx/dialog.h>

#include <cstdint>

class wxButton;
class wxRadioBox;
class wxScrollEvent;
class wxSlider;
class wxStaticLine;
class wxStaticText;

class qvl_dialog_compressionsettings : public wxDialog {
public:
    static constexpr int quality_slider_id = 6999;
    // The frames a time estimate is made for.
    static constexpr int64_t estimate_frame_count = 1000;

    qvl_dialog_compressionsettings(wxWindow* parent, wxWindowID id, const wxString& title,
                                   const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    // Asks over the main window how to compress the medium; the compression
    // question that the shell registers for the cache check.
    static qvl_compression_answer ask(const wxString& name, uint32_t width, uint32_t height, int quality,
                                      int fps_index);

    int32_t width = 0;
    int32_t height = 0;
    int64_t estimate_frames = 0;

    wxStaticLine* top_line;
    wxStaticText* file_name_text;
    wxStaticText* estimate_text;
    wxStaticLine* middle_line;
    wxSlider* quality_slider;
    wxStaticText* quality_text;
    wxStaticLine* bottom_line;
    wxRadioBox* fps_radiobox;
    wxButton* import_button;
    wxButton* decline_button;

    // Shows the name and the time estimate of the slider's quality.
    virtual void on_quality_scroll(wxScrollEvent& event);

    // Shows the medium's file name whole: the label grows from its least
    // size to the name, and the dialog to the label.
    void show_file_name(const wxString& name);

private:
    void create_controls();
    void set_properties();
    void do_layout();

    wxDECLARE_EVENT_TABLE();
};
