// The UVRA grabber against a real TCP pixel server on this machine: the
// greeting it reports, the frames it sends (clock, R, G, B of the region,
// nothing of old memory), a server that goes away, stops reading or sends
// half a greeting, a server that is not there; its settings dialog, its side
// page and its element in the keystone file.
#include "core/qvl_setting_ranges.h"
#include "tests/keystone/qvl_grabber_test.h"
#include "tests/support/qvl_boxing_log.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_netns.h"
#include "tests/support/qvl_pixel_server.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include "core/qvl_bufferpool.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "keystone/qvl_keystone2grabber_uvra.h"

#include <tinyxml.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// OK with the size and the region (left, bottom, width, height).
qvl_expect_uvra_settings uvra_settings(int width, int height, double x, double y, double w, double h)
{
    // The values are captured by copy because the answer runs when the dialog opens, after this
    // function has returned.
    return qvl_expect_uvra_settings([=](qvl_dialog_uvragrabber& dialog) {
        dialog.width_field->SetValue(width);
        dialog.height_field->SetValue(height);
        // The region goes through text with six significant digits: 151.0 / 256 = 0.58984375 is
        // typed as 0.589844, which is still row 151 of 256 to within a ten-thousandth of a row.
        dialog.x_field->SetValue(wxString::Format("%g", x));
        dialog.y_field->SetValue(wxString::Format("%g", y));
        dialog.section_width_field->SetValue(wxString::Format("%g", w));
        dialog.section_height_field->SetValue(wxString::Format("%g", h));
        return wxID_OK;
    });
}

qvl_expect_uvra_settings uvra_cancel()
{
    // Leaves the fields untouched, so what the grabber has afterwards is what it had without the
    // dialog.
    return qvl_expect_uvra_settings([](qvl_dialog_uvragrabber&) { return wxID_CANCEL; });
}

// Three 16-bit numbers, high byte first: 1, 0x0040 = 64 and 0x0020 = 32, reported as "V1 Matrix
// 64x32".
const std::vector<uint8_t> v1_greeting{0x00, 0x01, 0x00, 0x40, 0x00, 0x20};
// A read or write of a grabber whose server holds up the show may hold the
// frame step for the time-out and this much more, the wake-up of the wait,
// both read on the grabber's own clock (the grab itself and the events
// between the steps take what the machine gives them).
const int64_t wake_up_allowance_ms = 500;
// The time-out is in seconds and the limit in milliseconds, hence the factor of 1000.
const int64_t longest_transfer_ms = qvl_keystone2grabber_uvra::io_timeout_seconds * 1000 + wake_up_allowance_ms;

int64_t longest_transfer_ms_of(const qvl_keystone2grabber_uvra& grabber)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(grabber.longest_transfer()).count();
}

// The caller must leave four bytes from the offset on. Each byte is widened to 32 bits unsigned
// before its shift, since a byte of 0x80 or more moved up by 24 would not fit a signed int.
uint32_t big_endian_at(const std::vector<uint8_t>& bytes, size_t offset)
{
    return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) |
           (uint32_t(bytes[offset + 2]) << 8) | uint32_t(bytes[offset + 3]);
}

// The grabber's element of a saved keystone file, without the widgets' ids
// (every load gives new ones).
std::string uvra_element(const std::string& file)
{
    // The result runs from the opening tag up to, but without, the closing one. If either tag is
    // missing it is empty.
    const size_t start = file.find("<Keystone2Grabber_UVRA");
    const size_t end = file.find("</Keystone2Grabber_UVRA>");
    if (start == std::string::npos || end == std::string::npos)
        return {};
    // The space at the start of the pattern limits it to attributes called id, so one whose name
    // merely ends in those letters stays.
    return std::regex_replace(file.substr(start, end - start), std::regex(" id=\"[0-9]+\""), "");
}

// Compares red, green and blue and ignores a fourth component. One level of difference passes as
// rounding: 200 against 201 is near, 200 against 202 is not.
bool near_colour(const uint8_t* rgb, const qvl_rgba& expected)
{
    for (int c = 0; c < 3; ++c) {
        if (std::abs(int(rgb[c]) - int(expected[c])) > 1)
            return false;
    }
    return true;
}

// Puts the board on the output for each test, so that a grabbed region has known colours, and
// offers the ways to make a grabber and drive its frame steps. The keystone holds the grabbers it
// creates; the references the tests get are good until clear_elements.
class uvra_grabber_test : public qvl_grabber_test {
protected:
    void SetUp() override
    {
        qvl_grabber_test::SetUp();
        show_board();
    }
    void TearDown() override
    {
        // The elements go first, while what the base class set up is still there for them.
        keystone().clear_elements();
        qvl_grabber_test::TearDown();
    }

    // The grabber's server in the settings.
    static void serve_at(const std::string& host, int port)
    {
        // Has to run before the grabber connects. A change of the settings afterwards does not
        // move a connection that is already made.
        qvl_use<qvl_settings> settings;
        settings->set_string("/io/uvra/", "server_host", host);
        settings->set_int("/io/uvra/", "server_port", port);
    }
    // A UVRA grabber made with "Create Element", its dialog answered.
    qvl_keystone2grabber_uvra& create_uvra_grabber(const qvl_expect_uvra_settings& answer)
    {
        // The new element is found at the back of the keystone's list, so nothing may be added
        // between the dialog and the lookup.
        wxTEST_DIALOG(keystone().create_element(_("UVRA Grabber")), answer);
        auto* grabber = dynamic_cast<qvl_keystone2grabber_uvra*>(keystone().elements().back().get());
        EXPECT_NE(grabber, nullptr);
        return *grabber;
    }
    // A grabber of the size over the region, connected to the server.
    qvl_keystone2grabber_uvra& connected_grabber(const qvl_pixel_server& server, int width, int height, double x,
                                                 double y, double w, double h)
    {
        // The settings come first because answering the dialog already makes the grabber connect.
        serve_at("127.0.0.1", server.port());
        qvl_keystone2grabber_uvra& grabber = create_uvra_grabber(uvra_settings(width, height, x, y, w, h));
        // Only events run here, no frame step. That is enough for a numeric address; a host name
        // needs a step once its lookup is done.
        EXPECT_TRUE(qvl_run_events_until([&] { return grabber.connected(); }));
        return grabber;
    }
    // Frame steps until the server has the bytes.
    void steps_until_received(const qvl_pixel_server& server, size_t bytes)
    {
        // The byte count is the server's total so far. A caller that wants new bytes adds the
        // count it read before.
        EXPECT_TRUE(qvl_run_events_until([&] {
            step();
            return server.received_count() >= bytes;
        }));
    }
    // Frame steps, with the events between them, until the condition holds.
    void steps_until(const std::function<bool()>& condition)
    {
        EXPECT_TRUE(qvl_run_events_until([&] {
            step();
            qvl_run_events(0);
            return condition();
        }));
    }
    static size_t count_of(const std::vector<wxString>& lines, const wxString& text)
    {
        // Counts whole lines that are equal to the text, not lines that contain it.
        return static_cast<size_t>(std::count(lines.begin(), lines.end(), text));
    }
};

} // namespace

TEST_F(uvra_grabber_test, the_greeting_is_reported_with_its_signed_values)
{
    // The second case takes the numbers to the ends of their range: 0xFFFF reads as -1, 0x8000 as
    // -32768 and 0x7FFF as 32767.
    const struct {
        std::vector<uint8_t> greeting;
        const char* reported;
    } cases[] = {
        {v1_greeting, "Connected to UVRA Server V1 Matrix 64x32 "},
        {{0xFF, 0xFF, 0x80, 0x00, 0x7F, 0xFF}, "Connected to UVRA Server V-1 Matrix -32768x32767 "},
    };
    for (const auto& one : cases) {
        qvl_pixel_server server(one.greeting);
        ASSERT_TRUE(server.listening());
        // A log for each round, so a line of the round before cannot satisfy the wait.
        qvl_recorded_log log;
        qvl_keystone2grabber_uvra& grabber = connected_grabber(server, 4, 4, 0, 0, 1, 1);
        // The greeting is waited for separately, since a connection can stand before its greeting
        // has been read.
        EXPECT_TRUE(qvl_run_events_until([&] { return count_of(log.lines, one.reported) > 0; }))
            << one.reported;
        EXPECT_TRUE(grabber.connected());
        // Removes the grabber while this round's server and log still exist; both end with the
        // loop body.
        keystone().clear_elements();
    }
}

TEST_F(uvra_grabber_test, with_default_settings_the_grabber_asks_the_local_machine_at_port_9321)
{
    // Made directly, without the dialog and without serve_at, so it sees the settings' defaults.
    qvl_keystone2grabber_uvra grabber;
    EXPECT_EQ(grabber.server_port(), 9321);
    EXPECT_EQ(grabber.server_host(), "localhost");
    qvl_use<qvl_settings> settings;
    EXPECT_EQ(settings->get(qvl_ranges::uvra_port), 9321);
}

TEST_F(uvra_grabber_test, a_frame_is_the_clock_the_regions_pixels_row_by_row_from_y0_and_zeros)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    // The region's 18 rows are the output's rows 151 to 168, half of them on
    // a square of the board (32 pixels a side) and half on the one above,
    // and it keeps off the squares' sides.
    qvl_keystone2grabber_uvra& grabber =
        connected_grabber(server, 100, 18, 0.01, 151.0 / 256, 0.09, 18.0 / 256);
    // The board's colours are read from the output itself. Row 155 lies in the square of rows 128
    // to 159 and row 164 in the one of rows 160 to 191, so the region has nine rows in each.
    const std::vector<qvl_rgba> output = step();
    const qvl_rgba lower = at(output, 16, 155);
    const qvl_rgba upper = at(output, 16, 164);
    ASSERT_NE(lower, upper);
    // Old bytes in the pool's blocks must not reach the server.
    {
        qvl_use<qvl_bufferpool> pool;
        // The block has the size of one frame, so the pool can hand it out again for the next one.
        // If the grabber left its tail unwritten, 0xAB would show up in place of the zeros.
        void* old = pool->alloc(7204);
        std::memset(old, 0xAB, 7204);
        pool->recycle(old);
    }
    // Four bytes of clock and four for each pixel: 4 + 100 * 18 * 4 = 7204.
    const size_t frame_bytes = 7204;
    const size_t before = server.received_count();
    // The clock gets a value wider than 32 bits. Only the low half, 0x89ABCDEF at this point, has
    // room in the frame's first four bytes.
    global_clock = int64_t(0x1234) << 32 | 0x89ABCDEF;
    // Waits for two more frames, so that the last one was made after the clock and the old block
    // were set up.
    steps_until_received(server, before + 2 * frame_bytes);
    const std::vector<uint8_t> bytes = server.received();
    // The last 7204 bytes are one frame only if whole frames have arrived since the count was
    // taken.
    ASSERT_EQ((bytes.size() - before) % frame_bytes, 0u);
    const std::vector<uint8_t> frame(bytes.end() - frame_bytes, bytes.end());
    EXPECT_EQ(big_endian_at(frame, 0), static_cast<uint32_t>(global_clock.load()));
    // The grabbed rectangle may run either way up, and row 0 of the frame lies at y0. The expected
    // colours follow from that direction.
    const bool y0_above = grabber.grab_rectangle().y0 > grabber.grab_rectangle().y1;
    for (int row = 0; row < 18; ++row) {
        // If y0 is above, rows 0 to 8 are the upper square and rows 9 to 17 the lower; otherwise
        // the two halves change places.
        const qvl_rgba expected = (row < 9) == y0_above ? upper : lower;
        for (int column = 0; column < 100; ++column) {
            // Pixels are three bytes each behind the clock: row 9, column 0 starts at 4 + 900 * 3
            // = 2704.
            const uint8_t* rgb = &frame[4 + (size_t(row) * 100 + column) * 3];
            ASSERT_TRUE(near_colour(rgb, expected))
                << "row " << row << " column " << column << ": " << int(rgb[0]) << " " << int(rgb[1]) << " "
                << int(rgb[2]) << " against " << int(expected[0]) << " " << int(expected[1]) << " "
                << int(expected[2]) << " (other " << int(upper[0]) << " " << int(lower[0]) << ")";
        }
    }
    // The colours fill 1800 * 3 = 5400 of the 7200 bytes after the clock. The remaining 1800, from
    // offset 5404 on, must be zero.
    const std::vector<uint8_t> zeros(1800, 0);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 4 + 5400, frame.end()), zeros);
}

TEST_F(uvra_grabber_test, a_grabber_without_a_size_sends_only_the_clock)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    qvl_keystone2grabber_uvra& grabber = connected_grabber(server, 0, 0, 0, 0, 1, 1);
    // Starting from -1 shows that the zeros are really written by the call.
    int32_t width = -1;
    int32_t height = -1;
    grabber.get_grab_size(width, height);
    ASSERT_EQ(width, 0);
    ASSERT_EQ(height, 0);
    for (int i = 0; i < 3; ++i)
        step();
    // With no pixels a frame is just its four clock bytes, so this waits for four frames. Any
    // pixel data would most likely upset the multiple of four or the clock read at the end.
    steps_until_received(server, 4 * 4);
    EXPECT_EQ(server.received_count() % 4, 0u);
    const std::vector<uint8_t> bytes = server.received();
    EXPECT_EQ(big_endian_at(bytes, bytes.size() - 4), static_cast<uint32_t>(global_clock.load()));
}

TEST_F(uvra_grabber_test, a_server_that_closes_is_reported_once_and_gets_nothing_more)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    qvl_recorded_log log;
    qvl_keystone2grabber_uvra& grabber = connected_grabber(server, 8, 8, 0, 0, 1, 1);
    // One whole frame of 4 + 8 * 8 * 4 = 260 bytes, so the connection was in use before it is
    // closed.
    steps_until_received(server, 4 + 8 * 8 * 4);
    server.close_connection();
    const wxString lost = wxString::Format("No connection to server 127.0.0.1:%d", server.port());
    steps_until([&] { return !grabber.connected(); });
    // Taken once the grabber has noticed the loss. The ten steps that follow must add nothing to
    // it.
    const size_t received = server.received_count();
    for (int i = 0; i < 10; ++i)
        step();
    // Gives late socket events time to arrive, so that a second report of the loss would be in the
    // log before it is counted.
    qvl_run_events(100);
    EXPECT_EQ(count_of(log.lines, lost), 1u);
    // Besides the loss, only the greeting may be logged; a failed write, for instance, must not
    // add a line of its own.
    for (const wxString& line : log.lines)
        EXPECT_TRUE(line == lost || line.StartsWith("Connected to UVRA Server")) << line;
    EXPECT_EQ(server.received_count(), received);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(uvra_grabber_test, each_grabbers_socket_reports_to_that_grabber)
{
    qvl_pixel_server first(v1_greeting);
    qvl_pixel_server second(v1_greeting);
    ASSERT_TRUE(first.listening() && second.listening());
    qvl_recorded_log log;
    qvl_keystone2grabber_uvra& one = connected_grabber(first, 4, 4, 0, 0, 1, 1);
    qvl_keystone2grabber_uvra& other = connected_grabber(second, 4, 4, 0, 0, 1, 1);
    // Closing the second server must end only the second grabber's connection, and the one line
    // must carry that server's port.
    second.close_connection();
    steps_until([&] { return !other.connected(); });
    EXPECT_TRUE(one.connected());
    EXPECT_EQ(count_of(log.lines, wxString::Format("No connection to server 127.0.0.1:%d", second.port())), 1u);
}

TEST_F(uvra_grabber_test, a_server_that_stops_reading_holds_no_frame_step_longer_than_the_time_out)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    // Set before the grabber connects, so none of its frames are drained from the start.
    server.stop_reading();
    qvl_recorded_log log;
    // The size makes each frame 4 + 256 * 256 * 4 = 262148 bytes. The system's socket buffers fill
    // up, and from then on a write has to wait until the time-out ends it.
    qvl_keystone2grabber_uvra& grabber = connected_grabber(server, 256, 256, 0, 0, 1, 1);
    steps_until([&] { return !grabber.connected(); });
    // The limit applies to the longest single transfer, not to the time until the connection is
    // given up, which also includes the frames that still fitted.
    EXPECT_LT(longest_transfer_ms_of(grabber), longest_transfer_ms);
    ASSERT_FALSE(log.lines.empty());
    EXPECT_NE(log.lines.back().Find("took no frame"), wxNOT_FOUND) << log.lines.back();
}

TEST_F(uvra_grabber_test, half_a_greeting_closes_the_connection_within_the_time_out)
{
    // Five of the six bytes, and the server stays connected, so the read can end only by its
    // time-out.
    qvl_pixel_server server({0x00, 0x01, 0x00, 0x40, 0x00});
    ASSERT_TRUE(server.listening());
    qvl_recorded_log log;
    serve_at("127.0.0.1", server.port());
    qvl_keystone2grabber_uvra& grabber = create_uvra_grabber(uvra_settings(8, 8, 0, 0, 1, 1));
    const wxString short_read = "qvl_keystone2grabber_uvra: socket read error, did not receive enough info";
    // Waits for the log line rather than for connected() to turn false, which it also is before
    // the connection is made.
    steps_until([&] { return count_of(log.lines, short_read) == 1; });
    EXPECT_LT(longest_transfer_ms_of(grabber), longest_transfer_ms);
    EXPECT_FALSE(grabber.connected());
}

// A peer that answers with a stream of bytes instead of the protocol: one
// greeting line and one line on the bytes after it, however often the
// grabber tries again, and each try after a pause twice the last.
TEST_F(uvra_grabber_test, a_server_sending_more_than_its_greeting_is_dropped_and_tried_again_after_growing_pauses)
{
    std::vector<uint8_t> garbage = v1_greeting;
    // The six greeting bytes stay in front, so the greeting is read as usual and 4090 bytes of
    // 0x5A follow it.
    garbage.resize(4096, 0x5A);
    qvl_pixel_server server(garbage);
    ASSERT_TRUE(server.listening());
    // Counts dialogs while the log may open boxes, to show that the server's behaviour never
    // reaches the user as one.
    qvl_dialog_counter boxes;
    qvl_boxing_log log;
    const auto before = std::chrono::steady_clock::now();
    qvl_keystone2grabber_uvra& grabber = connected_grabber(server, 8, 8, 0, 0, 1, 1);
    EXPECT_TRUE(qvl_run_events_until([&] {
        step();
        return server.connections() >= 3;
    }));
    // Two pauses, of one and two seconds, lay between the three connections.
    EXPECT_GE(std::chrono::steady_clock::now() - before,
              qvl_keystone2grabber_uvra::first_retry_pause + 2 * qvl_keystone2grabber_uvra::first_retry_pause);
    // After pauses of one and two times the first, the next must be at least four times as long.
    EXPECT_GE(grabber.retry_pause(), 4 * qvl_keystone2grabber_uvra::first_retry_pause);
    for (int i = 0; i < 10; ++i)
        step();
    // wxWidgets can hold messages back until a flush, and a box would open only then. The flush
    // has to come before the count is checked.
    wxLog::FlushActive();
    EXPECT_EQ(boxes.count, 0) << "what a server does goes to the log";
    const std::vector<std::string> lines = log.lines();
    // Three connections or more, but only two lines: the repeats are not logged again.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "Connected to UVRA Server V1 Matrix 64x32 ");
    // A search from the back that may start only at position 0 is a test for the beginning of the
    // line; what follows is left open.
    EXPECT_EQ(lines[1].rfind("UVRA Grabber \"UVRA Grabber\": the server 127.0.0.1:" + std::to_string(server.port()) +
                                 " sent more than its greeting",
                             0),
              0u)
        << lines[1];

    // Connected by hand, the grabber says it all once more and starts with
    // the shortest pause.
    grabber.connect();
    // Checked before any events run, so no new drop can have lengthened the pause yet.
    EXPECT_EQ(grabber.retry_pause(), qvl_keystone2grabber_uvra::first_retry_pause);
    // Two more lines, the greeting and the drop, bring the log from two to four.
    EXPECT_TRUE(qvl_run_events_until([&] { return log.lines().size() == 4; }));
}

// The host is looked up on a thread of its own: the frame step connects
// once the answer has come.
TEST_F(uvra_grabber_test, the_servers_host_is_looked_up_off_the_main_thread)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    // A name, not a numeric address, so there is something to look up.
    serve_at("localhost", server.port());
    qvl_keystone2grabber_uvra& grabber = create_uvra_grabber(uvra_settings(8, 8, 0, 0, 1, 1));
    // Must be asked straight after the dialog, before a frame step can take up the answer.
    EXPECT_TRUE(grabber.looking_up()) << "the dialog's connect does not wait for the name service";
    // connected_grabber would not do here: it runs events without frame steps, and a step is what
    // picks up the looked-up address.
    EXPECT_TRUE(qvl_run_events_until([&] {
        step();
        return grabber.connected();
    }));
    steps_until_received(server, 4 + 8 * 8 * 4);
}

// A port beyond 16 bits is refused by name, not cut to the port it would
// name.
TEST_F(uvra_grabber_test, a_port_beyond_the_tcp_ports_is_refused_and_connects_nowhere)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    // Cut to 16 bits this would be the server's own port again: 9321 + 65536 = 74857, for example,
    // becomes 9321. A grabber that cut it would therefore show up as a connection to this server.
    const int beyond = server.port() + 65536;
    serve_at("127.0.0.1", beyond);
    qvl_recorded_log log;
    qvl_keystone2grabber_uvra& grabber = create_uvra_grabber(uvra_settings(8, 8, 0, 0, 1, 1));
    for (int i = 0; i < 5; ++i)
        step();
    // Leaves time for a connection to arrive before the count of zero is checked.
    qvl_run_events(200);
    EXPECT_FALSE(grabber.connected());
    EXPECT_EQ(server.connections(), 0);
    const std::vector<std::string> lines = log.texts();
    // The refusal names the setting, its path and the value as written, and appears once in spite
    // of the five steps.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& line) {
                                return line.find("server_port under /io/uvra/ in ") != std::string::npos &&
                                       line.find("holds \"" + std::to_string(beyond) + "\"") != std::string::npos;
                            }),
              1)
        << ::testing::PrintToString(lines);
}

// The server's address takes no frame: a connection to it would wait for
// minutes. Neither the dialog nor a frame step waits for it: after them the
// connection is still under way, nothing has failed.
TEST_F(uvra_grabber_test, a_server_that_is_not_there_holds_up_no_frame_step)
{
    qvl_netns_pair machines;
    // Where the network namespaces cannot be set up the test fails, with the reason, instead of
    // passing unchecked.
    ASSERT_TRUE(machines.ready()) << qvl_netns_pair::unavailable();
    const std::string silent = "198.18.1.30";
    ASSERT_TRUE(machines.add_silent_host(silent));
    serve_at(silent, qvl_ranges::uvra_port.fallback);
    qvl_recorded_log log;
    // A pointer, because the grabber is made inside the visit's block and used after it.
    qvl_keystone2grabber_uvra* grabber = nullptr;
    {
        // A socket stays in the network namespace it was made in, so the visit needs to last only
        // while the grabber is created and connects. The frame steps run outside it.
        qvl_netns_visit visit(machines, qvl_netns_pair::lower);
        ASSERT_TRUE(visit.entered());
        grabber = &create_uvra_grabber(uvra_settings(16, 16, 0, 0, 1, 1));
    }
    for (int i = 0; i < 5; ++i) {
        step();
        qvl_run_events(0);
    }
    // Still connecting means that the steps neither waited for the attempt nor gave it up.
    EXPECT_TRUE(grabber->connecting());
    EXPECT_EQ(log.texts(), std::vector<std::string>{});
}

// ---- Settings dialog ----

TEST_F(uvra_grabber_test, a_new_grabber_whose_dialog_is_cancelled_grabs_256_square_at_a_quarter)
{
    qvl_keystone2grabber_uvra& grabber = create_uvra_grabber(uvra_cancel());
    int32_t width = 0;
    int32_t height = 0;
    grabber.get_grab_size(width, height);
    EXPECT_EQ(width, 256);
    EXPECT_EQ(height, 256);
    // The position is the centre of the region and the two pivots are its corners: 0.25 with -0.1
    // and 0.1 spans 0.15 to 0.35 on each axis.
    EXPECT_FLOAT_EQ(grabber.trans_x, 0.25f);
    EXPECT_FLOAT_EQ(grabber.trans_y, 0.25f);
    EXPECT_FLOAT_EQ(grabber.pivot(1)->trans_x, -0.1f);
    EXPECT_FLOAT_EQ(grabber.pivot(1)->trans_y, -0.1f);
    EXPECT_FLOAT_EQ(grabber.pivot(2)->trans_x, 0.1f);
    EXPECT_FLOAT_EQ(grabber.pivot(2)->trans_y, 0.1f);
}

TEST_F(uvra_grabber_test, the_dialog_starts_with_a_strip_over_the_whole_output)
{
    // Copied out while the dialog is open, so they can be compared after it has gone.
    wxString shown[6];
    bool size_enabled = false;
    create_uvra_grabber(qvl_expect_uvra_settings([&](qvl_dialog_uvragrabber& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "UVRA Grabber Settings");
        shown[0] = wxString::Format("%d", dialog.width_field->GetValue());
        shown[1] = wxString::Format("%d", dialog.height_field->GetValue());
        shown[2] = dialog.x_field->GetValue();
        shown[3] = dialog.y_field->GetValue();
        shown[4] = dialog.section_width_field->GetValue();
        shown[5] = dialog.section_height_field->GetValue();
        size_enabled = dialog.width_field->IsEnabled() && dialog.height_field->IsEnabled();
        return wxID_OK;
    }));
    // The two sizes are turned into text to share the table. The four others are compared as typed
    // text, so "1.00" and "1.0" would differ.
    const wxString expected[6] = {"100", "18", "0.0", "0.0", "1.00", "1.00"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shown[i], expected[i]) << i;
    EXPECT_TRUE(size_enabled);
    const qvl_keystone2grabber_uvra& grabber =
        *dynamic_cast<qvl_keystone2grabber_uvra*>(keystone().elements().back().get());
    // A region from 0 to 1 has its centre at 0.5 and its upper corner 0.5 away from it.
    EXPECT_FLOAT_EQ(grabber.trans_x, 0.5f);
    EXPECT_FLOAT_EQ(grabber.pivot(2)->trans_y, 0.5f);
}

TEST_F(uvra_grabber_test, the_dialog_of_a_placed_grabber_shows_it_and_ok_or_cancel_keep_it)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    qvl_keystone2grabber_uvra& grabber = connected_grabber(server, 320, 240, 0.3, 0.4, 0.4, 0.2);
    // Both answers run on the same grabber, one after the other, so the second round also shows
    // that the first changed nothing.
    const std::vector<int> answers{wxID_OK, wxID_CANCEL};
    for (int answer : answers) {
        wxString shown[4];
        // Starts as true so that the check below fails if the dialog never opened.
        bool size_enabled = true;
        int shown_width = 0;
        int shown_height = 0;
        // Read before the dialog opens, so that the connection it makes can be told from the
        // earlier ones.
        const int connections = server.connections();
        wxTEST_DIALOG(grabber.settings_dialog(), qvl_expect_uvra_settings([&](qvl_dialog_uvragrabber& dialog) {
                          shown_width = dialog.width_field->GetValue();
                          shown_height = dialog.height_field->GetValue();
                          // Joined by "or": false means that both fields are locked. The size can
                          // be chosen only for a new grabber.
                          size_enabled = dialog.width_field->IsEnabled() || dialog.height_field->IsEnabled();
                          shown[0] = dialog.x_field->GetValue();
                          shown[1] = dialog.y_field->GetValue();
                          shown[2] = dialog.section_width_field->GetValue();
                          shown[3] = dialog.section_height_field->GetValue();
                          return answer;
                      }));
        EXPECT_EQ(shown_width, 320);
        EXPECT_EQ(shown_height, 240);
        EXPECT_FALSE(size_enabled);
        EXPECT_EQ(shown[0], "0.300000");
        EXPECT_EQ(shown[1], "0.400000");
        EXPECT_EQ(shown[2], "0.400000");
        EXPECT_EQ(shown[3], "0.200000");
        int32_t width = 0;
        int32_t height = 0;
        grabber.get_grab_size(width, height);
        EXPECT_EQ(width, 320) << answer;
        EXPECT_EQ(height, 240) << answer;
        // The region's corner and size become a centre and two pivots: 0.3 + 0.4 / 2 = 0.5 with
        // -0.2 and 0.2 across, 0.4 + 0.2 / 2 = 0.5 with -0.1 and 0.1 upwards.
        EXPECT_NEAR(grabber.trans_x, 0.5, 1e-6);
        EXPECT_NEAR(grabber.trans_y, 0.5, 1e-6);
        EXPECT_NEAR(grabber.pivot(1)->trans_x, -0.2, 1e-6);
        EXPECT_NEAR(grabber.pivot(1)->trans_y, -0.1, 1e-6);
        EXPECT_NEAR(grabber.pivot(2)->trans_x, 0.2, 1e-6);
        EXPECT_NEAR(grabber.pivot(2)->trans_y, 0.1, 1e-6);
        // The dialog connects again, whatever its answer.
        EXPECT_TRUE(qvl_run_events_until([&] { return grabber.connected() && server.connections() > connections; }));
        // One frame of 4 + 320 * 240 * 4 = 307204 bytes beyond those already received, so the new
        // connection has to carry frames too.
        steps_until_received(server, server.received_count() + 4 + 320 * 240 * 4);
        EXPECT_GE(connections, 1);
    }
    // One connection from the creation and one from each of the two dialogs.
    EXPECT_EQ(server.connections(), 3);
}

// ---- Side page ----

TEST_F(uvra_grabber_test, the_pages_button_opens_the_dialog_of_the_first_grabber_handed_to_it)
{
    qvl_keystone2grabbercontrol_uvra& page = keystone().uvra_grabber_page();
    qvl_keystone2grabber_uvra& grabber = create_uvra_grabber(uvra_settings(8, 8, 0, 0, 1, 1));
    qvl_mouseevent release;
    // The button acts on the release, so no press is sent before it.
    release.state = qvl_mouse::release;
    // Before any grabber the button reaches only the page: nothing opens.
    {
        qvl_dialog_counter dialogs;
        page.settings_button().on_mouse(release);
        EXPECT_EQ(dialogs.count, 0);
    }
    // Selecting the grabber and showing its panel is what hands it to the page; creating it was
    // not enough.
    qvl_keystone2element::select(&grabber);
    keystone().show_uvra_grabber_panel();
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "UVRA");
    // A page handed no elements keeps the link to the grabber.
    page.set_elements({});
    // Set inside the answer, so it proves that the button opened this very dialog.
    bool opened = false;
    wxTEST_DIALOG(page.settings_button().on_mouse(release),
                  qvl_expect_uvra_settings([&](qvl_dialog_uvragrabber&) {
                      opened = true;
                      return wxID_CANCEL;
                  }));
    EXPECT_TRUE(opened);
}

TEST_F(uvra_grabber_test, a_press_takes_the_grabber_alone_though_shift_is_held_own_display)
{
    qvl_keystone2grabber_uvra& grabber = create_uvra_grabber(uvra_settings(8, 8, 0, 0, 1, 1));
    // Begins with the list's front element selected, while the new grabber is at the back. With
    // Shift held, a press could be expected to add to this selection.
    qvl_keystone2element::select_list({keystone().elements().front()});
    wxUIActionSimulator keys;
    keys.KeyDown(WXK_SHIFT);
    // The simulated key goes through the window system and takes effect later, so the test waits
    // until wxWidgets sees it held.
    EXPECT_TRUE(qvl_run_events_until([] { return wxGetKeyState(WXK_SHIFT); }));
    qvl_mouseevent press;
    press.state = qvl_mouse::press;
    grabber.on_mouse(press);
    // Shift is let go before anything is checked, and the wait makes sure it does not stay down
    // for the tests that follow.
    keys.KeyUp(WXK_SHIFT);
    EXPECT_TRUE(qvl_run_events_until([] { return !wxGetKeyState(WXK_SHIFT); }));
    // The whole list is compared, so the element selected before must be gone from it.
    EXPECT_EQ(qvl_keystone2element::get_selected(),
              std::vector<qvl_ptr<qvl_keystone2element>>{qvl_ptr<qvl_keystone2element>(&grabber)});
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "UVRA");
}

// ---- Keystone file ----

TEST_F(uvra_grabber_test, the_element_saves_loads_and_saves_the_same_and_loading_connects)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    connected_grabber(server, 320, 240, 0.3, 0.4, 0.4, 0.2);
    ASSERT_TRUE(save("uvra.qvlkeystone2"));
    const std::string saved = qvl_read_file(path("uvra.qvlkeystone2"));
    // The size is stored as attributes of the element's opening tag, and the exact text pins their
    // names and order.
    EXPECT_NE(saved.find("<Keystone2Grabber_UVRA grabsize_x=\"320\" grabsize_y=\"240\">"), std::string::npos)
        << saved;
    ASSERT_TRUE(load_fresh("uvra.qvlkeystone2"));
    auto* loaded = dynamic_cast<qvl_keystone2grabber_uvra*>(keystone().elements().back().get());
    ASSERT_NE(loaded, nullptr);
    // The second connection is the loaded grabber's own; the first was made when the element was
    // created.
    EXPECT_TRUE(qvl_run_events_until([&] { return loaded->connected() && server.connections() == 2; }));
    ASSERT_TRUE(save("again.qvlkeystone2"));
    // The ids are taken out on both sides, since loading gives new ones; everything else must come
    // back unchanged.
    EXPECT_EQ(uvra_element(qvl_read_file(path("again.qvlkeystone2"))), uvra_element(saved));
}

TEST_F(uvra_grabber_test, an_element_without_its_surface_part_changes_nothing_and_connects_nowhere)
{
    qvl_pixel_server server(v1_greeting);
    ASSERT_TRUE(server.listening());
    serve_at("127.0.0.1", server.port());
    // Stands alone, outside the keystone, and has no size yet.
    qvl_keystone2grabber_uvra grabber;
    TiXmlDocument document;
    // The element carries a size but has no child elements, so the part that describes the surface
    // is missing.
    document.Parse("<Keystone2Grabber_UVRA grabsize_x=\"20\" grabsize_y=\"10\"/>");
    grabber.load_xml(document.RootElement(), 0);
    int32_t width = -1;
    int32_t height = -1;
    grabber.get_grab_size(width, height);
    // The size stays 0, not 20: the attributes are not taken over when the rest of the element is
    // incomplete.
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    // Events run for a while, so a connection started by the load would have reached the server by
    // the check.
    qvl_run_events(200);
    EXPECT_EQ(server.connections(), 0);
}
