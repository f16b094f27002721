// The DMX device's Art-Net node against a lighting daemon (olad) on the
// other end of a virtual cable: the daemon on the lower machine of a
// network-namespace pair, the node on the higher one. The daemon sends only
// to nodes that answered its polls, so a universe arriving shows the answer
// too.
#include "io/qvl_artnetnode.h"
#include "io/qvl_iodmx.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_olad.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const daemon_address = qvl_netns_pair::address(qvl_netns_pair::lower);
const char* const node_address = qvl_netns_pair::address(qvl_netns_pair::higher);

// Two machines on one network: the far end (lower) and the node's (higher).
class artnet_link_test : public qvl_io_test {
protected:
    void SetUp() override
    {
        qvl_io_test::SetUp();
        ASSERT_TRUE(machines_.ready()) << qvl_netns_pair::unavailable();
    }

    // Sets the DMX device's Art-Net node to the address, port and sub-net.
    void set_node(const char* address, int port, int sub_net = 0)
    {
        settings_->set_bool("/io/dmx/artnet/", "open_artnet", true);
        settings_->set_string("/io/dmx/artnet/", "networkinterface", address);
        settings_->set_int("/io/dmx/artnet/", "port", port);
        settings_->set_int("/io/dmx/artnet/", "subnet", sub_net);
    }

    // Runs the body with the DMX device's Art-Net node at the address, on
    // the node's machine (a child process).
    int with_node(const char* address, int port, const std::function<void(qvl_iodmx&)>& body, int sub_net = 0)
    {
        return qvl_run_in_child([&] {
            ASSERT_TRUE(machines_.enter(qvl_netns_pair::higher));
            set_node(address, port, sub_net);
            qvl_iodmx device;
            the_dmx_device = &device;
            body(device);
            the_dmx_device = nullptr;
        });
    }

    qvl_netns_pair machines_;
};

// The lighting daemon at the far end, with its Art-Net device up.
class artnet_test : public artnet_link_test {
protected:
    void SetUp() override
    {
        artnet_link_test::SetUp();
        daemon_ = std::make_unique<qvl_olad>(machines_, daemon_sub_net_);
        ASSERT_EQ(daemon_->problem(), "");
    }
    void TearDown() override
    {
        daemon_.reset();
        artnet_link_test::TearDown();
    }

    // The Art-Net sub-net of the daemon's device.
    int daemon_sub_net_ = 0;
    std::unique_ptr<qvl_olad> daemon_;
};

class artnet_address_test : public qvl_io_test {};

// The daemon in sub-net 1: its ports send to universes 16 to 31.
class artnet_sub_net_test : public artnet_test {
protected:
    void SetUp() override
    {
        daemon_sub_net_ = 1;
        artnet_test::SetUp();
    }
};

// A lighting desk: a socket of its own that broadcasts ArtDmx datagrams.
class artnet_desk {
public:
    explicit artnet_desk(const char* address) : socket_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        const int on = 1;
        setsockopt(socket_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address, &local.sin_addr);
        bound_ = bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    ~artnet_desk() { ::close(socket_); }
    artnet_desk(const artnet_desk&) = delete;
    artnet_desk& operator=(const artnet_desk&) = delete;

    bool bound() const { return bound_; }
    bool send(const char* broadcast, int universe, const std::vector<uint8_t>& channels)
    {
        const std::vector<uint8_t> packet =
            qvl_artnetpacket::build_dmx(universe, channels.data(), channels.size(), ++sequence_);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(qvl_artnetpacket::udp_port);
        inet_pton(AF_INET, broadcast, &target.sin_addr);
        return sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target) ==
               static_cast<ssize_t>(packet.size());
    }

private:
    int socket_;
    bool bound_ = false;
    uint8_t sequence_ = 0;
};

const char* const node_broadcast = qvl_netns_pair::broadcast_address();

} // namespace

TEST_F(artnet_test, a_universe_the_daemon_sends_posts_the_changed_channels)
{
    ASSERT_TRUE(daemon_->patch(0, 2, false));
    EXPECT_EQ(with_node(node_address, 2,
                        [this](qvl_iodmx& device) {
                            ASSERT_TRUE(device.artnet_running());
                            qvl_recording_listener listener;
                            device.add_listener(&listener);
                            EXPECT_TRUE(daemon_->run("ola_set_dmx -u 2 -d 10,20,30"));
                            EXPECT_TRUE(qvl_run_events_until([&] {
                                device.process_pending();
                                return listener.events.size() >= 3;
                            }));
                            // Later datagrams of the same universe change nothing.
                            qvl_run_events(300);
                            device.process_pending();
                            EXPECT_EQ(listener.events, (std::vector<qvl_io_record>{
                                                           {0, 1, 0.0390625f, qvl_iovalue::mode_set, source_dmx},
                                                           {0, 2, 0.078125f, qvl_iovalue::mode_set, source_dmx},
                                                           {0, 3, 0.1171875f, qvl_iovalue::mode_set, source_dmx}}));
                            device.remove_listener(&listener);
                        }),
              0);
}

namespace {

// The channels of each universe the recording holds, by universe.
std::map<int, size_t> recorded_channels(const std::string& recording)
{
    std::istringstream lines(qvl_read_file(recording));
    std::string line;
    std::map<int, size_t> channels;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int universe = 0;
        std::string values;
        if (fields >> universe >> values)
            channels[universe] = static_cast<size_t>(std::count(values.begin(), values.end(), ',') + 1);
    }
    return channels;
}

} // namespace

// A block of 1200 channels leaves as three universes, the last one short;
// the device logs nothing on the way (the pool's blocks it queues stay the
// pool's, also when nothing else in the process holds the pool).
TEST_F(artnet_test, a_block_of_channels_leaves_as_universes_of_512)
{
    for (int port = 0; port < 3; ++port)
        ASSERT_TRUE(daemon_->patch(port, 5 + port, true));
    const std::string recording = resources_.folder() + "/recording.txt";
    const std::unique_ptr<qvl_namespace_process> recorder = daemon_->record(recording, "5,6,7");
    EXPECT_EQ(with_node(node_address, 0,
                        [&](qvl_iodmx& device) {
                            const qvl_recorded_log log;
                            std::vector<uint8_t> block(1200);
                            for (size_t i = 0; i < block.size(); ++i)
                                block[i] = static_cast<uint8_t>(1 + i % 250);
                            // The recorder needs a moment to subscribe to each
                            // universe; the block goes until all three are seen.
                            for (int tries = 0; tries < 50 && recorded_channels(recording).size() < 3; ++tries) {
                                device.queue_artnet_output(5, static_cast<int64_t>(block.size()), block.data());
                                device.process_pending();
                                qvl_run_events(200);
                            }
                            EXPECT_EQ(log.texts(), std::vector<std::string>{});
                        }),
              0);
    recorder->stop();
    EXPECT_EQ(recorded_channels(recording), (std::map<int, size_t>{{5, 512}, {6, 512}, {7, 176}}));
}

// The daemon sends a universe only to the nodes that announced it: a node of
// a universe beyond the first sixteen of its sub-net announces the universe
// whose data it takes, and the daemon lists it there and sends it.
TEST_F(artnet_sub_net_test, a_node_announces_the_universe_it_takes)
{
    const struct {
        int sub_net;
        int port;
        int universe;
    } cases[] = {{0, 20, 20}, {1, 3, 19}};
    for (int daemon_port = 0; daemon_port < 2; ++daemon_port)
        ASSERT_TRUE(daemon_->patch(daemon_port, cases[daemon_port].universe, false));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.universe);
        const std::string universe = std::to_string(c.universe);
        EXPECT_EQ(with_node(
                      node_address, c.port,
                      [&](qvl_iodmx& device) {
                          ASSERT_TRUE(device.artnet_running());
                          EXPECT_TRUE(qvl_run_events_until([&] {
                              return daemon_->on_device("ola_artnet -d {} -u " + universe + " | grep -q " +
                                                      node_address);
                          })) << "the daemon lists the node for its universe";
                          qvl_recording_listener listener;
                          device.add_listener(&listener);
                          EXPECT_TRUE(daemon_->run("ola_set_dmx -u " + universe + " -d 7"));
                          EXPECT_TRUE(qvl_run_events_until([&] {
                              device.process_pending();
                              return !listener.events.empty();
                          }));
                          ASSERT_FALSE(listener.events.empty());
                          EXPECT_EQ(listener.events[0], qvl_io_record(0, 1, 7 * qvl_iodmx::byte_value,
                                                                      qvl_iovalue::mode_set, source_dmx));
                          device.remove_listener(&listener);
                      },
                      c.sub_net),
                  0);
    }
}

// A desk on the node's own machine is heard; what the node itself sends
// does not come back as input.
TEST_F(artnet_link_test, a_desk_on_the_same_machine_is_heard_and_the_node_drops_its_own_datagrams)
{
    EXPECT_EQ(with_node(node_address, 3,
                        [](qvl_iodmx& device) {
                            ASSERT_TRUE(device.artnet_running());
                            qvl_recording_listener listener;
                            device.add_listener(&listener);
                            artnet_desk desk(node_address);
                            ASSERT_TRUE(desk.bound());
                            const auto heard = [&](size_t count) {
                                return qvl_run_events_until([&] {
                                    device.process_pending();
                                    return listener.events.size() >= count;
                                });
                            };
                            ASSERT_TRUE(desk.send(node_broadcast, 3, {10, 20, 30}));
                            EXPECT_TRUE(heard(3)) << "the desk's universe";
                            listener.events.clear();
                            // The node's own universe 3 goes out before the desk's next
                            // datagram, on the same way back.
                            const std::vector<uint8_t> own{40, 50, 60};
                            device.queue_artnet_output(3, static_cast<int64_t>(own.size()), own.data());
                            device.process_pending();
                            ASSERT_TRUE(desk.send(node_broadcast, 3, {10, 20, 30, 70}));
                            EXPECT_TRUE(heard(1));
                            EXPECT_EQ(listener.events,
                                      (std::vector<qvl_io_record>{{0, 4, 70 * qvl_iodmx::byte_value,
                                                                   qvl_iovalue::mode_set, source_dmx}}))
                                << "only the desk's new channel";
                            device.remove_listener(&listener);
                        }),
              0);
}

// A block that runs past universe 255 is cut there: nothing of it lands on
// universe 0 (cut to eight bits, universe 256 would be 0).
TEST_F(artnet_link_test, a_block_past_the_last_universe_is_cut_there_and_never_wraps_to_universe_0)
{
    EXPECT_EQ(qvl_run_in_child([this] {
                  // The far end: one socket that takes every broadcast datagram, in order.
                  int far = -1;
                  std::thread([&] {
                      ASSERT_TRUE(machines_.enter(qvl_netns_pair::lower));
                      far = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                      sockaddr_in any{};
                      any.sin_family = AF_INET;
                      any.sin_port = htons(qvl_artnetpacket::udp_port);
                      any.sin_addr.s_addr = htonl(INADDR_ANY);
                      ASSERT_EQ(bind(far, reinterpret_cast<sockaddr*>(&any), sizeof any), 0);
                  }).join();
                  ASSERT_GE(far, 0);
                  ASSERT_TRUE(machines_.enter(qvl_netns_pair::higher));
                  set_node(node_address, 0);
                  qvl_iodmx device;
                  ASSERT_TRUE(device.artnet_running());
                  const std::vector<uint8_t> block(3 * qvl_artnetpacket::max_channels, 9);
                  device.queue_artnet_output(254, static_cast<int64_t>(block.size()), block.data());
                  // A universe of its own after the block marks its end.
                  const std::vector<uint8_t> marker{7};
                  device.queue_artnet_output(5, static_cast<int64_t>(marker.size()), marker.data());
                  device.process_pending();
                  std::vector<int> universes;
                  EXPECT_TRUE(qvl_run_events_until([&] {
                      pollfd waiting{far, POLLIN, 0};
                      std::vector<uint8_t> datagram(1024);
                      qvl_artnetpacket::dmx_data dmx;
                      if (poll(&waiting, 1, 100) > 0) {
                          const ssize_t size = recv(far, datagram.data(), datagram.size(), 0);
                          if (size > 0 && qvl_artnetpacket::parse_dmx(datagram.data(), static_cast<size_t>(size), dmx))
                              universes.push_back(dmx.port_address);
                      }
                      return !universes.empty() && universes.back() == 5;
                  }));
                  EXPECT_EQ(universes, (std::vector<int>{254, 255, 5}));
                  close(far);
              }),
              0);
}

TEST_F(artnet_address_test, an_address_of_no_interface_is_reported)
{
    qvl_recorded_log log;
    settings_->set_bool("/io/dmx/artnet/", "open_artnet", true);
    settings_->set_string("/io/dmx/artnet/", "networkinterface", "2.0.0.2");
    qvl_iodmx device;
    EXPECT_FALSE(device.artnet_running());
    const std::vector<std::string> lines = log.texts();
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Unable to open artnet interface: (ArtNet) Cannot assign requested address"),
              lines.end());
}

namespace {

constexpr int artnet_universes = 32;
constexpr int artnet_frames = 220; // five seconds at 44 frames a second
constexpr std::chrono::microseconds artnet_frame_period(1000000 / 44);
// The device sends at most this many frames ahead of the slowest node, so
// that no node's socket fills however late its thread runs.
constexpr int artnet_frames_ahead = 2;

// One of our nodes per universe, each counting the frames of its universe
// and keeping the first channel of the last one.
struct artnet_far_nodes {
    std::array<std::atomic<int>, artnet_universes> taken{};
    std::array<std::atomic<int>, artnet_universes> last{};
    std::vector<std::unique_ptr<qvl_artnetnode>> nodes;

    int fewest_taken() const
    {
        int fewest = artnet_frames;
        for (const std::atomic<int>& count : taken)
            fewest = std::min(fewest, count.load());
        return fewest;
    }
};

} // namespace

// The device broadcasts 32 universes a frame at 44 frames a second; our own
// nodes at the far end of the cable take every frame of every universe.
TEST_F(artnet_link_test, thirty_two_universes_at_44_frames_a_second_reach_the_far_end_whole)
{
    EXPECT_EQ(qvl_run_in_child([this] {
                  artnet_far_nodes far;
                  // Opened at the far end by a thread of that namespace; the
                  // sockets stay there.
                  std::thread([&] {
                      ASSERT_TRUE(machines_.enter(qvl_netns_pair::lower));
                      for (int universe = 0; universe < artnet_universes; ++universe) {
                          auto node = std::make_unique<qvl_artnetnode>();
                          node->set_sub_net(universe / 16);
                          node->set_port(universe % 16);
                          std::string error;
                          ASSERT_TRUE(node->open(daemon_address, error)) << error;
                          ASSERT_TRUE(node->start([&far, universe](const uint8_t* channels) {
                              far.last[universe] = channels[0];
                              ++far.taken[universe];
                          }));
                          far.nodes.push_back(std::move(node));
                      }
                  }).join();
                  ASSERT_EQ(far.nodes.size(), static_cast<size_t>(artnet_universes));

                  ASSERT_TRUE(machines_.enter(qvl_netns_pair::higher));
                  set_node(node_address, 0);
                  qvl_iodmx device;
                  ASSERT_TRUE(device.artnet_running());
                  std::vector<uint8_t> block(artnet_universes * qvl_artnetpacket::max_channels);
                  const auto start = std::chrono::steady_clock::now();
                  for (int frame = 0; frame < artnet_frames; ++frame) {
                      ASSERT_TRUE(qvl_run_events_until([&] { return far.fewest_taken() >= frame - artnet_frames_ahead; }))
                          << "frame " << frame;
                      std::this_thread::sleep_until(start + frame * artnet_frame_period);
                      for (int universe = 0; universe < artnet_universes; ++universe)
                          std::fill_n(block.begin() + universe * qvl_artnetpacket::max_channels,
                                      qvl_artnetpacket::max_channels, static_cast<uint8_t>(frame + universe));
                      device.queue_artnet_output(0, static_cast<int64_t>(block.size()), block.data());
                      device.process_pending();
                  }
                  EXPECT_TRUE(qvl_run_events_until([&] { return far.fewest_taken() >= artnet_frames; }));
                  for (int universe = 0; universe < artnet_universes; ++universe) {
                      EXPECT_EQ(far.taken[universe], artnet_frames) << "universe " << universe;
                      EXPECT_EQ(far.last[universe], (artnet_frames - 1 + universe) & 0xFF) << "universe " << universe;
                  }
                  for (const auto& node : far.nodes)
                      node->stop();
              }),
              0);
}
