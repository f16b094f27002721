// Every dialog the keystone editor's element pages open can be read: each
// is opened as its page opens it, at its own size, and its captions and
// list columns are measured where GTK put them. (The dome projection
// wizard is opened from the windows settings, in the preferences'
// legibility test.)
#include "core/qvl_shell.h"
#include "keystone/qvl_dialog_ipgrabber.h"
#include "keystone/qvl_dialog_uvragrabber.h"
#include "keystone/qvl_keystone2grabbercontrol_dmx.h"
#include "tests/keystone/qvl_grabber_test.h"
#include "tests/support/qvl_dialog_legibility.h"

#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/spinctrl.h>

#include <cstdint>
#include <functional>

namespace {

class legible_keystone : public qvl_grabber_test {
protected:
    // The layout dialog of the grabber, from its DMX page.
    void open_layout(qvl_keystone2grabber_dmx& grabber)
    {
        qvl_keystone2element::select_list({qvl_ptr<qvl_keystone2element>(&grabber)});
        keystone().show_dmx_grabber_panel();
        wxTEST_DIALOG(keystone().dmx_grabber_page().on_linked_value(
                          {qvl_keystone2grabbercontrol_dmx::link_define_fixture, 0,
                           static_cast<float>(qvl_mouse::release)}),
                      qvl_expect_legible<qvl_dialogdmxgrabber>([](qvl_dialogdmxgrabber& dialog) {
                          expect_whole_universe_shown(dialog);
                          expect_typed_sizes_whole(dialog);
                      }));
    }

    // A size typed one digit or more too long shows as typed in its field.
    static void expect_typed_sizes_whole(qvl_dialogdmxgrabber& dialog)
    {
        for (wxSpinCtrl* field : {dialog.matrix_width, dialog.matrix_height})
            qvl_show_typed_text(*field, "1000");
        qvl_expect_legible_window(dialog, qvl_pages::shown);
    }

    // The preview shows every channel of the universe, the last one too,
    // without scrolling.
    static void expect_whole_universe_shown(qvl_dialogdmxgrabber& dialog)
    {
        wxGrid& grid = *dialog.preview;
        const wxRect last_channel = grid.CellToRect(qvl_dialogdmxgrabber::grid_rows - 1,
                                                    qvl_dialogdmxgrabber::grid_columns - 1);
        const wxRect shown(grid.CalcUnscrolledPosition(wxPoint(0, 0)), grid.GetGridWindow()->GetClientSize());
        EXPECT_TRUE(shown.Contains(last_channel))
            << "the grid shows " << shown.width << " x " << shown.height << " pixels of its cells";
    }

    // A stream grabber's settings dialog as its page opens it, over a
    // grabber that sends nothing (a stream would take the fixed ports of
    // the network tests).
    template <class Dialog>
    void open_stream_settings()
    {
        qvl_keystone2grabber_dmx& grabber = create_dmx_grabber();
        Dialog dialog(the_main_window());
        wxTEST_DIALOG(dialog.edit(grabber, [](int32_t, int32_t) {}), qvl_expect_legible<Dialog>());
    }
};

} // namespace

TEST_F(legible_keystone, every_grabber_dialog_shows_its_captions_whole)
{
    start(320, 240);
    struct keystone_dialog {
        const char* name;
        std::function<void()> open;
    };
    const keystone_dialog dialogs[] = {
        {"transfer type and grab size",
         [this] {
             wxTEST_DIALOG(keystone().create_element(_("DMX Grabber")),
                           qvl_expect_legible<wxSingleChoiceDialog>(
                               [](wxSingleChoiceDialog& dialog) { dialog.SetSelection(1); }, wxID_OK),
                           qvl_expect_legible<qvl_dialog_grabber>({}, wxID_OK));
         }},
        {"DMX layout", [this] { open_layout(create_dmx_grabber()); }},
        {"DMX layout of an Art-Net grabber", [this] { open_layout(create_artnet_grabber(4, 2)); }},
        {"network grabber settings", [this] { open_stream_settings<qvl_dialog_ipgrabber>(); }},
        {"UVRA grabber settings", [this] { open_stream_settings<qvl_dialog_uvragrabber>(); }},
    };
    for (const keystone_dialog& dialog : dialogs) {
        SCOPED_TRACE(dialog.name);
        dialog.open();
    }
}
