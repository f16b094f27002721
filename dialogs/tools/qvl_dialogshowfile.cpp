/*
 * Builds the dialog's grid from a table of labels and button ids, and turns a click on a "..."
 * button into a path in the field of the same row. The event table sends the click to a handler,
 * which names the field, the title and the file pattern and leaves the rest to choose_into. The
 * row table and the constructor's array of field members are paired by index, so both have to keep
 * the same order.
 */
#include "dialogs/tools/qvl_dialogshowfile.h"

#include "core/qvl_showfile.h"
#include "core/qvl_text_validator.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

const int field_min_width = 400;

struct row {
    const char* label;
    int button_id;
};

// The labels stay untranslated here because namespace-scope constants are set up before a locale
// can be loaded; the constructor looks up the translation when it builds the row.
const row rows[] = {
    {"Set File", qvl_dialogshowfile::id_choose_setfile},
    {"Preload File", qvl_dialogshowfile::id_choose_preloadfile},
    {"Playlist File", qvl_dialogshowfile::id_choose_playlistfile},
    {"Keystone File", qvl_dialogshowfile::id_choose_keystonefile},
    {"Midi Mapping", qvl_dialogshowfile::id_choose_midifile},
    {"DMX Mapping", qvl_dialogshowfile::id_choose_dmxfile},
    {"Keyboard Mapping", qvl_dialogshowfile::id_choose_keyboardfile},
};

} // namespace

// OK and Cancel have no entry because wxDialog handles both ids itself, and accepts OK only after
// Validate() and TransferDataFromWindow() succeed.
wxBEGIN_EVENT_TABLE(qvl_dialogshowfile, wxDialog)
    EVT_BUTTON(id_choose_setfile, qvl_dialogshowfile::on_choose_setfile)
    EVT_BUTTON(id_choose_preloadfile, qvl_dialogshowfile::on_choose_preloadfile)
    EVT_BUTTON(id_choose_playlistfile, qvl_dialogshowfile::on_choose_playlistfile)
    EVT_BUTTON(id_choose_keystonefile, qvl_dialogshowfile::on_choose_keystonefile)
    EVT_BUTTON(id_choose_midifile, qvl_dialogshowfile::on_choose_midifile)
    EVT_BUTTON(id_choose_dmxfile, qvl_dialogshowfile::on_choose_dmxfile)
    EVT_BUTTON(id_choose_keyboardfile, qvl_dialogshowfile::on_choose_keyboardfile)
wxEND_EVENT_TABLE()

qvl_dialogshowfile::qvl_dialogshowfile(wxWindow* parent, wxWindowID id, const wxString& title,
                                       const wxPoint& position, const wxSize& size)
    : wxDialog(parent, id, title, position, size, wxDEFAULT_DIALOG_STYLE)
{
    // One row of headings, seven of files, one empty and one for the buttons make 10 rows or 30
    // cells. The sizer fills them in the order of the Add calls, so a row needs exactly three.
    auto* grid = new wxFlexGridSizer(10, 3, 0, 0);
    grid->Add(new wxStaticText(this, wxID_ANY, _("File,\nif needed"), wxDefaultPosition,
                               wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
              0, wxALL | wxALIGN_CENTER, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, _("File path")), 0, wxALIGN_CENTER);
    grid->Add(new wxStaticText(this, wxID_ANY, _("File dialog")), 0, wxALIGN_CENTER);

    // Pointers to the members let the loop set them by row number. The loop runs to the size of
    // rows, so a new row needs an entry here too, or the index passes the end of this array.
    wxTextCtrl** fields[] = {&text_setfile,  &text_preloadfile, &text_playlistfile,
                             &text_keystonefile, &text_midifile, &text_dmxfile,
                             &text_keyboardfile};
    for (size_t i = 0; i < std::size(rows); ++i) {
        auto* field = new wxTextCtrl(this, wxID_ANY, wxEmptyString);
        field->SetMinSize(wxSize(field_min_width, -1));
        qvl_text_validator::attach(field, qvl_showfile::path_fault);
        *fields[i] = field;
        grid->Add(new wxStaticText(this, wxID_ANY, wxGetTranslation(rows[i].label)), 0,
                  wxALL | wxALIGN_CENTER_VERTICAL, 8);
        grid->Add(field, 0, wxALL | (i == 0 ? wxEXPAND : 0), 2);
        grid->Add(new wxButton(this, rows[i].button_id, _("...")), 0, wxALL, 2);
    }
    SetTitle(_("Showfile Dialog"));

    grid->Add(20, 20);
    grid->Add(field_min_width, 20);
    grid->Add(20, 20);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, 2);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, 2);
    // The empty cells on both sides put the buttons into the middle column.
    grid->Add(20, 20);
    grid->Add(buttons, 0, wxALIGN_CENTER);
    grid->Add(20, 20);
    SetSizer(grid);
    // Fit takes the dialog's size from the finished grid, so it follows the last Add, and centring
    // comes later because it depends on that size.
    grid->Fit(this);
    Layout();
    CentreOnParent(wxBOTH);
}

void qvl_dialogshowfile::choose_into(wxTextCtrl* field, const wxString& title, const wxString& wildcard)
{
    // Without a "|" in it, the pattern serves both as the filter and as the text that describes
    // it.
    wxFileDialog chooser(nullptr, title, wxEmptyString, wxEmptyString, wildcard, wxFD_OPEN);
    if (chooser.ShowModal() == wxID_OK && !chooser.GetPath().empty())
        field->SetValue(chooser.GetPath());
}

void qvl_dialogshowfile::on_choose_setfile(wxCommandEvent&)
{
    choose_into(text_setfile, _("Load Set"), "*.qvs");
}

void qvl_dialogshowfile::on_choose_preloadfile(wxCommandEvent&)
{
    choose_into(text_preloadfile, _("Load Preload"), "*.qvlpreload");
}

void qvl_dialogshowfile::on_choose_playlistfile(wxCommandEvent&)
{
    choose_into(text_playlistfile, _("Load Playlist"), "*.qvlplaylist");
}

void qvl_dialogshowfile::on_choose_keystonefile(wxCommandEvent&)
{
    choose_into(text_keystonefile, _("Load Keystone"), "*.qvlkeystone2");
}

void qvl_dialogshowfile::on_choose_midifile(wxCommandEvent&)
{
    choose_into(text_midifile, _("Load Midi Map"), "*.midimappings");
}

void qvl_dialogshowfile::on_choose_dmxfile(wxCommandEvent&)
{
    choose_into(text_dmxfile, _("Load DMX Map"), "*.dmxmappings");
}

void qvl_dialogshowfile::on_choose_keyboardfile(wxCommandEvent&)
{
    choose_into(text_keyboardfile, _("Load Keyboard Map"), "*.keyboardmappings");
}
