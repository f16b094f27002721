/*
 * Lays out a block of equal pixels on DMX channels, previews it on a grid and writes it into a
 * fixture held by reference. The controls stand between the two: the fixture is read into them,
 * the preview is drawn from them alone, and the fixture is rebuilt from them on OK or before
 * saving. A changed field only repaints. Around the whole run a copy of the fixture is kept, so
 * that a result the editor's layout has no room for can be undone. In Art-Net mode only the start
 * value is taken from the dialog.
 */
#include "keystone/qvl_dialogdmxgrabber.h"

#include "core/qvl_number_validator.h"
#include "core/qvl_shell.h"
#include "keystone/qvl_dmx_fixture.h"
#include "keystone/qvl_fixturesaver.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2grabber_dmx.h"

#include <wx/button.h>
#include <wx/grid.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// Upper limits of the number fields, which all begin at 0. The start channel counts from 0 too, so
// 511 is the last cell of the grid, the one numbered 512.
const int layout_largest_side = 20;
const int layout_largest_start = 511;
const int layout_largest_universe = 254;
const int layout_most_extra = 128;
const int layout_colour_channels = 3;
const int layout_border = 5;
// A label and two fields.
const int layout_field_columns = 3;
// Room beside a cell's channel number on either side.
const int layout_cell_padding = 3;
// The smallest size of the dialog; it grows to show the whole grid.
const wxSize layout_dialog_size(680, 640);
// Cell colours. The channel numbers of free cells are grey on white; the
// marks are white on the colours of their part.
const wxColour layout_free_background(250, 250, 250);
const wxColour layout_free_text(110, 110, 110);
const wxColour layout_mark_text(255, 255, 255);
const wxColour layout_before_colour(0, 150, 0);
const wxColour layout_rgb_colour(200, 0, 0);
const wxColour layout_after_colour(0, 100, 0);
// One mark for each colour channel, in the order build_fixture adds them. Their number must equal
// layout_colour_channels, or the preview would fill other cells than layout_channels counts.
const char* const layout_rgb_marks[] = {"r", "g", "b"};

// A field shows this many digits whole, more than any of its values has: a
// number typed too long reads as typed, not with a digit cut at the edge
// ("1000" as "l000").
const int layout_field_digits = 5;

wxSpinCtrl* layout_spin_control(wxWindow* parent, int id, int largest)
{
    auto* spin = new wxSpinCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                largest, 0);
    qvl_number_validator::attach(spin);
    // Five zeros are measured as the sample text, and GetSizeFromTextSize adds what the control
    // needs around it.
    spin->SetMinSize(spin->GetSizeFromTextSize(spin->GetTextExtent(wxString('0', layout_field_digits)).x));
    return spin;
}

// The width of the widest channel number of the grid in its cells' font.
int widest_channel_number(wxGrid& grid)
{
    const wxFont font = grid.GetDefaultCellFont();
    int widest = 0;
    // Digits can differ in width in a proportional font, so each of the 512 numbers is measured
    // instead of taking the last one as the widest.
    for (int channel = 1; channel <= qvl_dialogdmxgrabber::grid_cells; ++channel) {
        int width = 0;
        grid.GetTextExtent(wxString::Format("%d", channel), &width, nullptr, nullptr, nullptr, &font);
        widest = std::max(widest, width);
    }
    return widest;
}

} // namespace

wxBEGIN_EVENT_TABLE(qvl_dialogdmxgrabber, wxDialog)
    EVT_SPINCTRL(qvl_dialogdmxgrabber::id_matrix_width, qvl_dialogdmxgrabber::on_layout_changed)
    EVT_SPINCTRL(qvl_dialogdmxgrabber::id_matrix_height, qvl_dialogdmxgrabber::on_layout_changed)
    EVT_SPINCTRL(qvl_dialogdmxgrabber::id_start_channel, qvl_dialogdmxgrabber::on_start_changed)
    EVT_BUTTON(qvl_dialogdmxgrabber::id_load_fixture, qvl_dialogdmxgrabber::on_load_fixture)
    EVT_BUTTON(qvl_dialogdmxgrabber::id_save_fixture, qvl_dialogdmxgrabber::on_save_fixture)
    EVT_SPINCTRL(qvl_dialogdmxgrabber::id_channels_before, qvl_dialogdmxgrabber::on_layout_changed)
    EVT_SPINCTRL(qvl_dialogdmxgrabber::id_channels_after, qvl_dialogdmxgrabber::on_layout_changed)
wxEND_EVENT_TABLE()

qvl_dialogdmxgrabber::qvl_dialogdmxgrabber(wxWindow* parent, qvl_dmx_fixture& edited)
    : wxDialog(parent, wxID_ANY, _("DMX Grabber"), wxDefaultPosition, layout_dialog_size), fixture(edited)
{
    // The order is fixed: lay_out places the controls made before it, and paint_preview reads
    // them. All fields are still 0 here, so this first preview shows only the numbered cells until
    // refresh_from_fixture fills the fields.
    create_controls();
    lay_out();
    paint_preview();
}

void qvl_dialogdmxgrabber::create_controls()
{
    size_label = new wxStaticText(this, wxID_ANY, _("Size in Pixels ( X / Y )"));
    matrix_width = layout_spin_control(this, id_matrix_width, layout_largest_side);
    matrix_height = layout_spin_control(this, id_matrix_height, layout_largest_side);
    start_label = new wxStaticText(this, wxID_ANY, _("DMX Start Channel"));
    start_channel = layout_spin_control(this, id_start_channel, layout_largest_start);
    load_button = new wxButton(this, id_load_fixture, _("Load Fixture"));
    save_button = new wxButton(this, id_save_fixture, _("Save Fixture"));
    channels_before = layout_spin_control(this, id_channels_before, layout_most_extra);
    rgb_label = new wxStaticText(this, wxID_ANY, _("RGB"));
    channels_after = layout_spin_control(this, id_channels_after, layout_most_extra);
    before_label = new wxStaticText(this, wxID_ANY, _("DMX channels before RGB"));
    colour_label = new wxStaticText(this, wxID_ANY, _("Pixel Color in RGB ( 3 Channels )"));
    after_label = new wxStaticText(this, wxID_ANY, _("DMX channels after RGB"));
    // OK refuses a layout larger than a universe, at the field that makes it so.
    for (wxSpinCtrl* field : {matrix_width, matrix_height, channels_before, channels_after})
        qvl_number_validator::attach(field, [this, field](int value) {
            return layout_channels(field, value) > grid_cells ? wxString(_("Warning: sum greater than one Universe!"))
                                                              : wxString();
        });
    preview = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS);
    preview->CreateGrid(grid_rows, grid_columns);
    preview->EnableEditing(false);
    preview->SetRowLabelSize(0);
    preview->SetColLabelSize(0);
    const int cell_width = widest_channel_number(*preview) + 2 * layout_cell_padding;
    // The true also resizes the columns CreateGrid has already made; otherwise they would keep
    // their former width.
    preview->SetDefaultColSize(cell_width, true);
    // With room for all 16 rows and 32 columns as the minimum, the best size that lay_out asks for
    // includes the whole grid. It depends on the cell width and so comes after it.
    preview->SetMinClientSize(wxSize(grid_columns * cell_width, grid_rows * preview->GetDefaultRowSize()));
}

void qvl_dialogdmxgrabber::lay_out()
{
    // The size and the start channel, each after its label, then the
    // fixture file's buttons: one row holds them only in a wider dialog.
    auto* fields = new wxFlexGridSizer(layout_field_columns);
    // The order makes the rows of the three-column grid: the size label with its two fields, then
    // the start label with its one.
    for (wxWindow* control : std::initializer_list<wxWindow*>{size_label, matrix_width, matrix_height, start_label,
                                                              start_channel})
        fields->Add(control, 0, wxALL | wxALIGN_CENTER_VERTICAL, layout_border);
    auto* files = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* button : std::initializer_list<wxWindow*>{load_button, save_button})
        files->Add(button, 0, wxALL, layout_border);
    auto* size_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Grabber Pixel Size and DMX Channel"));
    size_box->Add(fields);
    size_box->Add(files);
    auto* layout_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Fixture DMX Layout"));
    auto* spins = new wxBoxSizer(wxHORIZONTAL);
    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* control : std::initializer_list<wxWindow*>{channels_before, rgb_label, channels_after})
        spins->Add(control, 1, wxALL | wxALIGN_CENTER_VERTICAL, layout_border);
    for (wxWindow* label : std::initializer_list<wxWindow*>{before_label, colour_label, after_label})
        labels->Add(label, 1, wxALL, layout_border);
    layout_box->Add(spins, 0, wxEXPAND);
    layout_box->Add(labels, 0, wxEXPAND);
    auto* preview_box = new wxStaticBoxSizer(wxVERTICAL, this, _("DMX Preview"));
    preview_box->Add(preview, 1, wxEXPAND | wxALL, layout_border);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_OK), 0, wxALL, layout_border);
    buttons->Add(new wxButton(this, wxID_CANCEL), 0, wxALL, layout_border);
    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(size_box, 0, wxEXPAND | wxALL, layout_border);
    all->Add(layout_box, 0, wxEXPAND | wxALL, layout_border);
    // The preview alone has a proportion of 1, so it takes the height left over when the dialog is
    // taller than its contents need.
    all->Add(preview_box, 1, wxEXPAND | wxALL, layout_border);
    all->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    SetSizer(all);
    wxSize size = GetBestSize();
    // IncTo raises width and height separately: a best size of 900 x 500 becomes 900 x 640.
    size.IncTo(layout_dialog_size);
    SetSize(size);
    Layout();
}

// ---- The grabber's layout ----

void qvl_dialogdmxgrabber::open_layout_dialog(qvl_keystone2grabber_dmx& grabber)
{
    // This has to be a copy, because the dialog edits the grabber's own fixture in place and a
    // refusal below must bring the old one back.
    const qvl_dmx_fixture before = grabber.fixture;
    if (!define_layout(grabber))
        return;
    grabber.fixture_changed();
    qvl_keystone2* layout = qvl_keystone2::of_editor();
    // With no editor layout there is no limit to ask about, and the new fixture stands.
    if (!layout || layout->growth_allowed(_("Defining the fixture")))
        return;
    grabber.fixture = before;
    // In DMX mode define_layout has sized the grab to the new matrix, so the size has to go back
    // together with the fixture.
    grabber.set_grab_size(before.matrix_width, before.matrix_height);
}

bool qvl_dialogdmxgrabber::define_layout(qvl_keystone2grabber_dmx& grabber)
{
    qvl_dialogdmxgrabber dialog(the_main_window(), grabber.fixture);
    dialog.start_channel->SetValue(grabber.start_value);
    dialog.refresh_from_fixture();
    if (grabber.send_type == qvl_keystone2grabber_dmx::send_artnet)
        dialog.set_artnet_mode();
    if (dialog.ShowModal() != wxID_OK)
        return false;
    grabber.start_value = dialog.start_channel->GetValue();
    // The matrix and channel fields were disabled, so the fixture and the grab size are left as
    // they are.
    if (grabber.send_type == qvl_keystone2grabber_dmx::send_artnet)
        return true;
    // This also runs after a fixture was loaded: its sub-fixtures are replaced by equal pixels
    // made from the fields.
    dialog.build_fixture();
    grabber.set_grab_size(dialog.matrix_width->GetValue(), dialog.matrix_height->GetValue());
    return true;
}

void qvl_dialogdmxgrabber::refresh_from_fixture()
{
    // front() below needs at least one sub-fixture.
    if (fixture.subfixtures.empty())
        return;
    matrix_width->SetValue(fixture.matrix_width);
    matrix_height->SetValue(fixture.matrix_height);
    start_channel->SetValue(fixture.matrix_dmx_start);
    // Colourless channels count as before until the first coloured one and as after from then on.
    // The channels pre, red, green, blue, post, post give 1 before and 2 after. A colourless
    // channel between two colours counts as after, and a pixel without colours puts all its
    // channels in before. One pixel is enough to read, as build_fixture makes them all alike.
    int before = 0;
    int after = 0;
    bool colour_seen = false;
    for (const qvl_dmx_fixturechannel& channel : fixture.subfixtures.front().channels) {
        if (channel.value_type != qvl_dmx_fixturechannel::no_colour)
            colour_seen = true;
        else
            ++(colour_seen ? after : before);
    }
    channels_before->SetValue(before);
    channels_after->SetValue(after);
    // SetValue sends no spin event, so the handlers don't repaint for the values set above.
    paint_preview();
}

void qvl_dialogdmxgrabber::build_fixture()
{
    // Only the sub-fixtures and the matrix values are replaced; the fixture's name, manufacturer
    // and other texts stay.
    fixture.subfixtures.clear();
    fixture.matrix_width = matrix_width->GetValue();
    fixture.matrix_height = matrix_height->GetValue();
    fixture.matrix_dmx_start = start_channel->GetValue();
    const auto channel = [](const char* name, int32_t value_type) {
        qvl_dmx_fixturechannel made;
        made.name = name;
        made.value_type = value_type;
        return made;
    };
    qvl_dmx_subfixture pixel;
    // The order of insertion is the order on the DMX channels, since send_rgba walks this list and
    // moves on one channel for each entry. With 1 before and 2 after, a pixel is pre, rgb, rgb,
    // rgb, post, post: 6 channels.
    pixel.channels.insert(pixel.channels.end(), static_cast<size_t>(channels_before->GetValue()),
                          channel("pre", qvl_dmx_fixturechannel::no_colour));
    for (int32_t colour : {qvl_dmx_fixturechannel::red, qvl_dmx_fixturechannel::green, qvl_dmx_fixturechannel::blue})
        pixel.channels.push_back(channel("rgb", colour));
    pixel.channels.insert(pixel.channels.end(), static_cast<size_t>(channels_after->GetValue()),
                          channel("post", qvl_dmx_fixturechannel::no_colour));
    // Each matrix cell gets its own copy of the pixel, so 4 x 3 gives 12 sub-fixtures. A side of 0
    // gives none, and refresh_from_fixture then leaves the controls alone.
    fixture.subfixtures.assign(static_cast<size_t>(fixture.matrix_width) * static_cast<size_t>(fixture.matrix_height),
                               pixel);
}

// ---- Preview ----

int qvl_dialogdmxgrabber::layout_channels(const wxSpinCtrl* field, int value) const
{
    // The value replaces what the given field holds at the moment. A null field matches no
    // control, so all four values are then read from the controls.
    const auto taken = [field, value](const wxSpinCtrl* control) {
        return control == field ? value : control->GetValue();
    };
    // A 10 x 10 matrix with 1 channel before and 1 after takes (1 + 3 + 1) * 100 = 500 channels
    // and fits a universe; with 2 more it takes 700 and doesn't. The start channel isn't part of
    // the sum, because the preview wraps.
    const int per_pixel = taken(channels_before) + layout_colour_channels + taken(channels_after);
    return per_pixel * taken(matrix_width) * taken(matrix_height);
}

void qvl_dialogdmxgrabber::mark_cell(int index, const wxColour& background, const wxString& text)
{
    // The index counts from 0 and may run past the last cell: 515 % 512 = 3 is row 0, column 3,
    // while 170 is row 5, column 10.
    const int cell = index % grid_cells;
    const int row = cell / grid_columns;
    const int column = cell % grid_columns;
    preview->SetCellBackgroundColour(row, column, background);
    preview->SetCellTextColour(row, column, layout_mark_text);
    preview->SetCellValue(row, column, text);
}

void qvl_dialogdmxgrabber::paint_preview()
{
    // The grid holds back its drawing until the matching EndBatch, so each way out of this method
    // has to call it.
    preview->BeginBatch();
    for (int row = 0; row < grid_rows; ++row) {
        for (int column = 0; column < grid_columns; ++column) {
            preview->SetCellBackgroundColour(row, column, layout_free_background);
            preview->SetCellTextColour(row, column, layout_free_text);
            // Every cell is reset first, which clears the marks of the layout shown before.
            // Numbers begin at 1: row 1, column 0 shows 33.
            preview->SetCellValue(row, column, wxString::Format("%d", row * grid_columns + column + 1));
        }
    }
    const int before = channels_before->GetValue();
    const int after = channels_after->GetValue();
    const int pixels = matrix_width->GetValue() * matrix_height->GetValue();
    // The test stands between the reset and the marking, so a refused layout leaves the plain
    // grid. It also keeps the wrapping unambiguous: with at most 512 channels no cell is marked
    // twice.
    if (layout_channels(nullptr, 0) > grid_cells) {
        // The batch ends before the message box, which waits for the user, so the cleared grid can
        // be drawn meanwhile.
        preview->EndBatch();
        wxMessageBox(_("Warning: sum greater than one Universe!"), _("Grabber exceeded"), wxOK | wxICON_ERROR, this);
        return;
    }
    // A start of 0 marks the cell numbered 1. With a start of 510, a pixel of three channels marks
    // the cells numbered 511, 512 and 1.
    int cell = start_channel->GetValue();
    for (int pixel = 0; pixel < pixels; ++pixel) {
        // The first channel before and the last one after get the brackets, so pixels can be told
        // apart: 2 before and 2 after read < - r g b - >.
        for (int i = 0; i < before; ++i)
            mark_cell(cell++, layout_before_colour, i == 0 ? "<" : "-");
        for (const char* mark : layout_rgb_marks)
            mark_cell(cell++, layout_rgb_colour, mark);
        for (int i = 0; i < after; ++i)
            mark_cell(cell++, layout_after_colour, i == after - 1 ? ">" : "-");
    }
    preview->EndBatch();
    preview->ForceRefresh();
}

void qvl_dialogdmxgrabber::set_artnet_mode()
{
    for (wxWindow* control : std::initializer_list<wxWindow*>{size_label, matrix_width, matrix_height, load_button,
                                                              save_button, channels_before, channels_after,
                                                              before_label, colour_label, after_label, rgb_label,
                                                              preview})
        control->Disable();
    start_channel->SetRange(0, layout_largest_universe);
    start_label->SetLabel(_("DMX Start Universe"));
    // Nothing switches back to DMX mode; define_layout makes a new dialog for each run.
    artnet = true;
}

// ---- Events ----

void qvl_dialogdmxgrabber::on_layout_changed(wxSpinEvent&)
{
    paint_preview();
}

void qvl_dialogdmxgrabber::on_start_changed(wxSpinEvent&)
{
    // In Art-Net mode the number is a universe and says nothing about the cells of the grid.
    if (!artnet)
        paint_preview();
}

void qvl_dialogdmxgrabber::on_load_fixture(wxCommandEvent&)
{
    // The saver works on the same fixture object as the dialog, and the callback lets it bring the
    // controls in line with what was loaded.
    qvl_fixturesaver saver(fixture, [this] { refresh_from_fixture(); });
    saver.load_with_dialog();
}

void qvl_dialogdmxgrabber::on_save_fixture(wxCommandEvent&)
{
    // The saver is given the fixture and not the controls, so the fields must be written into it
    // first.
    build_fixture();
    qvl_fixturesaver saver(fixture, {});
    saver.save_as();
}
