#include "playlist/qvl_dialog_preload2playlist.h"

#include "core/qvl_filedropevent.h"
#include "core/qvl_filedroptarget.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_number_validator.h"
#include "core/qvl_show_file.h"
#include "playlist/qvl_wizard_text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>


namespace {

const int largest_column = 100;
const int default_places = 20;
const int largest_fade_ms = 1000000;
const int default_fade_ms = 1000;
const wxSize text_size(200, 80);
const wxSize fade_mode_gap(300, 20);
const wxSize empty_cell(10, 10);
const int wizard_grid_gap = 5;
const int grid_border = 10;
const int wizard_button_border = 5;
const int manual_crossfade = 2;
const char* const loop_word = "loop";
const char* const trigger_modes[] = {"default", "auto", "manual", "manual, end clip"};

wxSpinCtrl* make_spin(wxWindow* parent, int low, int high, int value)
{
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                low, high, value);
    qvl_number_validator::attach(spin);
    return spin;
}

} // namespace

qvl_dialog_preload2playlist::qvl_dialog_preload2playlist(wxWindow* parent, wxWindowID id, const wxString& title,
                                                         const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style)
{
    box = new wxStaticBox(this, wxID_ANY, _("Create Playlist from Preloads or from Textfile"));
    const wxString types[] = {_("Preload to Playlist"), _("Text to Playlist")};
    wizard_type_box = new wxRadioBox(this, id_wizard_type, wxEmptyString, wxDefaultPosition, wxDefaultSize, 2,
                                     types, 0, wxRA_SPECIFY_ROWS);
    mode_caption = new wxStaticText(this, wxID_ANY, _("Create Playlist from Preload"));
    text = new wxTextCtrl(this, wxID_ANY,
                          _("Drop .txt file here. Every line will be on slide.\nUse Semicolon ';' for multiline - "
                            "slides."),
                          wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE | wxTE_DONTWRAP);
    load_button = new wxButton(this, id_load_text_file, "...");
    clear_playlist = new wxCheckBox(this, wxID_ANY, wxEmptyString);
    column_spin = make_spin(this, 0, largest_column, 1);
    start_spin = make_spin(this, 1, default_places, 1);
    amount_spin = make_spin(this, 0, default_places, default_places);
    fade_in_spin = make_spin(this, 0, largest_fade_ms, default_fade_ms);
    fade_out_spin = make_spin(this, 0, largest_fade_ms, default_fade_ms);
    const wxString loop_modes[] = {_("onestop"), _(loop_word)};
    loop_mode = new wxChoice(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, loop_modes);
    const wxString fade_modes[] = {_("No Fade"), _("Auto Crossfade"), _("Manual Crossfade"),
                                   _("Manual Crossfade, End loop")};
    fade_mode = new wxRadioBox(this, wxID_ANY, _("Fade Mode"), wxDefaultPosition, wxDefaultSize, 4, fade_modes, 0,
                               wxRA_SPECIFY_ROWS);
    create_button = new wxButton(this, wxID_OK, _("Create"));
    cancel_button = new wxButton(this, wxID_CANCEL, _("Cancel"));

    set_properties();
    do_layout();
    create_button->SetDefault();
    wxCommandEvent none;
    on_wizard_type(none);
    text->SetDropTarget(new qvl_filedroptarget(this));

    Bind(wxEVT_RADIOBOX, &qvl_dialog_preload2playlist::on_wizard_type, this, id_wizard_type);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_load_text_file(); }, id_load_text_file);
    Bind(QVL_EVT_FILEDROP, &qvl_dialog_preload2playlist::on_file_dropped, this);
}

void qvl_dialog_preload2playlist::set_properties()
{
    SetTitle(_("Playlist Creation Wizard"));
    wizard_type_box->SetSelection(preload_mode);
    text->SetMinSize(text_size);
    text->SetSize(text_size);
    text->SetToolTip(_("Drop text file here. One slide per line.\nMore text settings in 'media'"));
    clear_playlist->SetValue(true);
    loop_mode->SetSelection(0);
    fade_mode->SetSelection(manual_crossfade);
}

void qvl_dialog_preload2playlist::do_layout()
{
    const std::pair<wxWindow*, wxWindow*> rows[] = {
        {new wxStaticText(this, wxID_ANY, _("Wizard type")), wizard_type_box},
        {mode_caption, text},
        {nullptr, load_button},
        {new wxStaticText(this, wxID_ANY, _("Clear Playlist")), clear_playlist},
        {new wxStaticText(this, wxID_ANY, _("Playlist column")), column_spin},
        {new wxStaticText(this, wxID_ANY, _("Start at preload")), start_spin},
        {new wxStaticText(this, wxID_ANY, _("Amount")), amount_spin},
        {new wxStaticText(this, wxID_ANY, _("Fade In Time in Milliseconds")), fade_in_spin},
        {new wxStaticText(this, wxID_ANY, _("Fade Out Time in Milliseconds")), fade_out_spin},
        {new wxStaticText(this, wxID_ANY, _("Loop Mode")), loop_mode},
        {fade_mode, nullptr},
    };
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, wizard_grid_gap, wizard_grid_gap);
    for (const auto& [left, right] : rows) {
        if (left)
            grid->Add(left, 0, wxALIGN_CENTER_VERTICAL);
        else
            grid->Add(empty_cell.x, empty_cell.y);
        if (right)
            grid->Add(right, 0, wxEXPAND);
        else
            grid->Add(fade_mode_gap.x, fade_mode_gap.y);
    }
    wxStaticBoxSizer* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, grid_border);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(create_button, 0, wxALL, wizard_button_border);
    buttons->Add(cancel_button, 0, wxALL, wizard_button_border);
    sizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, wizard_button_border);
    SetSizer(sizer);
    sizer->Fit(this);
    Layout();
    CentreOnParent(wxBOTH);
}

void qvl_dialog_preload2playlist::set_places(int places, int preset_amount)
{
    has_places = places > 0;
    if (has_places) {
        start_spin->SetRange(1, places);
        amount_spin->SetRange(1, places);
    }
    amount_spin->SetValue(preset_amount);
    wxCommandEvent none;
    on_wizard_type(none);
}

void qvl_dialog_preload2playlist::on_wizard_type(wxCommandEvent&)
{
    const int mode = wizard_type_box->GetSelection();
    if (mode != preload_mode && mode != text_mode)
        return;
    const bool text_wanted = mode == text_mode;
    text->Enable(text_wanted);
    load_button->Enable(text_wanted);
    start_spin->Enable(!text_wanted && has_places);
    amount_spin->Enable(!text_wanted && has_places);
    mode_caption->SetLabel(text_wanted ? _("Create Playlist from Textfile") : _("Create Playlist from Preload"));
}

void qvl_dialog_preload2playlist::on_load_text_file()
{
    wxFileDialog dialog(this, _("Load txt file"), wxEmptyString, wxEmptyString, "*.txt", wxFD_OPEN);
    if (dialog.ShowModal() == wxID_OK && !dialog.GetPath().empty())
        load_text_file(dialog.GetPath());
}

void qvl_dialog_preload2playlist::on_file_dropped(qvl_filedropevent& event)
{
    const wxArrayString names = event.names();
    if (!names.empty())
        load_text_file(names[0]);
}

void qvl_dialog_preload2playlist::load_text_file(const wxString& path)
{
    const qvl_show_file file(path);
    if (!file.is_open())
        return refuse_text_file(path, file.refusal());
    std::string bytes;
    switch (file.read_all(max_text_bytes, bytes)) {
    case qvl_file_read::complete:
        break;
    case qvl_file_read::too_large:
        return refuse_text_file(path, wxString::Format(_("it is larger than %d MB"),
                                                       static_cast<int>(max_text_bytes >> 20)));
    case qvl_file_read::unreadable:
        return refuse_text_file(path, _("it cannot be read"));
    }
    const std::optional<wxString> decoded = decode_wizard_text(bytes);
    if (!decoded)
        return refuse_text_file(path, _("its text does not follow the encoding its first bytes name"));
    const wxArrayString file_lines = split_wizard_lines(*decoded, max_lines);
    if (file_lines.size() > max_lines)
        return refuse_text_file(path, wxString::Format(_("it has more than %d lines, one row each, and a page "
                                                         "holds at most %d rows"),
                                                       static_cast<int>(max_lines), static_cast<int>(max_lines)));
    text->Clear();
    for (const wxString& line : file_lines)
        text->AppendText(line + "\n");
}

void qvl_dialog_preload2playlist::refuse_text_file(const wxString& path, const wxString& reason)
{
    qvl_messagebox(this,
                   wxString::Format(_("The wizard did not load the text file %s: %s.\nPlease choose another "
                                      "text file, or split it."),
                                    path, reason),
                   _("Text file not loaded"))
        .ShowModal();
}

int qvl_dialog_preload2playlist::collect_lines()
{
    lines.Clear();
    const int count = text->GetNumberOfLines();
    for (int i = 0; i < count; ++i)
        lines.Add(text->GetLineText(i));
    return count;
}

wxString qvl_dialog_preload2playlist::play_mode() const
{
    return loop_mode->GetStringSelection() == loop_word ? "loop" : "oneshot";
}

wxString qvl_dialog_preload2playlist::trigger_mode() const
{
    const int item = fade_mode->GetSelection();
    return item >= 0 && item < static_cast<int>(std::size(trigger_modes)) ? trigger_modes[item] : trigger_modes[0];
}
