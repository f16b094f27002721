// A grabber in the keystone editor: it reads its rectangle of the output of
// the frame before, scripts read what it grabbed, and the operator sets its
// grab size and transfer type in dialogs.
#include "tests/io/qvl_io_test.h"
#include "tests/keystone/qvl_grabber_test.h"

#include "app/qvl_neighbour_services.h"
#include "dialogs/tools/qvl_jsconsole.h"
#include "io/qvl_iokeyboard.h"

#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <memory>
#include <sstream>

using namespace qvl_test_colours;

namespace {

// The helper picture's board: 8 x 8 squares of 32 pixels, white and dark
// blue, the bottom left one red.
qvl_rgba checker_board_at(int x, int y)
{
    // Whole-number division gives the square: point (36, 132) is in column 1, row 4, whose sum 5
    // is odd, so it is white. Row 0 is the bottom one.
    const int column = x / 32;
    const int row = y / 32;
    // Tested first, because the even sum would otherwise make this corner dark blue.
    if (column == 0 && row == 0)
        return {220, 30, 30, 255};
    return (column + row) % 2 ? qvl_rgba{255, 255, 255, 255} : qvl_rgba{20, 40, 120, 255};
}

// Finds the console among the open top-level windows, shown or hidden, and returns null if there
// is none.
qvl_jsconsole* grabber_console()
{
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* console = dynamic_cast<qvl_jsconsole*>(window))
            return console;
    }
    return nullptr;
}

// The script console's text.
std::string grabber_console_text()
{
    // Looks at the console's direct children and takes the first text field. No console and an
    // empty one both give an empty string.
    if (qvl_jsconsole* console = grabber_console()) {
        for (wxWindow* child : console->GetChildren()) {
            if (auto* field = dynamic_cast<wxTextCtrl*>(child))
                return field->GetValue().utf8_string();
        }
    }
    return "";
}

// Clears and closes the console, as the user does.
void close_grabber_console()
{
    if (qvl_jsconsole* console = grabber_console()) {
        // The click is sent to the console with the clear button's id, which is how its handler
        // recognises it. Hiding does not destroy the window, so its text has to be cleared or a
        // later reading would still find it.
        wxCommandEvent click(wxEVT_BUTTON, qvl_jsconsole::clear_button_id);
        console->ProcessWindowEvent(click);
        console->Hide();
    }
}

// Adds nothing to the base; it gives these tests their own suite name.
class grabber_test : public qvl_grabber_test {};

} // namespace

TEST_F(grabber_test, a_grabber_reads_the_board_at_its_pixel_centres_one_frame_late_and_a_script_reads_it_too)
{
    show_board();
    qvl_keystone2grabber_dmx& grabber = create_dmx_grabber();
    grabber.set_element_name("board");
    // The numbers are left, bottom, right and top as parts of the output. On the board's 256
    // pixels they are 32, 128, 96 and 160, so 8 x 4 samples lie 8 pixels apart.
    place(grabber, 0.125, 0.5, 0.375, 0.625);
    grabber.set_grab_size(8, 4);
    step();
    std::vector<uint8_t> expected;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 8; ++c) {
            // The first sample's centre is half a step, 4 pixels, inside the corner (32, 128).
            // Each row crosses two squares, four samples of white and four of dark blue.
            const qvl_rgba pixel = checker_board_at(32 + 4 + 8 * c, 128 + 4 + 8 * r);
            expected.insert(expected.end(), pixel.begin(), pixel.end());
        }
    }
    const std::vector<uint8_t> board = grabbed(grabber);
    ASSERT_EQ(board.size(), expected.size());
    // One step of tolerance per byte leaves room for rounding when colours are drawn and read
    // back.
    for (size_t i = 0; i < board.size(); ++i)
        ASSERT_NEAR(board[i], expected[i], 1) << "byte " << i;

    // The surface shows the track from now on; the grab still shows the
    // frame before, the board, and then the track.
    keystone().elements().at(0)->helper_texture.clear();
    show_colour(orange);
    // This frame draws the track, but the grab was taken from the output before it, so it must
    // equal the board byte for byte. The next step grabs the track.
    step();
    EXPECT_EQ(grabbed(grabber), board) << "the output of the frame before";
    step();
    const std::vector<uint8_t> track = grabbed(grabber);
    // Four bytes per pixel, so i % 4 picks the matching colour channel.
    for (size_t i = 0; i < track.size(); ++i)
        ASSERT_NEAR(track[i], orange[i % 4], 1) << "byte " << i;

    register_tool_dialogs();
    // Removes text an earlier test may have left, since the whole console text is compared below.
    close_grabber_console();
    qvl_iokeyboard keyboard;
    qvl_iomapline line = qvl_line(1, 7, "/qvl/nothing");
    line.script = "var g = qvl.grabber('board');\n"
                  "print_console(g.getGrabSizeX() + ' ' + g.getGrabSizeY() + ' ' + g.getData().join(','));";
    // Taking over the mapping runs the script's top level, so its output is in the console without
    // a key being pressed.
    keyboard.replace_mapping(qvl_lines({line}));
    std::ostringstream text;
    text << "8 4 ";
    // Builds what join(',') gives for the same bytes: no comma before the first, and numbers
    // rather than characters.
    for (size_t i = 0; i < track.size(); ++i)
        text << (i ? "," : "") << int(track[i]);
    EXPECT_EQ(grabber_console_text(), text.str() + "\n");
    close_grabber_console();
}

// The limits offered are the size passed to start(), 1024 x 768, not the grabber's present 200 x
// 200.
TEST_F(grabber_test, the_grab_size_dialog_offers_the_render_size_and_a_zero_side_switches_grabbing_off)
{
    start(1024, 768);
    // Within what the Art-Net universes from universe 1 on carry.
    qvl_keystone2grabber_dmx& grabber = create_artnet_grabber(200, 200);
    wxString title;
    int values[2] = {};
    int largest[2] = {};
    wxTEST_DIALOG(grabber.define_grab_size(), qvl_expect_grab_size([&](qvl_dialog_grabber& dialog) {
                      title = dialog.GetTitle();
                      values[0] = dialog.width_control->GetValue();
                      values[1] = dialog.height_control->GetValue();
                      largest[0] = dialog.width_control->GetMax();
                      largest[1] = dialog.height_control->GetMax();
                      EXPECT_EQ(dialog.width_control->GetMin(), 0);
                      EXPECT_EQ(dialog.height_control->GetMin(), 0);
                      // Just the height is set to 0; the width still says 200 when OK is pressed,
                      // yet both sides are expected to be stored as 0.
                      dialog.height_control->SetValue(0);
                      return wxID_OK;
                  }));
    EXPECT_EQ(title, "Dialog Grabsize");
    EXPECT_EQ(values[0], 200);
    EXPECT_EQ(values[1], 200);
    EXPECT_EQ(largest[0], 1024);
    EXPECT_EQ(largest[1], 768);
    // Starting from -1 shows that the zeros come from the grabber.
    int32_t width = -1;
    int32_t height = -1;
    grabber.get_grab_size(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    step();
    EXPECT_TRUE(grabber.frame_pixels().empty()) << "nothing grabbed";
}

TEST_F(grabber_test, create_element_makes_a_dmx_grabber_whose_transfer_type_the_operator_chooses)
{
    start(320, 240);
    // The index is a position in the list of kinds; the text is checked so that a reordered list
    // is noticed.
    keystone().kind_list().set_selection(2);
    EXPECT_EQ(keystone().kind_list().get_selection_text(), "DMX Grabber");
    qvl_keystone2grabber_dmx& dmx = create_dmx_grabber();
    EXPECT_EQ(dmx.send_type, qvl_keystone2grabber_dmx::send_dmx);
    EXPECT_EQ(dmx.start_value, 0);
    EXPECT_FLOAT_EQ(dmx.trans_x, 0.4f);
    EXPECT_FLOAT_EQ(dmx.trans_y, 0.4f);
    EXPECT_EQ(dmx.get_element_name(), "DMX Grabber");
    EXPECT_EQ(dmx.pivot_count(), 4u);

    // The transfer type also decides the start value: 0 for DMX, 1 for Art-Net.
    qvl_keystone2grabber_dmx& artnet = create_artnet_grabber(10, 10);
    EXPECT_EQ(artnet.send_type, qvl_keystone2grabber_dmx::send_artnet);
    EXPECT_EQ(artnet.start_value, 1);
    int32_t width = 0;
    int32_t height = 0;
    artnet.get_grab_size(width, height);
    EXPECT_EQ(width, 10);
    EXPECT_EQ(height, 10);

    // Cancelling the question does not cancel the element: it is created all the same, as a DMX
    // grabber of one pixel.
    wxTEST_DIALOG(keystone().create_element(_("DMX Grabber")),
                  qvl_expect_transfer_type(qvl_expect_transfer_type::cancel));
    // New elements are added at the end, so the last one is the element just made.
    auto& cancelled = dynamic_cast<qvl_keystone2grabber_dmx&>(*keystone().elements().back());
    EXPECT_EQ(cancelled.send_type, qvl_keystone2grabber_dmx::send_dmx);
    cancelled.get_grab_size(width, height);
    EXPECT_EQ(width * height, 1) << "one pixel";
    // The surface from start() and the three grabbers.
    EXPECT_EQ(keystone().elements().size(), 4u);
}
