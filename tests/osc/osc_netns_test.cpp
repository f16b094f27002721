// Two machines on one network, each in a network namespace of its own with
// the whole program running: the lower address leads the clock, and the
// other machine opens files and simulates input only once it is allowed.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iodmx.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_iolistener.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <sys/types.h>
#include <thread>

namespace {

using netns_machine = qvl_netns_pair::machine;

// Each machine has the ports of its namespace to itself: the default port.
const std::string netns_osc_port = "7000";
// How long a machine waits for the other one (it may start slowly).
constexpr int netns_wait_ms = 90000;
// Frames a following machine is watched for sending nothing.
constexpr int netns_quiet_frames = 50;
// One frame period at the default 25 frames per second.
constexpr int64_t netns_frame_period_ms = 40;
// A set of three patches: what a loaded show file shows.
const char* const netns_set_file = "three.qvs";
constexpr size_t netns_set_patches = 3;
const char* const netns_opacity = "/qvl/track/1/layer/1/opacity";
const char* const netns_marker = "/qvl/track/1/layer/2/opacity";
const char* const netns_refusal = "OSC: files are opened only for this machine or allowed senders, not for 198.18.1.20:";
// What the machines tell each other: the higher one has watched itself
// follow quietly, broadcasts again; the test process tells the higher one
// that the lower one is done.
const std::string netns_quiet = "quiet";
const std::string netns_broadcasting = "broadcasting";
const std::string netns_done = "done";

std::string netns_config(const std::string& allowed_senders)
{
    return "<QuorvelleConfiguration20><Configuration0><osc receive=\"1\"><receiving port=\"" + netns_osc_port +
           "\" allowed_senders=\"" + allowed_senders + "\"/><broadcast address=\"" +
           qvl_netns_pair::broadcast_address() + "\"/></osc></Configuration0></QuorvelleConfiguration20>";
}

// Lines from one machine (or the test process) to another. A machine's own
// namespace counts the datagrams of the send tool that runs there for the
// other machine, so the two take turns.
class netns_channel {
public:
    netns_channel() { ok_ = ::pipe2(ends_, O_CLOEXEC) == 0; }
    ~netns_channel()
    {
        if (ok_) {
            ::close(ends_[0]);
            ::close(ends_[1]);
        }
    }
    netns_channel(const netns_channel&) = delete;
    netns_channel& operator=(const netns_channel&) = delete;

    bool ok() const { return ok_; }
    void tell(const std::string& line) const
    {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(ends_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Runs the program's events until a line came; whether one did.
    bool heard(std::string& line)
    {
        return qvl_run_events_until([&] { return take_line(line); }, netns_wait_ms);
    }
    // Runs the program's events until the line came; whether it did.
    bool heard_line(const std::string& expected)
    {
        std::string line;
        return heard(line) && line == expected;
    }

private:
    bool take_line(std::string& line)
    {
        pollfd readable{ends_[0], POLLIN, 0};
        char buffer[64];
        while (::poll(&readable, 1, 0) == 1) {
            const ssize_t got = ::read(ends_[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            received_.append(buffer, static_cast<size_t>(got));
        }
        const size_t end = received_.find('\n');
        if (end == std::string::npos)
            return false;
        line = received_.substr(0, end);
        received_.erase(0, end + 1);
        return true;
    }

    int ends_[2] = {-1, -1};
    bool ok_ = false;
    std::string received_;
};

void netns_timesync(bool on, bool force_listen)
{
    qvl_use<qvl_settings> settings;
    settings->set_bool("/osc/broadcast/", "timesync", on);
    settings->set_bool("/osc/broadcast/", "force_listen_timesync_regardless_ip", force_listen);
}

int netns_lines_beginning(const qvl_recorded_log& log, const std::string& beginning)
{
    const std::vector<std::string> lines = log.texts();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.compare(0, beginning.size(), beginning) == 0;
    }));
}

// Holds the program's events (so no frame step drains the OSC queue) until
// the receive thread has queued at least one more datagram: it has read two
// more, and it reads the second only after it queued the first.
bool netns_datagram_queued()
{
    const long before = qvl_udp_statistic("InDatagrams");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(netns_wait_ms);
    while (qvl_udp_statistic("InDatagrams") < before + 2) {
        if (std::chrono::steady_clock::now() > give_up)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Two layers on the first track of the running program: one that OSC
// changes and one whose change marks that earlier messages were handled.
class netns_layers {
public:
    netns_layers()
    {
        qvl_trackmanager* manager = qvl_trackmanager::instance();
        for (size_t n = 0; n < clips_.size(); ++n) {
            clips_[n] = new qvl_clip;
            clips_[n]->set_media(&media_);
            layers_[n] = manager->add_layer(qvl_ptr<qvl_clip>(clips_[n]), 0, static_cast<int>(n));
        }
    }
    ~netns_layers()
    {
        for (size_t n = 0; n < clips_.size(); ++n) {
            qvl_trackmanager::instance()->delete_layer(layers_[n]);
            qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clips_[n]));
        }
        qvl_run_events(100);
    }
    netns_layers(const netns_layers&) = delete;
    netns_layers& operator=(const netns_layers&) = delete;

    bool ready() const { return layers_[0] && layers_[1]; }
    float opacity(size_t n) const { return layers_[n]->find_child("Opacity")->get_value(); }

private:
    qvl_solid_media media_{16, 16, {200, 100, 40, 255}};
    std::array<qvl_clip*, 2> clips_{};
    std::array<qvl_ptr<qvl_layer>, 2> layers_;
};

// Sends a message from the higher machine to the lower one through the OSC
// send tool.
void netns_send_from_higher(const qvl_netns_pair& machines, const std::vector<std::string>& message)
{
    std::vector<std::string> command{"oscsend", qvl_netns_pair::address(qvl_netns_pair::lower), netns_osc_port};
    command.insert(command.end(), message.begin(), message.end());
    ASSERT_EQ(qvl_run_command(machines.run_on(qvl_netns_pair::higher, command)), 0);
}

// Sends a change of the marker layer's opacity from the higher machine and
// waits for it: what the higher machine sent before has been handled.
void netns_mark(const qvl_netns_pair& machines, const netns_layers& layers, float marker)
{
    netns_send_from_higher(machines, {netns_marker, "f", std::to_string(marker)});
    ASSERT_TRUE(qvl_run_events_until([&] { return layers.opacity(1) == marker; }, netns_wait_ms));
}

const std::vector<std::string> netns_simulated_opacity{"/qvl/io/simulate", "s", std::string(netns_opacity) + " 0.25"};

std::vector<std::string> netns_load_show(const std::string& folder)
{
    return {"/qvl/master/load_showfile", "s", folder + "/" + netns_set_file};
}

void netns_shut_down()
{
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

// The whole program on one machine, with a resources folder of its own
// (the script is given its path), in a child process that runs while the
// test goes on.
pid_t netns_start_machine(const qvl_netns_pair& machines, netns_machine which, const std::string& config,
                          const std::function<void(const std::string&)>& script)
{
    return qvl_start_in_child([&] {
        ASSERT_TRUE(machines.enter(which));
        qvl_temp_resources resources;
        for (const char* file :
             {"layer-wipe-track/layermodes.txt", "layer-wipe-track/wipemodes.txt", "effects/0-No-Effect.fxpack"})
            resources.write(file, shipped_resource(file));
        resources.write_settings("config.xml", config);
        resources.write(netns_set_file, "<QuorvelleSet_V2_0><QuorvellePatch_V2_0/><QuorvellePatch_V2_0/>"
                                        "<QuorvellePatch_V2_0/></QuorvelleSet_V2_0>");
        const std::string folder = resources.folder();
        EXPECT_EQ(qvl_run_app([&] { script(folder); }), 0);
    });
}

// The higher machine: broadcasts until it hears the lower one, then follows
// its clock without a word; once the lower one is gone it broadcasts again
// when the hold is over.
void netns_higher_machine(netns_channel& channel, const netns_channel& to_lower)
{
    qvl_recorded_log log;
    qvlGLCanvas* canvas = the_main_canvas();
    netns_timesync(true, false);
    ASSERT_TRUE(qvl_run_events_until([&] { return canvas->sync_hold() > 0; }, netns_wait_ms));
    const long sent = qvl_udp_statistic("OutDatagrams");
    for (int frame = 0; frame < netns_quiet_frames; ++frame) {
        ASSERT_TRUE(qvl_run_frames(1));
        ASSERT_GT(canvas->sync_hold(), 0) << "the lower machine goes on broadcasting";
    }
    EXPECT_EQ(qvl_udp_statistic("OutDatagrams"), sent) << "a following machine sends no time signal";
    to_lower.tell(netns_quiet);

    std::string last_clock;
    ASSERT_TRUE(channel.heard(last_clock));
    ASSERT_NE(last_clock, netns_done) << "the lower machine ended before it told its clock";
    const int64_t taken = std::stoll(last_clock) + netns_frame_period_ms;
    ASSERT_TRUE(qvl_run_events_until([&] { return canvas->canvas_clock() == taken; }, netns_wait_ms));
    const long quiet = qvl_udp_statistic("OutDatagrams");
    ASSERT_TRUE(qvl_run_events_until(
        [&] {
            if (canvas->sync_hold() == 0)
                return true;
            EXPECT_EQ(canvas->canvas_clock(), taken) << "the clock taken is held while the hold runs";
            EXPECT_EQ(qvl_udp_statistic("OutDatagrams"), quiet) << "nothing sent while the hold runs";
            return false;
        },
        netns_wait_ms));
    ASSERT_TRUE(qvl_run_events_until([&] { return qvl_udp_statistic("OutDatagrams") > quiet; }, netns_wait_ms))
        << "after the hold the machine broadcasts its own time";
    to_lower.tell(netns_broadcasting);

    const std::string master = std::string("OSC broadcast: found master: ") +
                               qvl_netns_pair::address(qvl_netns_pair::lower) + ":";
    EXPECT_EQ(netns_lines_beginning(log, master), 1);
    std::string done;
    EXPECT_TRUE(channel.heard(done));
    EXPECT_EQ(done, netns_done);
    netns_shut_down();
}

// The lower machine, allowing no other machine: it leads the clock, never
// takes the higher machine's, and refuses its show file and simulated
// input. It tells its last clock, stops broadcasting and ends.
void netns_lower_machine(const qvl_netns_pair& machines, const std::string& folder, const netns_channel& to_higher,
                         netns_channel& channel)
{
    qvl_recorded_log log;
    qvlGLCanvas* canvas = the_main_canvas();
    // Switched on only once the higher machine's signal waits in the queue,
    // so that this machine hears it before the higher one hears this one.
    netns_timesync(true, false);
    ASSERT_TRUE(netns_datagram_queued());
    const std::string slave = std::string("OSC broadcast: found slave: ") +
                              qvl_netns_pair::address(qvl_netns_pair::higher) + ":";
    ASSERT_TRUE(qvl_run_events_until(
        [&] {
            EXPECT_EQ(canvas->sync_hold(), 0) << "the lowest address never follows";
            return netns_lines_beginning(log, slave) > 0;
        },
        netns_wait_ms));
    ASSERT_TRUE(channel.heard_line(netns_quiet));
    {
        netns_layers layers;
        ASSERT_TRUE(layers.ready());
        const size_t patches = qvl_set::instance()->patch_count();
        const float opacity = layers.opacity(0);
        netns_send_from_higher(machines, netns_simulated_opacity);
        netns_send_from_higher(machines, netns_load_show(folder));
        netns_mark(machines, layers, 0.5f);
        EXPECT_EQ(netns_lines_beginning(log, netns_refusal), 1);
        EXPECT_EQ(qvl_set::instance()->patch_count(), patches) << "no show loaded for another machine";
        EXPECT_EQ(layers.opacity(0), opacity) << "no input simulated for another machine";
    }
    EXPECT_EQ(canvas->sync_hold(), 0);
    EXPECT_EQ(netns_lines_beginning(log, slave), 1);

    // The last frame step broadcast this clock plus one frame period.
    netns_timesync(false, false);
    to_higher.tell(std::to_string(global_clock.load()));
    netns_shut_down();
}

// The lower machine again, now allowing the higher one and listening to
// every machine's time.
void netns_lower_machine_allowing(const qvl_netns_pair& machines, const std::string& folder, netns_channel& channel)
{
    qvl_recorded_log log;
    qvlGLCanvas* canvas = the_main_canvas();
    ASSERT_TRUE(channel.heard_line(netns_broadcasting));
    {
        netns_layers layers;
        ASSERT_TRUE(layers.ready());
        netns_send_from_higher(machines, netns_simulated_opacity);
        netns_mark(machines, layers, 0.5f);
        EXPECT_EQ(layers.opacity(0), 0.25f) << "input simulated for an allowed machine";
    }
    netns_send_from_higher(machines, netns_load_show(folder));
    EXPECT_TRUE(qvl_run_events_until([] { return qvl_set::instance()->patch_count() == netns_set_patches; }))
        << "the show file of an allowed machine loaded";
    EXPECT_EQ(netns_lines_beginning(log, netns_refusal), 0);

    netns_timesync(true, true);
    ASSERT_TRUE(netns_datagram_queued());
    EXPECT_TRUE(qvl_run_events_until([&] { return canvas->sync_hold() > 0; }, netns_wait_ms))
        << "with force_listen the higher machine's time is taken";
    netns_shut_down();
}

// Both machines allow each other, forward their input events to the
// network's broadcast address, and raise the output's rotation by 0.1 for
// the DMX channel 5.
std::string netns_forwarding_config()
{
    return "<QuorvelleConfiguration20><Configuration0><osc receive=\"1\"><receiving port=\"" + netns_osc_port +
           "\" allowed_senders=\"198.18.1.0/24\"/><broadcast address=\"" + qvl_netns_pair::broadcast_address() +
           "\" distribute_io_events=\"1\"/></osc><dmxmappings currentconfig=\"0\"><config0>"
           "<iomapline keyA=\"0\" keyB=\"5\" receiver=\"/qvl/render/rotation\" delta=\"0.1\" time=\"0\" "
           "type=\"6\"/></config0></dmxmappings></Configuration0></QuorvelleConfiguration20>";
}

const std::string netns_ready = "ready";

// Waits until the output's rotation rose by one step from where it stood,
// then watches the machine for a while: the rotation stays and no datagram
// comes or goes.
void netns_applied_once_then_silence(const qvl_ptr<qvl_widget>& rotation, float start)
{
    const float once = start + 0.1f;
    ASSERT_TRUE(qvl_run_events_until([&] { return std::abs(rotation->get_value() - once) < 1e-4f; }, netns_wait_ms))
        << "the event is applied";
    const long received = qvl_udp_statistic("InDatagrams");
    const long sent = qvl_udp_statistic("OutDatagrams");
    for (int frame = 0; frame < netns_quiet_frames; ++frame)
        ASSERT_TRUE(qvl_run_frames(1));
    EXPECT_NEAR(rotation->get_value(), once, 1e-4f) << "applied once";
    EXPECT_EQ(qvl_udp_statistic("InDatagrams"), received) << "nothing comes back";
    EXPECT_EQ(qvl_udp_statistic("OutDatagrams"), sent) << "nothing is forwarded again";
}

// Counts the events the DMX device dispatches while it lives.
class netns_dmx_events : public qvl_iolistener {
public:
    netns_dmx_events() { the_dmx_device->add_listener(this); }
    ~netns_dmx_events() override { the_dmx_device->remove_listener(this); }
    netns_dmx_events(const netns_dmx_events&) = delete;
    netns_dmx_events& operator=(const netns_dmx_events&) = delete;

    bool on_io_event(int, int, qvl_iovalue, int) override
    {
        ++count;
        return true;
    }

    int count = 0;
};

qvl_ptr<qvl_widget> netns_rotation()
{
    qvl_use<qvl_addressresolver> resolver;
    return resolver->resolve("/qvl/render/rotation");
}

} // namespace

TEST(osc_netns, two_machines_follow_the_lower_address_and_open_files_only_for_allowed_senders)
{
    if (const std::string why = qvl_netns_pair::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    qvl_netns_pair machines;
    ASSERT_TRUE(machines.ready());
    netns_channel to_higher;
    netns_channel to_lower;
    ASSERT_TRUE(to_higher.ok() && to_lower.ok());
    const pid_t higher = netns_start_machine(machines, qvl_netns_pair::higher, netns_config(""), [&](const std::string&) {
        netns_higher_machine(to_higher, to_lower);
    });
    const int lower_result = qvl_child_result(netns_start_machine(
        machines, qvl_netns_pair::lower, netns_config(""),
        [&](const std::string& folder) { netns_lower_machine(machines, folder, to_higher, to_lower); }));
    const int allowing_result = qvl_child_result(netns_start_machine(
        machines, qvl_netns_pair::lower, netns_config(qvl_netns_pair::address(qvl_netns_pair::higher)),
        [&](const std::string& folder) { netns_lower_machine_allowing(machines, folder, to_lower); }));
    to_higher.tell(netns_done);
    const int higher_result = qvl_child_result(higher);
    EXPECT_EQ(higher_result, 0);
    EXPECT_EQ(lower_result, 0);
    EXPECT_EQ(allowing_result, 0);
}

// One input event on the lower machine, forwarded to the network's
// broadcast address: each machine applies it once (the lower one does not
// run the copy that comes back to it), and then the network is quiet (the
// higher machine does not forward it back).
TEST(osc_netns, a_forwarded_input_event_is_applied_once_on_each_machine_and_not_forwarded_again)
{
    if (const std::string why = qvl_netns_pair::unavailable(); !why.empty())
        GTEST_SKIP() << why;
    qvl_netns_pair machines;
    ASSERT_TRUE(machines.ready());
    netns_channel to_lower;
    netns_channel to_higher;
    ASSERT_TRUE(to_higher.ok() && to_lower.ok());
    const pid_t higher =
        netns_start_machine(machines, qvl_netns_pair::higher, netns_forwarding_config(), [&](const std::string&) {
            const qvl_ptr<qvl_widget> rotation = netns_rotation();
            ASSERT_TRUE(rotation);
            const float start = rotation->get_value();
            ASSERT_TRUE(qvl_run_events_until([] { return qvl_udp_port_bound_here(std::stoi(netns_osc_port)); }));
            ASSERT_NE(the_dmx_device, nullptr);
            {
                const netns_dmx_events events;
                to_lower.tell(netns_ready);
                netns_applied_once_then_silence(rotation, start);
                EXPECT_EQ(events.count, 1);
            }
            EXPECT_TRUE(to_higher.heard_line(netns_done));
            netns_shut_down();
        });
    const pid_t lower =
        netns_start_machine(machines, qvl_netns_pair::lower, netns_forwarding_config(), [&](const std::string&) {
            const qvl_ptr<qvl_widget> rotation = netns_rotation();
            ASSERT_TRUE(rotation);
            const float start = rotation->get_value();
            ASSERT_TRUE(to_lower.heard_line(netns_ready));
            ASSERT_NE(the_dmx_device, nullptr);
            {
                const netns_dmx_events events;
                qvl_iobase::simulate_event_list("DMX 5 0.5");
                // Dispatched at once, so that the copy the broadcast brings
                // back to this machine would be an event of its own.
                qvl_iobase::process_io_events();
                netns_applied_once_then_silence(rotation, start);
                EXPECT_EQ(events.count, 1) << "the copy that came back is not run";
            }
            to_higher.tell(netns_done);
            netns_shut_down();
        });
    EXPECT_EQ(qvl_child_result(lower), 0);
    EXPECT_EQ(qvl_child_result(higher), 0);
}
