// The whole program on one machine of a network-namespace pair: a show-file
// list naming a keystone file with a network grabber over the whole output
// loads the grabber, whose stream FFmpeg decodes on the other machine.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_showfile.h"
#include "keystone/qvl_keystone2.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>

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

} // namespace

TEST(network_grabber_program, a_loaded_network_grabber_streams_the_output_own_display)
{
    if (!qvl_netns_pair::unavailable().empty())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    qvl_netns_pair machines;
    ASSERT_TRUE(machines.ready());
    qvl_netns_visit visit(machines, qvl_netns_pair::lower);
    ASSERT_TRUE(visit.entered());
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    resources.write("show/streamed.qvlkeystone2", streamed_layout);
    qvl_showfile list;
    list.paths[qvl_showfile::keystonefile] = wxString::FromUTF8(resources.folder() + "/show/streamed.qvlkeystone2");
    resources.write("show/show.qvlshowfile", list.text());
    const wxString list_path = wxString::FromUTF8(resources.folder() + "/show/show.qvlshowfile");
    const std::string decoded = resources.folder() + "/decoded.rgb";
    ASSERT_EQ(qvl_run_app([&] {
                  qvl_run_events(300);
                  the_main_frame()->load_showfile(list_path);
                  qvl_solid_media media(64, 64, {200, 100, 40, 255});
                  qvl_clip* clip = new qvl_clip;
                  clip->set_media(&media);
                  const qvl_ptr<qvl_layer> layer =
                      qvl_trackmanager::instance()->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
                  ASSERT_TRUE(layer);
                  layer->select_scale_mode(qvl_layer::scale_fill);
                  qvl_keystone2* keystone = qvl_keystone2::of_editor();
                  ASSERT_NE(keystone, nullptr);
                  ASSERT_EQ(keystone->elements().size(), 2u);
                  qvl_keystone2element& grabber = *keystone->elements().back();
                  ASSERT_TRUE(qvl_run_events_until([&] { return grabber.get_label().StartsWith("rtsp://"); }));
                  EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_1", grabber.get_label());
                  ASSERT_TRUE(qvl_run_frames(5));
                  EXPECT_EQ(0, qvl_run_command(machines.run_on(
                                   qvl_netns_pair::higher,
                                   {"timeout", "60", "ffmpeg", "-v", "error", "-y", "-rtsp_transport", "udp_multicast",
                                    "-i", grabber.get_label().utf8_string(), "-frames:v", "1", "-f", "rawvideo",
                                    "-pix_fmt", "rgb24", decoded})));
                  const std::string picture = qvl_read_file(decoded);
                  ASSERT_EQ(picture.size(), 320u * 240 * 3);
                  const size_t centre = (120 * 320 + 160) * 3;
                  const uint8_t orange[] = {200, 100, 40};
                  for (size_t c = 0; c < 3; ++c)
                      EXPECT_NEAR(static_cast<uint8_t>(picture[centre + c]), orange[c], 16) << c;
                  qvl_trackmanager::instance()->delete_layer(layer);
                  qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
                  qvl_run_events(100);
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
