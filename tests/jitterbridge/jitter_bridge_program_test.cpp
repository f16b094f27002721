// The whole road of the jitter bridge under a private X server: the
// patching environment's plug-in (in the live peer) writes frames into
// channel 1, the running program's "Jitter 2" takes them onto a layer, and
// the output window shows each one whole.
#include "tests/jitterbridge/qvl_jitterbridge_test.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_globals.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_trackmanager.h"
#include "platform/qvl_jitterbridge_layout.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_live_peer_process.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "widgets/qvl_widgetregistry.h"

#include <sys/wait.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int road_width = 320;
constexpr int road_height = 240;
constexpr int road_channel = 1;
// The shown picture: a frame of one grey; -1 when its rows differ (two
// frames mixed).
constexpr int mixed_rows = -1;
// A frame on screen is looked for in this many frames of the program.
constexpr int frames_to_show = 4;

// The program draws twice as often as the plug-in's free-running rate,
// so a frame shows at least once on a loaded machine too.
const char* const road_config = "<QuorvelleConfiguration20><Configuration0>"
                                "<windows><out posX=\"1250\" posY=\"700\"/></windows>"
                                "<performance framerate=\"50\"/>"
                                "<media><jitter_bridges open=\"2\"/><live open=\"0\"/></media>"
                                "</Configuration0></QuorvelleConfiguration20>";

void write_road_resources(qvl_temp_resources& resources)
{
    for (const char* file : {"layer-wipe-track/layermodes.txt", "layer-wipe-track/wipemodes.txt",
                             "effects/0-No-Effect.fxpack", "effects/sys_jitter.fxpack"})
        resources.write(file, shipped_resource(file));
    resources.write_settings("config.xml", road_config);
}

// In the program: "Jitter 2" on the first layer, filling the output.
qvl_ptr<qvl_layer> show_jitter_2()
{
    qvl_cached_media* medium = nullptr;
    for (const wxString& name : the_media_manager->all_media)
        if (name.EndsWith("Jitter 2"))
            medium = the_media_manager->media[name].get();
    if (!medium || !qvl_trackmanager::instance())
        return qvl_ptr<qvl_layer>();
    qvl_clip* clip = new qvl_clip;
    clip->set_media(medium);
    qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
    if (layer)
        layer->select_scale_mode(qvl_layer::scale_fill);
    return layer;
}

void take_away(const qvl_ptr<qvl_layer>& layer)
{
    const qvl_ptr<qvl_clip> clip = layer->get_clip();
    qvl_trackmanager::instance()->delete_layer(layer);
    qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
    qvl_run_events(100);
}

// The grey the output window shows down its middle column, or mixed_rows.
int shown_grey()
{
    wxGLCanvas* output = the_app()->output_frame()->canvas();
    const qvl_window_image image(output, output->GetClientSize().x / 2);
    if (image.empty())
        return mixed_rows;
    const auto first = image.at(0, image.height() / 10);
    for (int y = image.height() / 10; y < image.height() * 9 / 10; ++y) {
        const auto pixel = image.at(0, y);
        if (pixel != first || pixel[1] != pixel[0] || pixel[2] != pixel[0])
            return mixed_rows;
    }
    return first[0];
}

// Frame n of the stepping test: a grey that no other frame has.
int step_grey(int n)
{
    return 30 + 2 * n;
}

// In the program: frame n written, then drawn; whether the output shows it
// (reported when not).
bool step_shows(qvl_live_peer_process& peer, int n)
{
    const int grey = step_grey(n);
    EXPECT_EQ(peer.step(road_width, road_height, 0, grey, grey, grey), "0") << "frame " << n;
    int shown = mixed_rows;
    for (int frame = 0; frame < frames_to_show && shown != grey; ++frame) {
        qvl_run_frames(1);
        shown = shown_grey();
    }
    EXPECT_EQ(shown, grey) << "frame " << n;
    return shown == grey;
}

void shut_down()
{
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

// In the program: 100 frames, each written and then drawn.
void step_100_frames(qvl_live_peer_process& peer)
{
    const qvl_ptr<qvl_layer> layer = show_jitter_2();
    ASSERT_TRUE(layer) << "\"Jitter 2\" is open";
    int shown = 0;
    for (int n = 1; n <= 100; ++n)
        shown += step_shows(peer, n) ? 1 : 0;
    EXPECT_EQ(shown, 100);
    take_away(layer);
    shut_down();
}

// The frames the plug-in has written whole into the road's channel since
// its sequence number stood at start (an odd number: one being written).
int completed_frames(int64_t start)
{
    const size_t sequence = qvl_jitterbridge_layout::first_sequence + sizeof(uint64_t) * road_channel;
    return static_cast<int>((qvl_jitterbridge_test::table_value(sequence) - start) / 2);
}

// In the program: the plug-in free-running at 15 frames a second for 4 s.
// However fast the machine draws, each frame that was whole before the
// program's next frames shows within them, unless a newer one took its
// place; no picture mixes two frames, and they come in the order sent.
void watch_free_running_plugin()
{
    const qvl_ptr<qvl_layer> layer = show_jitter_2();
    ASSERT_TRUE(layer) << "\"Jitter 2\" is open";
    constexpr int rate = 15;
    constexpr int seconds = 4;
    const int64_t start = qvl_jitterbridge_test::table_value(qvl_jitterbridge_layout::first_sequence +
                                                             sizeof(uint64_t) * road_channel);
    const pid_t plugin = qvl_start_in_child([] {
        EXPECT_EQ(qvl_live_peer_process::run({"jitter-run", std::to_string(road_channel),
                                              std::to_string(road_width), std::to_string(road_height),
                                              std::to_string(rate), std::to_string(seconds),
                                              std::to_string(road_width * 4 + 64)}),
                  0);
    });
    int status = 0;
    int last = 0;
    int late = 0;
    bool running = true;
    while (running) {
        running = waitpid(plugin, &status, WNOHANG) == 0;
        const int whole = completed_frames(start);
        int shown = mixed_rows;
        for (int frame = 0; frame < frames_to_show && shown < whole; ++frame) {
            qvl_run_frames(1);
            shown = shown_grey();
        }
        EXPECT_NE(shown, mixed_rows) << "a picture of two frames";
        EXPECT_GE(shown, last) << "frames in the order sent";
        late += shown < whole ? 1 : 0;
        last = std::max(last, shown);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the plug-in sent every frame";
    EXPECT_EQ(late, 0) << "frames written whole that did not show in " << frames_to_show << " frames";
    EXPECT_EQ(completed_frames(start), rate * seconds);
    EXPECT_EQ(last, rate * seconds);
    take_away(layer);
    shut_down();
}

} // namespace

class jitter_bridge_program_test : public qvl_jitterbridge_test {
protected:
    qvl_private_display display;
    qvl_temp_resources resources;
};

TEST_F(jitter_bridge_program_test, each_stepped_frame_reaches_the_output_window)
{
    ASSERT_TRUE(display.running());
    write_road_resources(resources);
    qvl_live_peer_process peer(road_channel);
    ASSERT_EQ(peer.step(road_width, road_height, 0, step_grey(0), step_grey(0), step_grey(0)), "0");
    ASSERT_EQ(qvl_run_app([&peer] { step_100_frames(peer); }), 0);
}

TEST_F(jitter_bridge_program_test, a_free_running_plugin_is_shown_frame_by_frame_never_mixed)
{
    ASSERT_TRUE(display.running());
    write_road_resources(resources);
    ASSERT_EQ(qvl_live_peer_process::run({"jitter", std::to_string(road_channel), std::to_string(road_width),
                                          std::to_string(road_height), "0", "0", "0"}),
              0);
    ASSERT_EQ(qvl_run_app(watch_free_running_plugin), 0);
}
