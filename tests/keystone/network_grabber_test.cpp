// The network grabber: its region of the output goes out as MPEG-2 over RTP
// multicast, announced by the RTSP server on port 9000 and described by a
// saved session description; receivers are FFmpeg and plain sockets on the
// other machine of a network-namespace pair. The RTSP server belongs to the
// process, so each streaming test runs in a process of its own.
#include "tests/keystone/qvl_grabber_test.h"

#include "core/qvl_settings.h"
#include "keystone/qvl_dialog_ipgrabber.h"
#include "keystone/qvl_keystone2grabber_ipsink.h"
#include "tests/support/qvl_boxing_log.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <wx/regex.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

namespace {

// The board has 8 x 8 squares, so a square in the stream is 40 x 30 pixels and its centre lies 20
// and 15 pixels in. decode_on_higher_machine() and board_differences() count on this size; a
// grabber of another size cannot be checked with them.
const int stream_width = 320;
const int stream_height = 240;
const char* const stream_group = "239.255.42.42";

// Looks at "Network Grabber Settings", then answers it.
class qvl_expect_ipgrabber : public wxExpectModalBase<qvl_dialog_ipgrabber> {
public:
    // The answer may write to variables it captured by reference, since the dialog is closed again
    // before the wxTEST_DIALOG statement that uses it ends.
    explicit qvl_expect_ipgrabber(std::function<int(qvl_dialog_ipgrabber&)> answer) : answer_(std::move(answer)) {}

protected:
    // What is returned here becomes the result of the dialog's ShowModal(), so an answer both
    // fills in the fields and chooses between wxID_OK and wxID_CANCEL.
    int OnInvoked(qvl_dialog_ipgrabber* dialog) const override { return answer_(*dialog); }

private:
    std::function<int(qvl_dialog_ipgrabber&)> answer_;
};

// What a multicast listener on the other machine saw of the stream.
struct stream_packets {
    // Counts datagrams that hold at least the fixed RTP header of 12 bytes and came in while the
    // listener still counted.
    int packets = 0;
    // Packets with the RTP marker bit set, which MPEG video over RTP puts on the last packet of a
    // picture.
    int frame_ends = 0;
    int other_payload_types = 0;
    int wrong_ttl = 0;
    // Steps between two successive frame ends that are not 3600 ticks. RTP video stamps run at
    // 90000 ticks a second, so 3600 ticks are 1/25 s.
    int wrong_steps = 0;
    int sender_reports = 0;
};

// What a listener waits for on RTP before it stops counting. The stream's
// pace in wall time is the machine's (a loaded one encodes slower); its
// pace for receivers is in the stamps, which the listener checks.
using stream_wait = std::function<bool(const stream_packets&)>;

// The count is copied into the returned function, which may therefore outlive this call. The
// listener asks it again after each packet, so a wait that succeeds ends on exactly this count and
// the tests may compare with EXPECT_EQ.
stream_wait frames(int count)
{
    return [count](const stream_packets& seen) { return seen.frame_ends >= count; };
}

const stream_wait first_packet = [](const stream_packets& seen) { return seen.packets > 0; };

// Listens on the group's port and the port above on the machine until what
// came in on RTP is enough or the limit has passed, and for RTCP until the
// first sender report or the limit.
class stream_listener {
public:
    // The pair is kept by reference and has to outlive the listener; the tests use listeners as
    // temporaries within one statement.
    stream_listener(const qvl_netns_pair& machines, int port) : machines_(machines), port_(port) {}

    // On Linux a thread can change its network namespace by itself, so the listening is done in a
    // thread of its own and the test's thread stays on the lower machine. The join makes it valid
    // to capture locals by reference and to read the counts afterwards.
    stream_packets listen(const stream_wait& enough, std::chrono::milliseconds limit)
    {
        stream_packets seen;
        std::thread([&] {
            qvl_netns_visit visit(machines_, qvl_netns_pair::higher);
            // A socket belongs to the namespace it is created in, so both are opened after the
            // visit has begun.
            const int rtp = joined_socket(port_);
            const int rtcp = joined_socket(port_ + 1);
            const auto start = std::chrono::steady_clock::now();
            uint32_t last_stamp = 0;
            // The first frame end has no predecessor to measure from, so 100 frame ends give 99
            // checked steps.
            bool stamped = false;
            while (true) {
                const bool in_time = std::chrono::steady_clock::now() - start < limit;
                // RTP counting closes before the loop ends: if the hundredth frame end comes
                // before a sender report, the loop goes on for RTCP alone and leaves the RTP
                // counts as they are.
                const bool rtp_open = in_time && !enough(seen);
                if (!rtp_open && (seen.sender_reports > 0 || !in_time))
                    break;
                pollfd sockets[] = {{rtp, POLLIN, 0}, {rtcp, POLLIN, 0}};
                // The timeout of 100 ms brings the loop back to its time check even when nothing
                // arrives; an error of poll() takes the same way round.
                if (poll(sockets, 2, 100) <= 0)
                    continue;
                // Larger than the longest UDP datagram, so none is cut off.
                uint8_t packet[65536];
                // Stays -1 when the kernel hands over no TTL, which then counts as a wrong one.
                int ttl = -1;
                if (sockets[0].revents & POLLIN) {
                    // Read even when RTP is no longer counted: a datagram left in the socket would
                    // make poll() return at once in each round and the wait for RTCP would spin.
                    const ssize_t size = receive(rtp, packet, sizeof packet, ttl);
                    // The size is -1 after a failed read, so this test covers that as well as a
                    // datagram too short for the header. A sender report that is ready in the same
                    // round stays queued for a later one.
                    if (!rtp_open || size < 12)
                        continue;
                    ++seen.packets;
                    // The same 7 stands behind the group address in the session description's c=
                    // line. No router lies between the sender and a receiver that sees the value
                    // unchanged.
                    seen.wrong_ttl += ttl != 7;
                    // The low seven bits of the second byte are the payload type; the mask takes
                    // off the marker bit above them. 32 is the static type for MPEG video.
                    seen.other_payload_types += (packet[1] & 0x7f) != 32;
                    if (packet[1] & 0x80) {
                        // The stamp is in bytes 4 to 7, highest first. The casts come before the
                        // shifts because a byte would otherwise be promoted to a signed int, and
                        // shifting a large one by 24 would reach the sign bit.
                        const uint32_t stamp = uint32_t(packet[4]) << 24 | uint32_t(packet[5]) << 16 |
                                               uint32_t(packet[6]) << 8 | packet[7];
                        // The unsigned difference stays right when the stamp wraps: from
                        // 0xFFFFFF00 to 0x00000D10 it is 0xE10, which is 3600. A frame end that
                        // got lost shows as a step of 7200 and is counted.
                        seen.wrong_steps += stamped && stamp - last_stamp != 3600;
                        last_stamp = stamp;
                        stamped = true;
                        ++seen.frame_ends;
                    }
                }
                if (sockets[1].revents & POLLIN) {
                    const ssize_t size = receive(rtcp, packet, sizeof packet, ttl);
                    // 200 is the RTCP packet type of a sender report. Eight bytes are the common
                    // header and the sender's identifier; the size is tested first, so a failed
                    // read never looks into the buffer.
                    seen.sender_reports += size >= 8 && packet[1] == 200;
                }
            }
            close(rtp);
            close(rtcp);
        }).join();
        return seen;
    }

private:
    // A UDP socket that has joined the stream's group on the given port of the machine the calling
    // thread is visiting.
    static int joined_socket(int port)
    {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        // Set before bind(), so that several receivers on this machine can hold the same group and
        // port at once.
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Makes the kernel attach the TTL to each datagram as control data, where receive() picks
        // it up.
        setsockopt(s, IPPROTO_IP, IP_RECVTTL, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        // Binding to the group's address instead of any address keeps out datagrams sent to this
        // port for another destination.
        inet_pton(AF_INET, stream_group, &address.sin_addr);
        bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ip_mreq group{};
        inet_pton(AF_INET, stream_group, &group.imr_multiaddr);
        // The membership is asked for on the interface with this machine's own address, so it does
        // not depend on which route the kernel would pick.
        inet_pton(AF_INET, qvl_netns_pair::address(qvl_netns_pair::higher), &group.imr_interface);
        setsockopt(s, IPPROTO_IP, IP_ADD_MEMBERSHIP, &group, sizeof group);
        return s;
    }

    // Takes one datagram and its TTL. It uses recvmsg() because a plain recv() has no way to
    // return control data. The ttl is written only when the kernel supplied one, so the caller
    // sets the value that stands for "none".
    static ssize_t receive(int s, uint8_t* packet, size_t size, int& ttl)
    {
        iovec part{packet, size};
        // The kernel writes cmsghdr records here, hence the alignment. 64 bytes leave ample room
        // for the one int that is asked for.
        alignas(cmsghdr) char control[64];
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(s, &message, 0);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL)
                ttl = *reinterpret_cast<int*>(CMSG_DATA(c));
        }
        return got;
    }

    const qvl_netns_pair& machines_;
    // The RTP port; RTCP is expected on the port above it.
    int port_;
};

// A keystone file's text without the widget ids, which every load renews.
std::string stream_file_without_ids(const std::string& text)
{
    wxString plain = wxString::FromUTF8(text);
    // The blank in front belongs to the pattern, so only an attribute named exactly id goes:
    // <Pivot id="12" transX="0.5"> becomes <Pivot transX="0.5">, while a name that merely ends in
    // id stays.
    wxRegEx(" id=\"[0-9]+\"").ReplaceAll(&plain, "");
    return plain.utf8_string();
}

// The helpers build on one another. on_lower_machine() comes first, since it creates the pair that
// the listener and decode_on_higher_machine() use; then create_network_grabber(), then
// streaming(), and only then is there something to receive.
class network_grabber_test : public qvl_grabber_test {
protected:
    void SetUp() override
    {
        qvl_grabber_test::SetUp();
        // The board gives the output known squares, which board_differences() later looks for in
        // the decoded picture.
        show_board();
    }

    void TearDown() override
    {
        // The visit ends before the base class tears down. After a skipped test there is none, and
        // the reset does nothing.
        visit.reset();
        qvl_grabber_test::TearDown();
    }

    // The test's program runs on the lower machine of the pair: the
    // threads it starts from now on stay there.
    bool on_lower_machine()
    {
        // Has to run before the first grabber is created, because a thread inherits the namespace
        // of the thread that starts it. Where the pair is unavailable, the caller skips the test
        // with the reason from unavailable().
        if (!qvl_netns_pair::unavailable().empty())
            return false;
        machines = std::make_unique<qvl_netns_pair>();
        visit = std::make_unique<qvl_netns_visit>(*machines, qvl_netns_pair::lower);
        return machines->ready() && visit->entered();
    }

    // "Create Element" with "Network Grabber", the dialog answered with the
    // size over the whole output.
    qvl_keystone2grabber_ipsink& create_network_grabber(int width, int height)
    {
        // The macro fails the test if no such dialog opens while the statement runs. Position and
        // section are fractions of the output, so 0, 0 and 1, 1 cover all of it.
        wxTEST_DIALOG(keystone().create_element(_("Network Grabber")),
                      qvl_expect_ipgrabber([=](qvl_dialog_ipgrabber& dialog) {
                          dialog.width_field->SetValue(width);
                          dialog.height_field->SetValue(height);
                          dialog.x_field->SetValue("0");
                          dialog.y_field->SetValue("0");
                          dialog.section_width_field->SetValue("1");
                          dialog.section_height_field->SetValue("1");
                          return wxID_OK;
                      }));
        // Relies on a new element going to the end of the list. The tests get a plain reference
        // that owns nothing, so they do not touch a grabber again after delete_element() or after
        // loading another file.
        auto* grabber = dynamic_cast<qvl_keystone2grabber_ipsink*>(keystone().elements().back().get());
        EXPECT_NE(grabber, nullptr);
        return *grabber;
    }

    // With the base port in the settings, a network grabber whose stream
    // has started.
    qvl_keystone2grabber_ipsink& streaming_from_base_port(int base)
    {
        // Written before the first grabber exists, so that the ports of the first stream already
        // come from it.
        qvl_use<qvl_settings>()->set_int("/io/rtp", "base_port", base);
        qvl_keystone2grabber_ipsink& grabber = create_network_grabber(stream_width, stream_height);
        EXPECT_TRUE(streaming(grabber));
        return grabber;
    }

    // Runs the events until the grabber's stream has started (its label is
    // set), then frame steps so that it sends the grab.
    bool streaming(qvl_keystone2grabber_ipsink& grabber)
    {
        // False when the label does not change in time; a stream that was refused or still waits
        // for its size ends up here too.
        if (!qvl_run_events_until([&] { return grabber.get_label().StartsWith("rtsp://"); }))
            return false;
        for (int i = 0; i < 3; ++i)
            step();
        return true;
    }

    // FFmpeg on the higher machine decodes five pictures of the input; the
    // last as R, G, B, top row first; empty when it could not.
    std::vector<uint8_t> decode_on_higher_machine(const std::vector<std::string>& input)
    {
        // The two machines differ in their network, not in their files, so what FFmpeg writes
        // there can be read here.
        const std::string out = folder.path() + "/decoded.rgb";
        // The outer timeout stops FFmpeg after 60 seconds with a failing status, so a stream that
        // never arrives gives an empty result instead of a hanging test. -y lets a second decode
        // in one test overwrite the first one's file.
        std::vector<std::string> command{"timeout", "60", "ffmpeg", "-v", "error", "-y"};
        command.insert(command.end(), input.begin(), input.end());
        // Raw rgb24 has neither header nor row padding: five pictures of 320 x 240 pixels are 5 x
        // 230400 = 1152000 bytes.
        command.insert(command.end(), {"-frames:v", "5", "-f", "rawvideo", "-pix_fmt", "rgb24", out});
        if (qvl_run_command(machines->run_on(qvl_netns_pair::higher, command)) != 0)
            return {};
        std::ifstream file(out, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const size_t picture = size_t(stream_width) * stream_height * 3;
        // The exact size is required, which rules out both missing pictures and pictures of
        // another size; the last one could not be cut out at the right place otherwise.
        if (bytes.size() != 5 * picture)
            return {};
        return std::vector<uint8_t>(bytes.end() - static_cast<std::ptrdiff_t>(picture), bytes.end());
    }

    // The squares of the helper board (8 x 8) whose centres in the decoded
    // picture differ from the output by more than 16 in a colour.
    std::vector<std::string> board_differences(const std::vector<uint8_t>& picture)
    {
        // An empty picture yields an entry of its own, so that a failed decode cannot pass as "no
        // differences" and nothing is indexed below.
        if (picture.empty())
            return {"nothing decoded"};
        const std::vector<qvl_rgba> output = frame();
        std::vector<std::string> differences;
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                // Samples the middle of a square, away from its edges, where lossy coding blurs
                // the colours of neighbours into each other.
                const qvl_rgba expected = at(output, column * width / 8 + width / 16, row * height / 8 + height / 16);
                const int x = column * stream_width / 8 + stream_width / 16;
                // The output is read with its bottom row first and the decoded picture with its
                // top row first, so the row is turned over: row 0 is sampled at y = 239 - 15 =
                // 224, row 7 at 239 - 225 = 14.
                const int y = stream_height - 1 - (row * stream_height / 8 + stream_height / 16);
                // Three bytes a pixel: column 3 of row 0 is at x = 140, y = 224, thus at byte (224
                // x 320 + 140) x 3 = 215460.
                const uint8_t* pixel = &picture[size_t(y * stream_width + x) * 3];
                // The bytes are promoted to int before the subtraction, so a darker pixel gives a
                // negative difference, not a wrapped one. A colour of 239 for 255 still passes,
                // 238 does not.
                if (std::abs(pixel[0] - expected[0]) > 16 || std::abs(pixel[1] - expected[1]) > 16 ||
                    std::abs(pixel[2] - expected[2]) > 16)
                    differences.push_back(std::to_string(column) + "," + std::to_string(row) + ": " +
                                          std::to_string(pixel[0]) + " " + std::to_string(pixel[1]) + " " +
                                          std::to_string(pixel[2]) + " for " + std::to_string(expected[0]) + " " +
                                          std::to_string(expected[1]) + " " + std::to_string(expected[2]));
            }
        }
        return differences;
    }

    qvl_temp_folder folder;
    // Declared before the visit, which is made from it: members are destroyed in reverse order, so
    // the visit is gone before the pair.
    std::unique_ptr<qvl_netns_pair> machines;
    std::unique_ptr<qvl_netns_visit> visit;
};

} // namespace

TEST_F(network_grabber_test, streams_its_region_to_rtsp_and_multicast_receivers_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    qvl_keystone2grabber_ipsink& grabber = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(grabber));
    // The number 1 needs a process that has not made a stream before, as the counting goes on for
    // as long as the process lives.
    EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_1", grabber.get_label());

    // 8888 is the base port when the settings name no other. 100 frames are four seconds of video;
    // the minute allows for a slow machine.
    const stream_packets seen =
        stream_listener(*machines, 8888).listen(frames(100), std::chrono::seconds(60));
    // Exact because counting stops on the hundredth frame end; fewer mean that the limit passed
    // first.
    EXPECT_EQ(100, seen.frame_ends);
    EXPECT_EQ(0, seen.other_payload_types);
    EXPECT_EQ(0, seen.wrong_ttl);
    EXPECT_EQ(0, seen.wrong_steps);
    EXPECT_GT(seen.sender_reports, 0);

    // Here the receiver starts from the address in the label alone and learns the group and the
    // ports from the RTSP server.
    const std::vector<uint8_t> decoded =
        decode_on_higher_machine({"-rtsp_transport", "udp_multicast", "-i", grabber.get_label().utf8_string()});
    EXPECT_EQ(std::vector<std::string>{}, board_differences(decoded));
}

TEST_F(network_grabber_test, saves_a_session_description_that_receivers_need_alone_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    qvl_keystone2grabber_ipsink& grabber = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(grabber));

    // "Make SDP file" on the grabber's page.
    qvl_keystone2element::select_list({qvl_ptr<qvl_keystone2element>(&grabber)});
    keystone().show_network_grabber_panel();
    qvl_mouseevent release;
    // The buttons act on the release, so the tests send no press before it.
    release.state = qvl_mouse::release;
    const std::string file = folder.path() + "/qvlstream_1.sdp";
    wxTEST_DIALOG(keystone().network_grabber_page().sdp_button().on_mouse(release),
                  qvl_expect_file_dialog(wxString::FromUTF8(file)));
    std::ifstream saved(file);
    std::vector<std::string> lines;
    // The lines of a session description end in CR LF and getline() takes off only the LF. For a
    // line of nothing but a CR, find_last_not_of() gives npos, and npos + 1 is 0, so the line
    // becomes empty.
    for (std::string line; std::getline(saved, line);)
        lines.push_back(line.substr(0, line.find_last_not_of("\r") + 1));
    for (const char* wanted : {"s=Session streamed by Quorvelle", "i=Quorvelle", "c=IN IP4 239.255.42.42/7",
                               "b=AS:20972", "m=video 8888 RTP/AVP 32"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), wanted), lines.end()) << wanted << " in\n" << qvl_read_file(file);

    // FFmpeg opens the streams named in a local file only over protocols it has been allowed, so
    // udp and rtp are listed beside file. The RTSP server is not asked.
    const std::vector<uint8_t> decoded = decode_on_higher_machine({"-protocol_whitelist", "file,udp,rtp", "-i", file});
    EXPECT_EQ(std::vector<std::string>{}, board_differences(decoded));
}

TEST_F(network_grabber_test, streams_get_ports_and_names_that_are_never_handed_out_twice_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    qvl_keystone2grabber_ipsink& first = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(first));
    qvl_keystone2grabber_ipsink& second = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(second));
    EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_2", second.get_label());
    // Each stream takes a pair of ports, RTP and the RTCP port above it: the first has 8888 and
    // 8889, so the second starts at 8890.
    EXPECT_EQ(25, stream_listener(*machines, 8890).listen(frames(25), std::chrono::seconds(30)).frame_ends);

    // Deleting the first stream frees its name and ports, and the third must still not get them:
    // it is qvlstream_3 on 8888 + 2 x 2 = 8892.
    keystone().delete_element(qvl_ptr<qvl_keystone2element>(&first));
    qvl_keystone2grabber_ipsink& third = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(third));
    EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_3", third.get_label());
    EXPECT_EQ(25, stream_listener(*machines, 8892).listen(frames(25), std::chrono::seconds(30)).frame_ends);
    for (qvl_keystone2grabber_ipsink* grabber : {&second, &third}) {
        const std::vector<uint8_t> decoded = decode_on_higher_machine(
            {"-rtsp_transport", "udp_multicast", "-i", grabber->get_label().utf8_string()});
        EXPECT_EQ(std::vector<std::string>{}, board_differences(decoded)) << grabber->get_label();
    }

    // A size the encoder refuses: the reason, and no address that leads
    // nowhere.
    qvl_recorded_log log;
    qvl_keystone2grabber_ipsink& refused = create_network_grabber(4096, 16);
    // The end of the stream and its message need not arrive in the same round of events, so both
    // are awaited before the log is read.
    ASSERT_TRUE(qvl_run_events_until([&] { return refused.stream_ended() && !log.texts().empty(); }));
    EXPECT_NE(log.texts().back().find("Network Grabber \"Net Grabber\": its stream of 4096 x 16 pixels cannot start"),
              std::string::npos)
        << log.texts().back();
    EXPECT_FALSE(refused.get_label().StartsWith("rtsp://"));
}

// base_port 0 left every stream setting the server up again; it is refused
// once and the streams take their ports from 8888 on.
TEST_F(network_grabber_test, a_base_port_no_port_pair_can_follow_is_reported_and_8888_taken_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    // Counts dialogs during the test, to show that the report about the setting opens none.
    qvl_dialog_counter boxes;
    qvl_boxing_log log;
    qvl_keystone2grabber_ipsink& first = streaming_from_base_port(0);
    qvl_keystone2grabber_ipsink& second = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(second));
    EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_1", first.get_label());
    EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_2", second.get_label());
    // The second stream on 8890 shows that the pairs are counted from the default 8888, not from
    // the refused 0.
    EXPECT_EQ(25, stream_listener(*machines, 8890).listen(frames(25), std::chrono::seconds(30)).frame_ends);
    // wxWidgets may hold messages back until the log is flushed; without this, a box still to come
    // would be missed by the count below.
    wxLog::FlushActive();
    EXPECT_EQ(boxes.count, 0) << "reported into the log, not in a box over the show";
    const std::vector<std::string> lines = log.lines();
    // Two streams have started by now, so a count of 1 shows that the setting is not reported once
    // for each. The text is matched in two parts because the path of the settings file stands
    // between them. The range ends at 65534 since the RTCP port above must not pass 65535.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.find("Settings: base_port under /io/rtp in ") == 0 &&
                                       line.find("holds \"0\", not a number from 1 to 65534; its default 8888 "
                                                 "is used.") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(lines);
}

// The last pair of ports, 65534 and 65535, goes to one stream; the next
// stream's ports would lie beyond 65535, so it does not start and says why.
TEST_F(network_grabber_test, the_last_port_pair_goes_to_one_stream_and_the_next_is_refused_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    qvl_recorded_log log;
    streaming_from_base_port(65534);
    const stream_packets seen =
        stream_listener(*machines, 65534).listen(frames(25), std::chrono::seconds(30));
    EXPECT_EQ(25, seen.frame_ends);
    EXPECT_EQ(0, seen.wrong_steps);
    EXPECT_GT(seen.sender_reports, 0) << "RTCP on 65535";
    // Its pair would begin at 65534 + 2 = 65536, one more than the highest port.
    qvl_keystone2grabber_ipsink& beyond = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(qvl_run_events_until([&] { return beyond.stream_ended() && !log.texts().empty(); }));
    EXPECT_NE(log.texts().back().find("Network Grabber \"Net Grabber\": its stream cannot start, no pair of an RTP "
                                      "and an RTCP port below 65536 is left after base_port 65534"),
              std::string::npos)
        << log.texts().back();
    EXPECT_FALSE(beyond.get_label().StartsWith("rtsp://"));
}

TEST_F(network_grabber_test, without_port_9000_nothing_streams_and_the_reason_is_given_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    // Opened after on_lower_machine(), so it takes the port in the same namespace in which the
    // server will ask for it. The zeroed address means any interface, so no address of that
    // machine has the port left.
    const int taken = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9000);
    ASSERT_EQ(0, bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(taken, 1));
    // The server's reason is printed to stderr rather than logged, so it is captured from before
    // the grabber is created.
    testing::internal::CaptureStderr();
    qvl_keystone2grabber_ipsink& grabber = create_network_grabber(stream_width, stream_height);
    const bool ended = qvl_run_events_until([&] { return grabber.stream_ended(); });
    // The capture is ended and the socket closed before the first ASSERT, which would leave the
    // test at once and skip both.
    const std::string printed = testing::internal::GetCapturedStderr();
    close(taken);
    ASSERT_TRUE(ended);
    EXPECT_NE(printed.find("Failed to create RTSP server: "), std::string::npos) << printed;
    // Without its first letter the text matches whether the message writes "Address" or "address".
    EXPECT_NE(printed.find("ddress already in use"), std::string::npos) << printed;
    EXPECT_FALSE(grabber.get_label().StartsWith("rtsp://"));
    // Nothing is expected, so the listener stays for the whole second before it reports 0.
    EXPECT_EQ(0, stream_listener(*machines, 8888).listen(first_packet, std::chrono::seconds(1)).packets);
}

// A stream starts once both sides of the grab size are above 0; a grabber
// that waits for its size goes at once.
TEST_F(network_grabber_test, a_stream_waits_for_both_sides_of_its_size_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    // The numbers go to grabbers in the order of their creation, whether they stream yet or not:
    // this one holds 1, the next 2, and the sized one gets 3 although it starts first.
    qvl_keystone2grabber_ipsink& waiting = create_network_grabber(0, stream_height);
    qvl_keystone2grabber_ipsink& nothing = create_network_grabber(0, 0);
    qvl_keystone2grabber_ipsink& sized = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(sized));
    EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_3", sized.get_label());
    // Waiting is a state of its own, neither ended nor announced, so the grabber can still start
    // later.
    EXPECT_FALSE(waiting.stream_ended());
    EXPECT_FALSE(waiting.get_label().StartsWith("rtsp://"));

    // One grabber is deleted while it still waits; the other must start with the number it has
    // held from the beginning.
    keystone().delete_element(qvl_ptr<qvl_keystone2element>(&nothing));
    waiting.set_grab_size(stream_width, stream_height);
    ASSERT_TRUE(streaming(waiting));
    EXPECT_EQ("rtsp://198.18.1.10:9000/qvlstream_1", waiting.get_label());
    const std::vector<uint8_t> decoded =
        decode_on_higher_machine({"-rtsp_transport", "udp_multicast", "-i", waiting.get_label().utf8_string()});
    EXPECT_EQ(std::vector<std::string>{}, board_differences(decoded));

    // A picture of 2 x 2 pixels codes to more bytes than it has: it is sent
    // all the same (the payloader packs several such pictures together).
    qvl_keystone2grabber_ipsink& tiny = create_network_grabber(2, 2);
    ASSERT_TRUE(streaming(tiny));
    // The fourth grabber of this process, so its ports begin at 8888 + 3 x 2 = 8894.
    EXPECT_GT(stream_listener(*machines, 8894).listen(first_packet, std::chrono::seconds(30)).packets, 0);
}

namespace {

// The texts an operator reads in a dialog, in the order of its windows: box
// labels and the labels of the fields.
std::vector<std::string> dialog_texts(const wxWindow& window)
{
    // Walks the windows depth first and puts a window's own label before those of its children, so
    // the heading of a box precedes its fields. Buttons and input fields are passed over, but
    // their children are still visited.
    std::vector<std::string> texts;
    for (const wxWindow* child : window.GetChildren()) {
        if (dynamic_cast<const wxStaticBox*>(child) || dynamic_cast<const wxStaticText*>(child))
            texts.push_back(child->GetLabel().utf8_string());
        const std::vector<std::string> inner = dialog_texts(*child);
        texts.insert(texts.end(), inner.begin(), inner.end());
    }
    return texts;
}

} // namespace

TEST_F(network_grabber_test, the_settings_dialog_places_the_region_and_keeps_a_streaming_size_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    const auto size_of = [](qvl_keystone2grabber& grabber) {
        int32_t w = 0;
        int32_t h = 0;
        grabber.get_grab_size(w, h);
        return std::to_string(w) + " x " + std::to_string(h);
    };
    // The centre of the region followed by two opposite corners as offsets from it: pivot 1 has
    // the negative offsets, pivot 2 the positive ones.
    const auto place_of = [](qvl_keystone2grabber& grabber) {
        return std::vector<float>{grabber.trans_x,          grabber.trans_y,          grabber.pivot(1)->trans_x,
                                  grabber.pivot(1)->trans_y, grabber.pivot(2)->trans_x, grabber.pivot(2)->trans_y};
    };
    // Compares with a tolerance because the positions are floats worked out from decimal text,
    // where 0.3 + 0.4 / 2 need not give exactly 0.5.
    const auto near = [](const std::vector<float>& a, const std::vector<float>& b) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (std::abs(a[i] - b[i]) > 1e-6f)
                return false;
        }
        return true;
    };

    // A new grabber whose dialog is cancelled; the dialog names each field.
    std::vector<std::string> texts;
    wxTEST_DIALOG(keystone().create_element(_("Network Grabber")),
                  qvl_expect_ipgrabber([&](qvl_dialog_ipgrabber& dialog) {
                      texts = dialog_texts(dialog);
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ((std::vector<std::string>{"Grabber Size and Position", "Grab width in pixel", "Grab height in pixel",
                                        "Grab position x", "Grab position y", "Grab section x", "Grab section y"}),
              texts);
    // Cancelling the dialog does not take back the element: it stays in the list with its default
    // size and place.
    auto& cancelled = dynamic_cast<qvl_keystone2grabber_ipsink&>(*keystone().elements().back());
    EXPECT_EQ("256 x 256", size_of(cancelled));
    EXPECT_TRUE(near({0.25f, 0.25f, -0.1f, -0.1f, 0.1f, 0.1f}, place_of(cancelled)));

    // One placed with the fields, opened again from its page.
    wxTEST_DIALOG(keystone().create_element(_("Network Grabber")),
                  qvl_expect_ipgrabber([](qvl_dialog_ipgrabber& dialog) {
                      dialog.width_field->SetValue(320);
                      dialog.height_field->SetValue(240);
                      dialog.x_field->SetValue("0.3");
                      dialog.y_field->SetValue("0.4");
                      dialog.section_width_field->SetValue("0.4");
                      dialog.section_height_field->SetValue("0.2");
                      return wxID_OK;
                  }));
    auto& placed = dynamic_cast<qvl_keystone2grabber_ipsink&>(*keystone().elements().back());
    // From the fields above: the centre is 0.3 + 0.4 / 2 = 0.5 across and 0.4 + 0.2 / 2 = 0.5 up,
    // the corners lie half a section away, 0.2 and 0.1.
    const std::vector<float> placed_at{0.5f, 0.5f, -0.2f, -0.1f, 0.2f, 0.1f};
    EXPECT_TRUE(near(placed_at, place_of(placed)));
    ASSERT_TRUE(streaming(placed));
    qvl_keystone2element::select_list({qvl_ptr<qvl_keystone2element>(&placed)});
    keystone().show_network_grabber_panel();
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "Network");
    qvl_mouseevent release;
    release.state = qvl_mouse::release;
    std::vector<std::string> shown;
    // Confirming the dialog unchanged must leave the grabber as it is, just as cancelling does.
    // Confirming also sends the values back through six-decimal text, which must not move the
    // region.
    for (const int answer : {wxID_OK, wxID_CANCEL}) {
        wxTEST_DIALOG(keystone().network_grabber_page().settings_button().on_mouse(release),
                      qvl_expect_ipgrabber([&](qvl_dialog_ipgrabber& dialog) {
                          // The position is worked back from centre and corners: 0.5 - 0.2 gives
                          // 0.300000 again, and the section is 0.2 - (-0.2) = 0.400000. The size
                          // fields are disabled because the stream is already running at that
                          // size.
                          shown = {std::to_string(dialog.width_field->GetValue()),
                                   std::to_string(dialog.height_field->GetValue()),
                                   dialog.width_field->IsEnabled() ? "enabled" : "disabled",
                                   dialog.height_field->IsEnabled() ? "enabled" : "disabled",
                                   dialog.x_field->GetValue().utf8_string(),
                                   dialog.y_field->GetValue().utf8_string(),
                                   dialog.section_width_field->GetValue().utf8_string(),
                                   dialog.section_height_field->GetValue().utf8_string()};
                          return answer;
                      }));
        EXPECT_EQ((std::vector<std::string>{"320", "240", "disabled", "disabled", "0.300000", "0.400000", "0.400000",
                                            "0.200000"}),
                  shown);
        EXPECT_EQ("320 x 240", size_of(placed)) << answer;
        EXPECT_TRUE(near(placed_at, place_of(placed))) << answer;
    }
    // A page handed no elements keeps its buttons' grabber.
    keystone().network_grabber_page().set_elements({});
    // Set inside the answer, so it proves that the dialog was opened for a grabber.
    bool reached = false;
    wxTEST_DIALOG(keystone().network_grabber_page().settings_button().on_mouse(release),
                  qvl_expect_ipgrabber([&](qvl_dialog_ipgrabber&) {
                      reached = true;
                      return wxID_CANCEL;
                  }));
    EXPECT_TRUE(reached);
    step();
    // Only that five pictures of the right size arrive is checked: the region is a part of the
    // output, and board_differences() compares with the whole.
    EXPECT_FALSE(
        decode_on_higher_machine({"-rtsp_transport", "udp_multicast", "-i", placed.get_label().utf8_string()}).empty());

    // Saved, loaded and saved again: the same file.
    ASSERT_TRUE(save("first.qvlkeystone2"));
    // From here on the earlier references are not used any more, since the layout has been
    // replaced by the loaded one.
    ASSERT_TRUE(load_fresh("first.qvlkeystone2"));
    ASSERT_TRUE(save("second.qvlkeystone2"));
    const std::string first = qvl_read_file(path("first.qvlkeystone2"));
    EXPECT_NE(first.find("<Keystone2Grabber_IPSink grabsize_x=\"320\" grabsize_y=\"240\">"), std::string::npos)
        << first;
    // Comparing the whole text catches any attribute that is lost or changed on the way, with only
    // the ids left out.
    EXPECT_EQ(stream_file_without_ids(first), stream_file_without_ids(qvl_read_file(path("second.qvlkeystone2"))));
}

// A machine without a route to the multicast group (no network, or none for
// multicast): the grabber says why its stream does not start, and the
// program goes on.
TEST_F(network_grabber_test, without_a_route_to_the_group_the_stream_says_why_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    ASSERT_EQ(0, qvl_run_command(machines->run_on(qvl_netns_pair::lower, {"ip", "route", "del", "224.0.0.0/4"})));
    qvl_recorded_log log;
    qvl_keystone2grabber_ipsink& grabber = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(qvl_run_events_until([&] { return grabber.stream_ended() && !log.texts().empty(); }));
    EXPECT_NE(log.texts().back().find("no network route to the multicast group 239.255.42.42 (Network is unreachable)"),
              std::string::npos)
        << log.texts().back();
    EXPECT_FALSE(grabber.get_label().StartsWith("rtsp://"));
    // The frame loop has to get through further steps with a grabber whose stream has ended.
    for (int i = 0; i < 3; ++i)
        step();
}

TEST_F(network_grabber_test, a_press_takes_the_grabber_alone_and_each_page_reaches_its_own_grabber_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    qvl_keystone2grabber_ipsink& network = create_network_grabber(stream_width, stream_height);
    ASSERT_TRUE(streaming(network));
    // Takes any dialog type, so that one answer serves both kinds of settings dialog; it confirms
    // them unchanged.
    const auto answered = [](auto&) { return wxID_OK; };
    wxTEST_DIALOG(keystone().create_element(_("UVRA Grabber")), qvl_expect_uvra_settings(answered));
    const qvl_ptr<qvl_keystone2element> uvra = keystone().elements().back();
    const qvl_ptr<qvl_keystone2element> surface = keystone().elements().front();
    const qvl_ptr<qvl_keystone2element> grabber(&network);

    // A press on the grabber with others selected: it alone, and its page.
    qvl_keystone2element::select_list({surface, uvra});
    qvl_mouseevent press;
    press.state = qvl_mouse::press;
    network.on_mouse(press);
    EXPECT_EQ(qvl_keystone2element::get_selected(), std::vector<qvl_ptr<qvl_keystone2element>>{grabber});
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "Network");

    // Handed both grabbers in either order, the "Network" page's buttons
    // reach the network grabber and the "UVRA" page's the UVRA grabber.
    qvl_mouseevent release;
    release.state = qvl_mouse::release;
    const std::string sdp = folder.path() + "/handed.sdp";
    // Both orders are tried because a page that simply took the first or the last element would
    // pass with one of them.
    for (const auto& handed : {std::vector<qvl_ptr<qvl_keystone2element>>{uvra, grabber},
                               std::vector<qvl_ptr<qvl_keystone2element>>{grabber, uvra}}) {
        keystone().network_grabber_page().set_elements(handed);
        keystone().uvra_grabber_page().set_elements(handed);
        // Cancelled, as it is enough that the file dialog opens; were the page's grabber of the
        // wrong kind, the expected dialog would not appear.
        wxTEST_DIALOG(keystone().network_grabber_page().sdp_button().on_mouse(release),
                      qvl_expect_file_dialog(wxString::FromUTF8(sdp), wxID_CANCEL));
        wxTEST_DIALOG(keystone().network_grabber_page().settings_button().on_mouse(release),
                      qvl_expect_ipgrabber(answered));
        wxTEST_DIALOG(keystone().uvra_grabber_page().settings_button().on_mouse(release),
                      qvl_expect_uvra_settings(answered));
    }
}

// The network grabbers of one layout send at most 16 streams of 1920 x 1080
// pixels together (256 of 320 x 240 starved the frame loop of a machine of
// two cores for a minute): in a layout file of more, each grabber beyond
// is switched off with a line naming it and the file, the others keep
// their grab. The bound counts the grabs, not the streams that run: without
// a route to the group none starts, which keeps the test short.
TEST_F(network_grabber_test, a_layout_streams_at_most_its_bound_and_names_the_grabbers_beyond_own_display)
{
    if (!on_lower_machine())
        GTEST_SKIP() << qvl_netns_pair::unavailable();
    ASSERT_EQ(0, qvl_run_command(machines->run_on(qvl_netns_pair::lower, {"ip", "route", "del", "224.0.0.0/4"})));
    // One layout file: the sizes of its grabbers in file order, the index from which they are
    // refused, and the beginning of the reason that must be logged for them.
    struct layout_case {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
        size_t refused_from;
        const char* why;
    };
    const int most = qvl_keystone2grabber_ipsink::most_layout_streams;
    // The first case reaches the bound on the number with few pixels: 17 grabs of 16 x 16 are only
    // 4352. The second reaches the bound on pixels with two grabbers: 1920 x 1080 is the full
    // 2073600, so not even 256 more fit.
    const layout_case cases[] = {
        {"one stream more than the most", std::vector<std::pair<int, int>>(most + 1, {16, 16}), size_t(most),
         "the layout's other network grabbers send 16 streams, the most one layout sends"},
        {"a picture beside a full one", {{1920, 1080}, {16, 16}}, 1,
         "a grab of 16 x 16 pixels does not fit into the 2073600 pixels"},
    };
    // Corners half the output away from the centre at 0.5, 0.5, so that each grabber covers the
    // whole output and differs from the others only in size and name.
    const std::string corners = "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.5\" transY=\"0.5\"/>"
                                "</Keystone2Pivot><Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.5\" "
                                "transY=\"-0.5\"/></Keystone2Pivot><Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot "
                                "transX=\"0.5\" transY=\"0.5\"/></Keystone2Pivot><Keystone2Pivot u_coord=\"1\" "
                                "v_coord=\"1\"><Pivot transX=\"0.5\" transY=\"-0.5\"/></Keystone2Pivot>";
    for (const layout_case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = "<QuorvelleKeystone2File Version=\"2008\">";
        // The index goes into the element's name, so that the log lines can be matched to the
        // grabber they are about.
        for (size_t i = 0; i < c.sizes.size(); ++i)
            text += "<Keystone2Grabber_IPSink grabsize_x=\"" + std::to_string(c.sizes[i].first) + "\" grabsize_y=\"" +
                    std::to_string(c.sizes[i].second) + "\"><Keystone2Element iprecision=\"3\" inumpivots=\"2\" "
                    "type=\"10\" element_name=\"Net " + std::to_string(i) + "\"><Pivot transX=\"0.5\" "
                    "transY=\"0.5\"/>" + corners + "</Keystone2Element></Keystone2Grabber_IPSink>";
        resources->write("streams.qvlkeystone2", text + "</QuorvelleKeystone2File>");
        // A new log for each case, so it holds nothing from the load before.
        qvl_recorded_log log;
        ASSERT_TRUE(load("streams.qvlkeystone2"));
        // A refused grabber stays in the layout as an element; only its grab is switched off.
        ASSERT_EQ(keystone().elements().size(), c.sizes.size());
        std::vector<std::string> named;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            auto* grabber = dynamic_cast<qvl_keystone2grabber_ipsink*>(keystone().elements().at(i).get());
            ASSERT_NE(grabber, nullptr);
            // Starts at -1, which neither a kept nor a switched-off grab has, so a call that wrote
            // nothing would fail the checks.
            int32_t width = -1;
            int32_t height = -1;
            grabber->get_grab_size(width, height);
            // Refusal follows file order: once the bound is reached, the grabbers before it keep
            // their size and those from this index on have 0 x 0.
            const bool refused = i >= c.refused_from;
            EXPECT_EQ(width, refused ? 0 : c.sizes[i].first) << i;
            EXPECT_EQ(height, refused ? 0 : c.sizes[i].second) << i;
            if (refused)
                named.push_back("Keystone file " + path("streams.qvlkeystone2") + ": Network Grabber \"Net " +
                                std::to_string(i) + "\": " + c.why);
        }
        // Streams that cannot start without the route may log their own lines, so only those that
        // begin with the layout's message are compared.
        std::vector<std::string> lines = log.texts();
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [](const std::string& line) { return line.find("Keystone file") != 0; }),
                    lines.end());
        EXPECT_EQ(lines.size(), named.size()) << ::testing::PrintToString(log.texts());
        // The shorter length keeps the loop inside both lists when the counts already differ.
        // rfind() from position 0 tests for a prefix, as the expected text holds just the start of
        // each line.
        for (size_t i = 0; i < std::min(lines.size(), named.size()); ++i)
            EXPECT_EQ(lines[i].rfind(named[i], 0), 0u) << lines[i];
    }
}
