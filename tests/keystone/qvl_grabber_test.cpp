/*
 * Makes grabbers by answering the creation dialogs, lays them over a part of the output and reads
 * back what they grab. Call show_board before the create functions, because it builds the editor
 * whose element list they append to. Each step moves the program's two clocks on and then runs a
 * frame, so timing never depends on real time. The clocks are global, so SetUp keeps the old value
 * and TearDown puts it back.
 */
#include "tests/keystone/qvl_grabber_test.h"

#include "core/qvl_globals.h"
#include "core/qvl_settings.h"

#include <string>

void qvl_grabber_test::show_board()
{
    start(256, 256);
    // Taken after start, which creates the editor that holds this element.
    qvl_keystone2element& surface = *keystone().elements().at(0);
    surface.helper_texture = "checker";
    surface.helper_texture_size = "256";
    // The picture is decoded while frames go by, so one frame might still lack the board.
    frame_with_pictures();
}

void qvl_grabber_test::SetUp()
{
    qvl_keystone_test::SetUp();
    clock_before = global_clock;
    // Every report of the test shows: the counts of earlier tests start again.
    qvl_use<qvl_settings> settings;
    settings->set_int("/stability/", "allerrcount", 0);
    settings->set_string("/stability/", "lasterror", "noerror");
}

void qvl_grabber_test::TearDown()
{
    // Clears the selection while the fixture's objects still exist; the base class takes them down
    // next.
    qvl_keystone2element::deselect_all();
    qvl_keystone_test::TearDown();
    global_clock = clock_before;
    global_clock_real = static_cast<double>(clock_before);
}

qvl_keystone2grabber_dmx& qvl_grabber_test::create_dmx_grabber()
{
    // The new element is appended to the list, so back() finds it.
    wxTEST_DIALOG(keystone().create_element(_("DMX Grabber")), qvl_expect_transfer_type(0));
    auto* grabber = dynamic_cast<qvl_keystone2grabber_dmx*>(keystone().elements().back().get());
    EXPECT_NE(grabber, nullptr);
    return *grabber;
}

qvl_keystone2grabber_dmx& qvl_grabber_test::create_artnet_grabber(int width, int height)
{
    // The dialogs are answered in the order given: first the transfer type, then the size.
    wxTEST_DIALOG(keystone().create_element(_("DMX Grabber")), qvl_expect_transfer_type(1),
                  qvl_expect_grab_size([=](qvl_dialog_grabber& dialog) {
                      dialog.width_control->SetValue(width);
                      dialog.height_control->SetValue(height);
                      return wxID_OK;
                  }));
    auto* grabber = dynamic_cast<qvl_keystone2grabber_dmx*>(keystone().elements().back().get());
    EXPECT_NE(grabber, nullptr);
    return *grabber;
}

void qvl_grabber_test::place(qvl_keystone2grabber& grabber, double x0, double y0, double x1, double y1)
{
    // The handles are offsets from the middle. For x 0.2 to 0.6 and y 0.1 to 0.5 the position is
    // (0.4, 0.3), pivot 1 gets (-0.2, 0.2) and pivot 2 gets (0.2, -0.2); the other corners are
    // left as they are.
    grabber.set_position((x0 + x1) / 2, (y0 + y1) / 2);
    const float half_width = static_cast<float>((x1 - x0) / 2);
    const float half_height = static_cast<float>((y1 - y0) / 2);
    grabber.pivot(1)->trans_x = -half_width;
    grabber.pivot(1)->trans_y = half_height;
    grabber.pivot(2)->trans_x = half_width;
    grabber.pivot(2)->trans_y = -half_height;
}

void qvl_grabber_test::undamped(qvl_keystone2grabber_dmx& grabber)
{
    // Both directions are set, or a rising or a falling colour would still lag behind the grab.
    grabber.colour_matrix().damp_up().set_value(qvl_colormatrix_control::fastest_damping);
    grabber.colour_matrix().damp_down().set_value(qvl_colormatrix_control::fastest_damping);
}

std::vector<qvl_rgba> qvl_grabber_test::step()
{
    // Moves before the frame, so that the widgets' update sees 40 ms gone by.
    global_clock += frame_period;
    global_clock_real = static_cast<double>(global_clock);
    return frame_with_update();
}

std::vector<uint8_t> qvl_grabber_test::grabbed(qvl_keystone2grabber& grabber)
{
    int32_t width = 0;
    int32_t height = 0;
    grabber.get_grab_size(width, height);
    // Four bytes a pixel: a grab of 16 x 8 needs 512 bytes.
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    grabber.read_pixels(bytes.data());
    return bytes;
}

std::string qvl_grabber_test::grabber_layout(const std::vector<file_grabber>& grabbers)
{
    const auto pivot = [](const char* u, const char* v, const char* x, const char* y) {
        return std::string("<Keystone2Pivot u_coord=\"") + u + "\" v_coord=\"" + v + "\"><Pivot transX=\"" + x +
               "\" transY=\"" + y + "\"/></Keystone2Pivot>";
    };
    // v runs fastest, so the corners at index 1 and 2 are the two that place() moves. Around the
    // position (0.5, 0.5) they span 0.3 to 0.7.
    const std::string corners = pivot("0", "0", "-0.2", "-0.2") + pivot("0", "1", "-0.2", "0.2") +
                                pivot("1", "0", "0.2", "-0.2") + pivot("1", "1", "0.2", "0.2");
    std::string text = "<QuorvelleKeystone2File Version=\"2008\">";
    for (const file_grabber& g : grabbers) {
        const std::string width = std::to_string(g.width);
        const std::string height = std::to_string(g.height);
        // The size is written twice, for the grabber and for its fixture's matrix, so one layout
        // serves both send types. The name goes in unescaped and must hold no XML special
        // characters.
        text += "<Keystone2Grabber_DMX dmx_sendtype=\"" + std::to_string(g.send_type) + "\" dmx_start_value=\"" +
                std::to_string(g.start) + "\" size_x=\"" + width + "\" size_y=\"" + height + "\">" +
                "<QVL_DMX_Fixture Matrix_XSiyze=\"" + width + "\" Matrix_YSiyze=\"" + height + "\"/>" +
                "<Keystone2Element inumpivots=\"2\" type=\"9\" element_name=\"" + g.name +
                "\"><Pivot transX=\"0.5\" transY=\"0.5\"/>" + corners + "</Keystone2Element></Keystone2Grabber_DMX>";
    }
    return text + "</QuorvelleKeystone2File>";
}
