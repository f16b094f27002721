// The whole program on one machine of a network-namespace pair: a show-file
// list naming a keystone file with a network grabber over the whole output
// loads the grabber, whose stream FFmpeg decodes on the other machine; the
// real pointer pressed in a grabber's region takes the grabber alone.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_showfile.h"
#include "keystone/qvl_keystone2.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <string>

namespace {

// A surface over the whole output, and a network grabber of 320 x 240
// pixels over it, as the settings dialog places it.
const char* const streamed_layout =
    "<QuorvelleKeystone2File Version=\"2008\">"
    "<Keystone2Element iprecision=\"16\" inumpivots=\"2\" type=\"0\">"
    "<Pivot transX=\"0.5\" transY=\"0.5\"/>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.5\" transY=\"0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.5\" transY=\"0.5\"/></Keystone2Pivot>"
    "</Keystone2Element>"
    "<Keystone2Grabber_IPSink grabsize_x=\"320\" grabsize_y=\"240\">"
    "<Keystone2Element iprecision=\"3\" inumpivots=\"2\" type=\"10\" element_name=\"Net Grabber\">"
    "<Pivot transX=\"0.5\" transY=\"0.5\"/>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.5\" transY=\"0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.5\" transY=\"0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "</Keystone2Element></Keystone2Grabber_IPSink></QuorvelleKeystone2File>";

// The streamed layout with a network grabber without a grab size whose
// region, from 0.05 to 0.65 of the output each way, holds the surface's
// handle.
std::string overlapping_layout()
{
    // The surface is taken from streamed_layout as everything before its grabber tag, so in that
    // text the surface has to stay ahead of the grabber. If the tag were renamed there, find would
    // return npos and substr would keep the whole layout.
    const std::string layout = streamed_layout;
    // The last two arguments are offsets from the element's own pivot, not positions in the
    // output.
    const auto pivot = [](const char* u, const char* v, const char* x, const char* y) {
        return std::string("<Keystone2Pivot u_coord=\"") + u + "\" v_coord=\"" + v + "\"><Pivot transX=\"" + x +
               "\" transY=\"" + y + "\"/></Keystone2Pivot>";
    };
    // The element's pivot at 0.35 with offsets of 0.3 gives the region's edges: 0.35 - 0.3 = 0.05
    // and 0.35 + 0.3 = 0.65. As in the other layout's grabber, v runs against y: v 0 has the
    // positive offset.
    return layout.substr(0, layout.find("<Keystone2Grabber_IPSink")) +
           "<Keystone2Grabber_IPSink grabsize_x=\"0\" grabsize_y=\"0\"><Keystone2Element inumpivots=\"2\" "
           "type=\"10\"><Pivot transX=\"0.35\" transY=\"0.35\"/>" +
           pivot("0", "0", "-0.3", "0.3") + pivot("0", "1", "-0.3", "-0.3") + pivot("1", "0", "0.3", "0.3") +
           pivot("1", "1", "0.3", "-0.3") + "</Keystone2Element></Keystone2Grabber_IPSink></QuorvelleKeystone2File>";
}

// Where on an element's handle (fractions of its width and height) a press
// takes the element, not its delete cross.
const float clear_of_cross = 0.8f;

// The title of the keystone editor's side page.
wxString side_page_title(qvl_keystone2& keystone)
{
    return keystone.notebook().page_at(qvl_keystone2::page_side).title;
}

// The shipped mixing resources and the output window beside the main
// window.
class network_grabber_program : public testing::Test {
protected:
    void SetUp() override
    {
        resources.copy_shipped_mixing();
        resources.write_settings("config.xml", qvl_output_beside_main_config);
    }

    qvl_temp_resources resources;
};

} // namespace

TEST_F(network_grabber_program, a_loaded_network_grabber_streams_the_output_own_display)
{
    // The reason comes back as text, empty when the pair can be used, so a machine without it
    // reports a skipped test, not a failed one.
    if (!qvl_netns_pair::unavailable().empty())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    // Declared outside the lambda so that it lasts for the whole run of the program; the lambda
    // also uses it to reach the other machine.
    const qvl_on_lower_machine lower;
    ASSERT_TRUE(lower.entered());
    resources.write("show/streamed.qvlkeystone2", streamed_layout);
    qvl_showfile list;
    // The list names the layout by its full path in the resources folder, so finding it does not
    // depend on the working directory.
    list.paths[qvl_showfile::keystonefile] = wxString::FromUTF8(resources.folder() + "/show/streamed.qvlkeystone2");
    resources.write("show/show.qvlshowfile", list.text());
    const wxString list_path = wxString::FromUTF8(resources.folder() + "/show/show.qvlshowfile");
    const std::string decoded = resources.folder() + "/decoded.rgb";
    // A failed ASSERT inside the lambda leaves only the lambda, skipping the deletions and the
    // shut-down at its end; it does not leave the test body.
    ASSERT_EQ(qvl_run_app([&] {
                  qvl_run_events(300);
                  the_main_frame()->load_showfile(list_path);
                  // The media lives on the lambda's stack and the clip is given its address, so
                  // the layer and the clip have to go before the lambda ends.
                  qvl_solid_media media(64, 64, {200, 100, 40, 255});
                  qvl_clip* clip = new qvl_clip;
                  clip->set_media(&media);
                  const qvl_ptr<qvl_layer> layer =
                      qvl_trackmanager::instance()->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
                  ASSERT_TRUE(layer);
                  layer->select_scale_mode(qvl_layer::scale_fill);
                  qvl_keystone2* keystone = qvl_keystone2::of_editor();
                  ASSERT_NE(keystone, nullptr);
                  // Fatal, since back() below takes the last element for the grabber, which holds
                  // only with both elements loaded in the order of the file.
                  ASSERT_EQ(keystone->elements().size(), 2u);
                  qvl_keystone2element& grabber = *keystone->elements().back();
                  // The label is polled until it holds a stream address, because the command below
                  // takes its input from it.
                  ASSERT_TRUE(qvl_run_events_until([&] { return grabber.get_label().StartsWith("rtsp://"); }));
                  EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_1", grabber.get_label());
                  ASSERT_TRUE(qvl_run_frames(5));
                  // Run on the other machine, so the picture has to cross the network. One frame
                  // ends the command, and timeout makes it exit with a nonzero code if no frame
                  // arrives within 60 seconds. Raw rgb24 output has no header, so a pixel's offset
                  // can be computed directly.
                  EXPECT_EQ(0, qvl_run_command(lower.machines().run_on(
                                   qvl_netns_pair::higher,
                                   {"timeout", "60", "ffmpeg", "-v", "error", "-y", "-rtsp_transport", "udp_multicast",
                                    "-i", grabber.get_label().utf8_string(), "-frames:v", "1", "-f", "rawvideo",
                                    "-pix_fmt", "rgb24", decoded})));
                  const std::string picture = qvl_read_file(decoded);
                  // 230,400 bytes, exactly one frame of the grab size; fatal because the centre is
                  // read by index below.
                  ASSERT_EQ(picture.size(), 320u * 240 * 3);
                  // Row 120, column 160: (38,400 + 160) * 3 is byte 115,680.
                  const size_t centre = (120 * 320 + 160) * 3;
                  const uint8_t orange[] = {200, 100, 40};
                  // The cast matters where char is signed: 200 would read as -56. The tolerance of
                  // 16 accepts 184 to 216 for red and leaves room for changes made by encoding and
                  // colour conversion.
                  for (size_t c = 0; c < 3; ++c)
                      EXPECT_NEAR(static_cast<uint8_t>(picture[centre + c]), orange[c], 16) << c;
                  qvl_trackmanager::instance()->delete_layer(layer);
                  // The deletion is only queued here, so events are run next, while the media the
                  // clip points to still exists.
                  qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
                  qvl_run_events(100);
                  // Shutting down asks in a modal message box; the expectation answers Yes, and
                  // fails the test if no such box appears.
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

TEST_F(network_grabber_program, pointer_a_press_in_a_grabbers_region_takes_it_alone_and_leaves_handles_in_reach)
{
    if (!qvl_netns_pair::unavailable().empty())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    const qvl_on_lower_machine lower;
    ASSERT_TRUE(lower.entered());
    resources.write("show/overlapping.qvlkeystone2", overlapping_layout());
    const wxString layout = wxString::FromUTF8(resources.folder() + "/show/overlapping.qvlkeystone2");
    ASSERT_EQ(qvl_run_app([&] {
                  qvl_editor& editor = *qvl_editor::instance();
                  // The keystone tab is looked up by kind, so the test does not depend on the
                  // tabs' order, and it is shown because the clicks below need its elements on the
                  // screen.
                  for (int i = 0; i < editor.tab_count(); ++i) {
                      if (editor.tab_kind(i) == qvl_editor::tab_keystone)
                          editor.show_tab(i);
                  }
                  qvl_keystone2& keystone = editor.keystone();
                  ASSERT_TRUE(editor.load_keystone_file(layout));
                  ASSERT_EQ(keystone.elements().size(), 2u);
                  const qvl_ptr<qvl_keystone2element> surface = keystone.elements().front();
                  const qvl_ptr<qvl_keystone2element> grabber = keystone.elements().back();
                  ASSERT_TRUE(qvl_run_frames(3));
                  // The handles lie at (0.5, 0.5) and (0.35, 0.35) of the
                  // output, their delete crosses in their lower left
                  // quarters; (0.15, 0.15) is in the grabber's region, away
                  // from its handle.
                  const wxPoint on_surface = qvl_screen_point_of(*surface, clear_of_cross, clear_of_cross);
                  const wxPoint on_grabber = qvl_screen_point_of(*grabber, clear_of_cross, clear_of_cross);
                  // Worked out from the two handles, so neither the output's size on screen nor
                  // the direction of y is needed. In output units the handles are 0.15 apart; 4/3
                  // of that is 0.2, and 0.35 - 0.2 = 0.15. The multiplication has to come before
                  // the division: with whole pixels, 4 / 3 alone would be 1.
                  const wxPoint in_region = on_grabber - (on_surface - on_grabber) * 4 / 3;

                  // The surface starts out selected so that "alone" means something: a press that
                  // merely added the grabber would leave two elements in the list.
                  qvl_keystone2element::select_list({surface});
                  wxUIActionSimulator keys;
                  keys.KeyDown(WXK_SHIFT);
                  // The simulated key takes effect through the window system, so the click waits
                  // until Shift reads as down.
                  EXPECT_TRUE(qvl_run_events_until([] { return wxGetKeyState(WXK_SHIFT); }));
                  // Builds the condition for a click: the selection must be exactly this one
                  // element. The inner lambda copies the pointer, so it does not depend on the
                  // reference passed in.
                  const auto selected = [](const qvl_ptr<qvl_keystone2element>& element) {
                      return [element] {
                          return qvl_keystone2element::get_selected() ==
                                 std::vector<qvl_ptr<qvl_keystone2element>>{element};
                      };
                  };
                  qvl_pointer_click_until(in_region, selected(grabber));
                  // Released before the second click, which is to be a plain one.
                  keys.KeyUp(WXK_SHIFT);
                  EXPECT_EQ(qvl_keystone2element::get_selected(), std::vector<qvl_ptr<qvl_keystone2element>>{grabber})
                      << "alone, though Shift was held";
                  // The side page follows the selection, so its title is a second witness: Network
                  // for the grabber, Element for the surface.
                  EXPECT_EQ(side_page_title(keystone), "Network");

                  // This point lies in the grabber's region too, as 0.5 is between 0.05 and 0.65,
                  // so the surface's handle has to win over the region.
                  qvl_pointer_click_until(on_surface, selected(surface));
                  EXPECT_EQ(qvl_keystone2element::get_selected(), std::vector<qvl_ptr<qvl_keystone2element>>{surface})
                      << "a handle inside the region stays the handle's";
                  EXPECT_EQ(side_page_title(keystone), "Element");
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
