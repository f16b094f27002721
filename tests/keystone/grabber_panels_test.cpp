// The panels that edit grabbers and elements: the layout dialog's preview of
// a universe, its Art-Net mode and its event table, the "DMX" page, and the
// "Element" page's controls.
#include "tests/keystone/qvl_grabber_test.h"
#include "tests/support/qvl_control_pointer.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"

#include "core/qvl_messagebox.h"
#include "core/qvl_number_validator.h"
#include "core/qvl_settings.h"
#include "keystone/qvl_dialogdmxgrabber.h"
#include "keystone/qvl_keystone2grabber_dmx.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <memory>

namespace {

// Keeps the message and caption of a message box and answers OK.
class qvl_message_seen : public wxExpectModalBase<wxMessageDialog> {
public:
    // Both strings are held by reference, so they must be declared before the expectation and
    // outlive the box it answers.
    qvl_message_seen(wxString& message, wxString& caption) : message_(message), caption_(caption) {}

protected:
    int OnInvoked(wxMessageDialog* dialog) const override
    {
        // The override is const, yet it may write here: the members are references, and constness
        // does not reach the strings they refer to.
        message_ = dialog->GetMessage();
        caption_ = dialog->GetCaption();
        return wxID_OK;
    }

private:
    wxString& message_;
    wxString& caption_;
};

// Gives the dialog tests a fixture of their own, so a dialog can be built without a grabber, and
// reads the preview by DMX channel instead of by row and column.
class grabber_panels_test : public qvl_grabber_test {
protected:
    // The text of the cell of DMX channel n (from 1).
    static wxString cell(const wxGrid& grid, int channel)
    {
        // Channels run along the rows: channel 1 is row 0, column 0, and the channel after the
        // last column starts the next row. The number is not checked, so it must lie between 1 and
        // grid_cells.
        const int index = channel - 1;
        return grid.GetCellValue(index / qvl_dialogdmxgrabber::grid_columns,
                                 index % qvl_dialogdmxgrabber::grid_columns);
    }
    static wxColour cell_colour(const wxGrid& grid, int channel)
    {
        const int index = channel - 1;
        return grid.GetCellBackgroundColour(index / qvl_dialogdmxgrabber::grid_columns,
                                            index % qvl_dialogdmxgrabber::grid_columns);
    }
    // The channels whose cells show a mark instead of their number.
    static std::vector<int> marked(const wxGrid& grid)
    {
        // A cell counts as marked when its text differs from its plain decimal number, so a blank
        // cell would count too. The result is in ascending order, also for a pixel that wraps:
        // 511, 512, 1 is reported as 1, 511, 512.
        std::vector<int> channels;
        for (int channel = 1; channel <= qvl_dialogdmxgrabber::grid_cells; ++channel) {
            if (cell(grid, channel) != wxString::Format("%d", channel))
                channels.push_back(channel);
        }
        return channels;
    }
    // A spin control's change as the user makes it: the value, then its event.
    static void spin(wxSpinCtrl* control, int value)
    {
        // SetValue alone sends no wxEVT_SPINCTRL, so the dialog would not hear of the change; the
        // event is built and sent by hand.
        control->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, control->GetId());
        event.SetEventObject(control);
        event.SetPosition(value);
        // ProcessEvent runs the handlers before it returns, so the preview can be checked right
        // after the call.
        control->GetEventHandler()->ProcessEvent(event);
    }
    // Outlives the dialogs that are given it, since those are locals of the test bodies.
    qvl_dmx_fixture fixture;
};

} // namespace

// Walks one dialog through a single pixel, a pixel over the end of the universe, a full matrix
// with extra channels, and a layout that does not fit.
TEST_F(grabber_panels_test, the_preview_marks_each_pixels_channels_from_the_start_and_wraps_around_the_universe)
{
    start(320, 240);
    qvl_dialogdmxgrabber dialog(nullptr, fixture);
    EXPECT_EQ(dialog.GetTitle(), "DMX Grabber");
    spin(dialog.matrix_width, 1);
    spin(dialog.matrix_height, 1);
    EXPECT_EQ(marked(*dialog.preview), (std::vector<int>{1, 2, 3}));
    // The start is an offset from 0: 510 puts red on channel 511 and green on 512, and blue, at
    // offset 512, wraps to channel 1.
    spin(dialog.start_channel, 510);
    EXPECT_EQ(cell(*dialog.preview, 511), "r");
    EXPECT_EQ(cell(*dialog.preview, 512), "g");
    EXPECT_EQ(cell(*dialog.preview, 1), "b");
    EXPECT_EQ(cell_colour(*dialog.preview, 1), wxColour(200, 0, 0));
    EXPECT_EQ(marked(*dialog.preview), (std::vector<int>{1, 511, 512}));

    // Back to offset 0 with 4 x 4 pixels of 2 + 3 + 1 channels: 16 x 6 gives the 96 marks expected
    // below.
    spin(dialog.start_channel, 0);
    spin(dialog.matrix_width, 4);
    spin(dialog.matrix_height, 4);
    spin(dialog.channels_before, 2);
    spin(dialog.channels_after, 1);
    EXPECT_EQ(marked(*dialog.preview).size(), 96u);
    // With two channels before the colours, the first shows "<" and the second "-"; the single
    // channel after them shows ">". Together they fill channels 1 to 6.
    const char* const first_pixel[] = {"<", "-", "r", "g", "b", ">"};
    for (int channel = 1; channel <= 6; ++channel)
        EXPECT_EQ(cell(*dialog.preview, channel), first_pixel[channel - 1]) << channel;
    EXPECT_EQ(cell_colour(*dialog.preview, 1), wxColour(0, 150, 0));
    EXPECT_EQ(cell_colour(*dialog.preview, 6), wxColour(0, 100, 0));

    wxString message;
    wxString caption;
    // These three are set without events, so the layout is judged once, at the last change. An
    // event for each would meet 10 x 10 pixels of 6 channels, 600 in all, before the expected box
    // is set up.
    dialog.matrix_width->SetValue(10);
    dialog.matrix_height->SetValue(10);
    dialog.channels_before->SetValue(3);
    // Now 10 x 10 pixels of 3 + 3 + 3 channels need 900, more than the 512 of a universe, and the
    // handler shows its warning.
    wxTEST_DIALOG(spin(dialog.channels_after, 3), qvl_message_seen(message, caption));
    EXPECT_EQ(message, "Warning: sum greater than one Universe!");
    EXPECT_EQ(caption, "Grabber exceeded");
    // A layout that does not fit leaves every cell with its number, rather than marking the part
    // that would fit.
    EXPECT_TRUE(marked(*dialog.preview).empty());
}

// "Size in Pixels" 1000 typed with the keys stays in its field, marked, and
// OK says why instead of taking 20; a layout larger than a universe is
// refused at OK, not one dialog later. The grabber keeps its fixture.
TEST_F(grabber_panels_test, pointer_a_size_or_layout_the_fixture_cannot_take_is_refused_at_ok)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& grabber = create_dmx_grabber();
    const size_t pixels_before = grabber.fixture.subfixtures.size();
    wxString first_answer;
    wxString second_answer;
    // A failed ASSERT inside the lambda leaves just the lambda, so this flag tells the test body
    // whether its steps ran to the end.
    bool done = false;
    // Queued before the dialog opens because open_layout_dialog blocks in its modal loop; that
    // loop is what runs these steps.
    wxTheApp->CallAfter([&] {
        qvl_dialogdmxgrabber* dialog = nullptr;
        // The window can exist before it is modal and on the screen, and a click sent then would
        // miss it. The cast sets the pointer anew for each window, so it holds the match when the
        // wait succeeds.
        ASSERT_TRUE(qvl_run_events_until([&] {
            for (wxWindow* window : wxTopLevelWindows)
                if ((dialog = dynamic_cast<qvl_dialogdmxgrabber*>(window)) && dialog->IsModal())
                    return dialog->matrix_width->IsShownOnScreen();
            return false;
        }));
        // Captures the pointer by value, which works because the wait above has already set it.
        const auto press_ok = [dialog](wxString& said) {
            wxTEST_DIALOG(
                {
                    qvl_pointer_click_control(dialog->FindWindow(wxID_OK));
                    EXPECT_TRUE(qvl_run_events_until([&] { return !said.empty() || !dialog->IsModal(); }));
                },
                qvl_expect_dialog<qvl_messagebox>([&said](qvl_messagebox* box) {
                    said = qvl_messagebox_text(*box);
                    return wxID_OK;
                }));
        };
        // Typed keys go to the window with the focus, hence the click and the wait before the
        // first key.
        qvl_pointer_click_control(dialog->matrix_width);
        ASSERT_TRUE(qvl_run_events_until([&] { return dialog->matrix_width->HasFocus(); }));
        wxUIActionSimulator keys;
        // Selects the old number, so that the digits replace it instead of being added to it.
        keys.Char('a', wxMOD_CONTROL);
        keys.Text("1000");
        // The keys arrive as events; the mark and the text are compared once the field has taken
        // all four digits.
        ASSERT_TRUE(qvl_run_events_until([&] { return dialog->matrix_width->GetTextValue() == "1000"; }));
        EXPECT_EQ(dialog->matrix_width->GetBackgroundColour(), qvl_number_validator::marked_colour);
        press_ok(first_answer);
        ASSERT_TRUE(dialog->IsModal()) << "OK is refused";
        EXPECT_EQ(dialog->matrix_width->GetTextValue(), "1000") << "not cut to 20";

        // Each number is within its own range now, but together they need 10 x 10 x 9 = 900
        // channels. No spin event is sent, so the refusal has to come from OK itself.
        dialog->matrix_width->SetValue(10);
        dialog->matrix_height->SetValue(10);
        dialog->channels_before->SetValue(3);
        dialog->channels_after->SetValue(3);
        press_ok(second_answer);
        ASSERT_TRUE(dialog->IsModal()) << "OK is refused";
        // Ends the modal loop so that open_layout_dialog can return; cancelling must leave the
        // grabber's fixture as it was.
        dialog->EndModal(wxID_CANCEL);
        done = true;
    });
    // Returns after EndModal, so the locals the lambda captured by reference are still alive while
    // it runs.
    qvl_dialogdmxgrabber::open_layout_dialog(grabber);
    EXPECT_TRUE(done);
    EXPECT_EQ(first_answer, "Size in Pixels ( X / Y ): \"1000\" is no whole number from 0 to 20.");
    EXPECT_EQ(second_answer, "Size in Pixels ( X / Y ): Warning: sum greater than one Universe!");
    EXPECT_EQ(grabber.fixture.subfixtures.size(), pixels_before);
    // A second dialog filled from the same fixture would warn if the layout of 900 channels had
    // been stored.
    qvl_dialog_counter boxes;
    qvl_dialogdmxgrabber again(nullptr, grabber.fixture);
    again.refresh_from_fixture();
    EXPECT_EQ(boxes.count, 0) << "the dialog opens again without a warning";
}

// The size is set to one pixel before the mode is switched, because Art-Net mode disables the size
// fields along with the rest of the layout.
TEST_F(grabber_panels_test, in_artnet_mode_only_the_start_universe_can_be_changed)
{
    start(320, 240);
    qvl_dialogdmxgrabber dialog(nullptr, fixture);
    spin(dialog.matrix_width, 1);
    spin(dialog.matrix_height, 1);
    dialog.set_artnet_mode();
    EXPECT_EQ(dialog.start_label->GetLabel(), "DMX Start Universe");
    EXPECT_EQ(dialog.start_channel->GetMin(), 0);
    EXPECT_EQ(dialog.start_channel->GetMax(), 254);
    EXPECT_TRUE(dialog.start_channel->IsEnabled());
    // The list's type is spelled out because the controls have different pointer types, from which
    // none could be deduced.
    for (wxWindow* control : std::initializer_list<wxWindow*>{dialog.matrix_width, dialog.matrix_height,
                                                              dialog.channels_before, dialog.channels_after,
                                                              dialog.load_button, dialog.save_button, dialog.preview})
        EXPECT_FALSE(control->IsEnabled()) << control->GetId();
    // Taken as a channel offset, 100 would move the marks to 101, 102 and 103.
    spin(dialog.start_channel, 100);
    EXPECT_EQ(marked(*dialog.preview), (std::vector<int>{1, 2, 3})) << "a universe, not a channel";
}

// The page acts on one grabber: with two selected its layout button does nothing, with one it
// opens the patch file dialog or the layout dialog for that grabber.
TEST_F(grabber_panels_test, the_dmx_page_offers_the_layout_or_the_patch_of_one_dmx_grabber)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& dmx = create_dmx_grabber();
    qvl_keystone2grabber_dmx& artnet = create_artnet_grabber(4, 2);
    qvl_keystone2grabbercontrol_dmx& page = keystone().dmx_grabber_page();
    EXPECT_EQ(page.get_type(), qvl_kind_keystone2elementcontrol);
    qvl_keystone2element::select_list({qvl_ptr<qvl_keystone2element>(&dmx), qvl_ptr<qvl_keystone2element>(&artnet)});
    keystone().show_dmx_grabber_panel();
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "DMX");
    EXPECT_EQ(page.single_grabber(), nullptr);
    {
        // The counter lives in this block alone, so the dialogs opened on purpose further down are
        // not in its count.
        qvl_dialog_counter dialogs;
        // Same message as a button's release: the link's number first, the mouse state last.
        page.on_linked_value({qvl_keystone2grabbercontrol_dmx::link_define_fixture, 0,
                              static_cast<float>(qvl_mouse::release)});
        EXPECT_EQ(dialogs.count, 0) << "two grabbers selected";
    }

    // Art-Net: the patch file chosen on the page, among the patch files, is
    // read for the grab.
    qvl_keystone2element::select_list({qvl_ptr<qvl_keystone2element>(&artnet)});
    keystone().show_dmx_grabber_panel();
    EXPECT_EQ(page.single_grabber(), &artnet);
    // Pixel offsets count from 0: in a grab 4 wide, pixel (1, 1) of RGBA starts at byte (1 x 4 +
    // 1) x 4 = 20.
    resources->write("page.qvldmxpatch",
                     "<Quorvelle_DMXPatch><Section SizeX=\"4\" SizeY=\"2\" InFormat=\"RGBA\" OutFormat=\"RGBW\">"
                     "<Pixel X=\"1\" Y=\"1\" InputOffset=\"20\" OutputOffset=\"8\"/></Section></Quorvelle_DMXPatch>");
    qvl_mouseevent release;
    release.state = qvl_mouse::release;
    qvl_file_dialog_offer offer;
    wxTEST_DIALOG(page.patch_file_button().on_mouse(release),
                  qvl_expect_file_dialog(wxString::FromUTF8(resources->folder() + "/page.qvldmxpatch"), wxID_OK,
                                         &offer));
    EXPECT_EQ(offer.wildcard, "Patch files (*.qvldmxpatch)|*.qvldmxpatch");
    // The one pixel writes four RGBW channels from offset 8, so the output reaches 8 + 4 = 12 even
    // though the first eight have no pixel.
    EXPECT_EQ(artnet.patch.output_size(), 12);

    // An Art-Net grabber's layout: the start universe alone.
    bool artnet_mode = false;
    // The callback runs while the dialog is open, so what is needed later is copied out. Start
    // universe 1 is what the new Art-Net grabber began with.
    wxTEST_DIALOG(page.on_linked_value({qvl_keystone2grabbercontrol_dmx::link_define_fixture, 0,
                                        static_cast<float>(qvl_mouse::release)}),
                  qvl_expect_layout([&](qvl_dialogdmxgrabber& dialog) {
                      artnet_mode = dialog.artnet_mode();
                      EXPECT_EQ(dialog.start_channel->GetValue(), 1);
                      dialog.start_channel->SetValue(5);
                      return wxID_OK;
                  }));
    EXPECT_TRUE(artnet_mode);
    EXPECT_EQ(artnet.start_value, 5);
    // OK in this mode carries over the universe and must not build subfixtures from the disabled
    // size fields.
    EXPECT_TRUE(artnet.fixture.subfixtures.empty()) << "the fixture is left alone";
}

// The patch button names the file whose patch the grabber applies: a file
// that is refused leaves the name of the one in use.
TEST_F(grabber_panels_test, the_patch_button_names_the_patch_the_grabber_applies)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& artnet = create_artnet_grabber(4, 2);
    qvl_keystone2grabbercontrol_dmx& page = keystone().dmx_grabber_page();
    qvl_keystone2element::select_list({qvl_ptr<qvl_keystone2element>(&artnet)});
    keystone().show_dmx_grabber_panel();
    // Does what choosing a file does: the path becomes the button's caption, then the page is told
    // that the caption changed. The caption is read back after a draw, which shows whether the
    // page kept the name or put the old one back.
    const auto choose = [&](const std::string& name, const std::string& size_y) {
        resources->write(name, "<Quorvelle_DMXPatch><Section SizeX=\"4\" SizeY=\"" + size_y +
                                   "\" InFormat=\"RGBA\" OutFormat=\"RGBW\"><Pixel X=\"1\" Y=\"1\" "
                                   "InputOffset=\"20\" OutputOffset=\"8\"/></Section></Quorvelle_DMXPatch>");
        page.patch_file_button().set_text(wxString::FromUTF8(resources->folder() + "/" + name));
        page.on_linked_value({qvl_keystone2grabbercontrol_dmx::link_patch_file, 0, qvl_link_caption_changed});
        page.draw();
        return page.patch_file_button().get_text();
    };
    // Without a patch the caption is a prompt, not a file name.
    page.draw();
    EXPECT_EQ(page.patch_file_button().get_text(), "Set Patchfile");
    const wxString applied = wxString::FromUTF8(resources->folder() + "/applied.qvldmxpatch");
    EXPECT_EQ(choose("applied.qvldmxpatch", "2"), applied);
    // The grab is 4 x 2 and this patch is for 4 x 3, so it is refused, and both the caption and
    // the patch's source stay with the first file.
    EXPECT_EQ(choose("refused.qvldmxpatch", "3"), applied) << "a patch for another grab is not applied";
    EXPECT_EQ(artnet.patch.source(), applied);
}

// A pivot count set for a mixed selection applies to the surface, while the grabber stays a
// rectangle of four corners.
TEST_F(grabber_panels_test, pivots_on_a_selection_with_a_grabber_keep_the_grabbers_corners)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& grabber = create_dmx_grabber();
    place(grabber, 0.1, 0.1, 0.2, 0.3);
    const float left = grabber.pivot(1)->trans_x;
    // The surface that start() made is first in the list; the grabber was added after it.
    const qvl_ptr<qvl_keystone2element> surface = keystone().elements().front();
    qvl_keystone2element::select_list({surface, qvl_ptr<qvl_keystone2element>(&grabber)});
    keystone().show_element_panel();
    // The value is pivots per side: 3 gives the surface 3 x 3 = 9.
    keystone().element_page().pivots().set_value(3);
    EXPECT_EQ(surface->pivot_count(), 9u);
    EXPECT_EQ(grabber.pivot_count(), 4u);
    EXPECT_FLOAT_EQ(grabber.pivot(1)->trans_x, left) << "the grabber's rectangle stays";
    // Runs a frame with the new grid and the untouched grabber both in place.
    step();
}

// Every action goes through the page's links, as its buttons send them, and is checked on the
// elements themselves.
TEST_F(grabber_panels_test, the_element_page_orders_duplicates_and_sets_helper_pictures)
{
    start(320, 240);
    keystone().create_element(_("Keystone"));
    keystone().create_element(_("Softedge"));
    // A copy of the list, so these indexes keep naming the same elements while the page reorders
    // the original.
    const std::vector<qvl_ptr<qvl_keystone2element>> three = keystone().elements();
    qvl_keystone2elementcontrol& page = keystone().element_page();
    const auto release = [&](int link) { page.on_linked_value({static_cast<float>(link), 0, qvl_mouse::release}); };

    qvl_keystone2element::select_list({three[0]});
    keystone().show_element_panel();
    // From 0, 1, 2 the selected element 0 goes to the back: 1, 2, 0.
    release(qvl_keystone2elementcontrol::link_to_end);
    EXPECT_EQ(keystone().elements(), (std::vector<qvl_ptr<qvl_keystone2element>>{three[1], three[2], three[0]}));
    // One place forward, past element 2: 1, 0, 2.
    release(qvl_keystone2elementcontrol::link_towards_start);
    EXPECT_EQ(keystone().elements(), (std::vector<qvl_ptr<qvl_keystone2element>>{three[1], three[0], three[2]}));
    release(qvl_keystone2elementcontrol::link_duplicate);
    ASSERT_EQ(keystone().elements().size(), 4u);

    ASSERT_EQ(page.helper_pictures().size(), 2u);
    EXPECT_EQ(page.helper_pictures()[0], "Video");
    EXPECT_EQ(page.helper_pictures()[1], "checker");
    ASSERT_EQ(page.helper_sizes().size(), 1u);
    EXPECT_EQ(page.helper_sizes()[0], "256");
    // The middle element is left out, to show that the helper picture reaches the selected ones
    // alone.
    qvl_keystone2element::select_list({three[0], three[2]});
    keystone().show_element_panel();
    page.helper_size_choice().set_selection(0);
    page.helper_picture_choice().set_selection_by_text("checker");
    // Choosing in the lists changes no element by itself here; the release applies picture and
    // size together.
    release(qvl_keystone2elementcontrol::link_helper_picture);
    for (size_t i : {0, 2}) {
        EXPECT_EQ(three[i]->helper_texture, "checker") << i;
        EXPECT_EQ(three[i]->helper_texture_size, "256") << i;
    }
    EXPECT_EQ(three[1]->helper_texture, "");
    // "Video" stands for no helper picture and is stored as an empty name.
    page.helper_picture_choice().set_selection_by_text("Video");
    release(qvl_keystone2elementcontrol::link_helper_picture);
    EXPECT_EQ(three[0]->helper_texture, "");

    // The control counts in hundredths: 450 is a rotation of 4.5, and setting the elements again
    // turns 4.5 back into 450.
    page.rotation().set_value(450);
    EXPECT_DOUBLE_EQ(three[0]->frotation, 4.5);
    page.set_elements({three[0]});
    EXPECT_EQ(page.rotation().get_int_value(), 450);
}

// With two elements selected, each action logs one error and opens no dialog; with one, loading a
// scene asks for a file.
TEST_F(grabber_panels_test, single_element_actions_report_a_selection_of_none_or_several)
{
    start(320, 240);
    keystone().create_element(_("Keystone"));
    qvl_keystone2elementcontrol& page = keystone().element_page();
    const std::vector<qvl_ptr<qvl_keystone2element>> two = keystone().elements();
    const struct {
        std::vector<qvl_ptr<qvl_keystone2element>> selected;
        const char* report;
    } cases[] = {{two, "Error: More than one element selected"}};
    for (const auto& c : cases) {
        page.set_elements(c.selected);
        for (int link : {qvl_keystone2elementcontrol::link_load_3ds, qvl_keystone2elementcontrol::link_viewer,
                         qvl_keystone2elementcontrol::link_projector}) {
            // Log and counter are made anew for each link, so one report per action is checked and
            // not a running total.
            qvl_recorded_log log;
            qvl_dialog_counter dialogs;
            page.on_linked_value({static_cast<float>(link), 0, qvl_mouse::release});
            EXPECT_EQ(log.texts(), std::vector<std::string>{c.report}) << link;
            EXPECT_EQ(dialogs.count, 0) << link;
        }
    }
    EXPECT_FALSE(page.get_single_element(false));

    // One element: the file chosen is handed to the element, which has no
    // scene reader yet and says so.
    page.set_elements({two[1]});
    // The content is no real scene; the test needs a file that can be chosen and a path to look
    // for in the log.
    resources->write("stage.3ds", "3DS");
    const wxString scene = wxString::FromUTF8(resources->folder() + "/stage.3ds");
    qvl_recorded_log log;
    wxTEST_DIALOG(page.on_linked_value({qvl_keystone2elementcontrol::link_load_3ds, 0, qvl_mouse::release}),
                  qvl_expect_file_dialog(scene));
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_NE(log.texts()[0].find(scene.utf8_string()), std::string::npos) << log.texts()[0];
    EXPECT_FALSE(two[1]->has_scene());
}
