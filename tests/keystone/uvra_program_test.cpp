// The whole program: a show-file list naming a keystone file with a UVRA
// grabber loads it, and the grabber sends the frames of the running program
// to the pixel server that the settings name.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_showfile.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_pixel_server.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A 16 x 8 grab over the lower left quarter of the output.
const char* const uvra_layout = "<QuorvelleKeystone2File Version=\"2008\">"
                                "<Keystone2Grabber_UVRA grabsize_x=\"16\" grabsize_y=\"8\">"
                                "<Keystone2Element iprecision=\"3\" inumpivots=\"2\" type=\"8\">"
                                "<Pivot transX=\"0.25\" transY=\"0.25\"/>"
                                "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.25\" transY=\"0.25\"/></Keystone2Pivot>"
                                "<Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.25\" transY=\"-0.25\"/></Keystone2Pivot>"
                                "<Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.25\" transY=\"0.25\"/></Keystone2Pivot>"
                                "<Keystone2Pivot u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.25\" transY=\"-0.25\"/></Keystone2Pivot>"
                                "</Keystone2Element></Keystone2Grabber_UVRA></QuorvelleKeystone2File>";
// 4 + 16 * 8 * 4 = 516 bytes: four bytes ahead of the pixels, then four bytes for each pixel. The
// 16 and 8 have to agree with grabsize_x and grabsize_y in the layout above.
const size_t uvra_frame_bytes = 4 + 16 * 8 * 4;
const int uvra_frames = 20;

} // namespace

// The outside of the program is set up first: the server listens, then the settings get its port,
// then the show-file list gets the path of the keystone file. The program runs after that, and the
// server's counters are read once it has ended.
TEST(uvra_program, a_loaded_keystone_file_sends_the_programs_frames_to_the_pixel_server_own_display)
{
    qvl_pixel_server server({0x00, 0x01, 0x00, 0x10, 0x00, 0x08});
    ASSERT_TRUE(server.listening());
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    // The port is known once the server listens, so this text is put together at run time.
    resources.write_settings("config.xml", "<QuorvelleConfiguration20><Configuration0><windows>"
                                           "<out posX=\"1250\" posY=\"700\"/></windows><io><uvra "
                                           "server_host=\"127.0.0.1\" server_port=\"" +
                                               std::to_string(server.port()) +
                                               "\"/></io></Configuration0></QuorvelleConfiguration20>");
    resources.write("show/uvra.qvlkeystone2", uvra_layout);
    qvl_showfile list;
    // The path goes into the list before text() is called, as text() supplies what is written to
    // the file.
    list.paths[qvl_showfile::keystonefile] = wxString::FromUTF8(resources.folder() + "/show/uvra.qvlkeystone2");
    resources.write("show/show.qvlshowfile", list.text());
    const wxString list_path = wxString::FromUTF8(resources.folder() + "/show/show.qvlshowfile");
    ASSERT_EQ(qvl_run_app([list_path] {
                  qvl_run_events(300);
                  the_main_frame()->load_showfile(list_path);
                  EXPECT_TRUE(qvl_run_frames(uvra_frames));
                  // Shutting down asks a question in a modal box. The hook answers yes, so the run
                  // ends without a user, and it reports a failure if no such box appears.
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
    EXPECT_EQ(server.connections(), 1);
    // Half the frames are enough, 516 * 10 = 5160 bytes, so the test doesn't depend on each frame
    // being sent.
    EXPECT_GE(server.received_count(), uvra_frame_bytes * (uvra_frames / 2));
    // A frame cut short would leave a remainder here, even when the total is high enough.
    EXPECT_EQ(server.received_count() % uvra_frame_bytes, 0u);
}
