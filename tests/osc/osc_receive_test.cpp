/*
 * Exercises the receiving side of OSC and checks its visible results: widget values, log lines,
 * replies and dispatched input events. Most tests start the receiver, send real UDP datagrams over
 * loopback, and let the fixture's helpers run frame steps until the effect shows. The queue tests
 * skip the socket: they hand bytes to queue_packet() and call poll() themselves, so that they
 * control exactly what one frame step finds. A few tests call the packet check, the sender list or
 * the MIDI handler directly. Settings, the global clock and the osc object are shared through the
 * fixture, so a setting read at start-up has to be written before the receiver is created.
 */
#include "tests/osc/qvl_osc_test.h"

#include "core/qvl_log.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_oscpacketcheck.h"
#include "io/qvl_oscsenders.h"
#include "mixer/qvl_editor.h"
#include "tests/support/qvl_boxing_log.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_udp_receiver.h"
#include "widgets/qvl_iolistener.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_slider.h"

#include <oscpack/ip/UdpSocket.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <variant>

namespace {

// The values of the DMX device's events as the frame step dispatches them.
class dmx_event_values : public qvl_iolistener {
public:
    // Appends and never clears, so a test compares against the whole history; an event that ran
    // twice shows up as an extra element.
    bool on_io_event(int, int, qvl_iovalue value, int) override
    {
        values.push_back(value.value);
        return true;
    }

    std::vector<float> values;
};

// The address has 28 characters. OSC strings end with a zero and fill whole 4-byte words, so 32
// bytes is the next size that holds it.
const std::string opacity_address_bytes = [] {
    std::string bytes = "/qvl/track/1/layer/1/opacity";
    bytes.resize(32, '\0');
    return bytes;
}();

class osc_receive_test : public qvl_osc_test {
protected:
    // Looks the widget up afresh on each call, in the layer the fixture provides; the address
    // /qvl/track/1/layer/1/opacity names the same widget.
    qvl_ptr<qvl_widget> opacity() const { return layer->find_child("Opacity"); }

    // Compares whole lines, so leading padding and anything after the text count. Lines that carry
    // a sender need has_line_from_here() instead, because the sender's port is not known
    // beforehand.
    static bool has_line(const qvl_recorded_log& log, const std::string& text)
    {
        const std::vector<std::string> lines = log.texts();
        return std::find(lines.begin(), lines.end(), text) != lines.end();
    }

    // A line about a message names the message's sender after it.
    static bool names_this_sender(const std::vector<std::string>& lines, const std::string& text)
    {
        // rfind() with position 0 can match only at the start of the line, which makes it a prefix
        // test. The prefix stops at the colon before the port, which varies from sender to sender.
        return std::any_of(lines.begin(), lines.end(), [&text](const std::string& line) {
            return line.rfind(text + ", sent by 127.0.0.1:", 0) == 0;
        });
    }
    static bool has_line_from_here(const qvl_recorded_log& log, const std::string& text)
    {
        return names_this_sender(log.texts(), text);
    }
};

} // namespace

// Each case lists the type tags followed by the argument texts. A leading string of the form MSGID
// and a number, negative ones included, is skipped and the float behind it is used; a message
// without arguments sets 1.
TEST_F(osc_receive_test, messages_of_the_send_tool_set_the_layer_opacity_they_name)
{
    start_receiving();
    const struct {
        std::vector<std::string> arguments;
        float value;
    } cases[] = {
        {{"f", "0.25"}, 0.25f},
        {{"i", "1"}, 1.0f},
        {{}, 1.0f},
        {{"sf", "MSGID3", "0.25"}, 0.25f},
        {{"sf", "MSGID-2", "0.5"}, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments.back());
        // 0.125 is the result of none of the cases, so a message that had no effect cannot pass on
        // the value left by the case before.
        opacity()->set_value(0.125f);
        std::vector<std::string> message{opacity_address};
        message.insert(message.end(), c.arguments.begin(), c.arguments.end());
        send_and_dispatch(message);
        EXPECT_FLOAT_EQ(opacity()->get_value(), c.value);
    }
}

TEST_F(osc_receive_test, a_string_that_is_no_message_id_is_an_unknown_command_and_a_missing_widget_is_reported)
{
    start_receiving();
    qvl_recorded_log log;
    opacity()->set_value(0.125f);
    send_and_dispatch({opacity_address, "sf", "MSGIDxy", "0.25"});
    EXPECT_FLOAT_EQ(opacity()->get_value(), 0.125f);
    EXPECT_TRUE(has_line_from_here(log, std::string("could not handle unknown command to ") + opacity_address));
    send_and_dispatch({"/qvl/track/1/layer/9/opacity", "f", "0.25"});
    EXPECT_TRUE(has_line_from_here(log, "could not resolve /qvl/track/1/layer/9/opacity"));
}

TEST_F(osc_receive_test, the_dump_shows_the_clock_the_address_and_a_float_or_string)
{
    start_receiving();
    // Written after the receiver has started: the dump switch takes effect on a running receiver.
    set_setting("/osc/", "dump_received", 1);
    qvl_recorded_log log;
    global_clock = 1234;
    send_and_dispatch({"/x", "f", "0.5"});
    send_and_dispatch({"/y", "si", "text", "3"});
    send_and_dispatch({"/z", "i", "3"});
    // The clock is right-aligned to eight places, so 1234 gets four leading blanks. Only a first
    // argument that is a float or a string is shown: /y prints its text without the 3, and /z with
    // its int prints the address alone.
    EXPECT_TRUE(has_line(log, "    1234:/x 0.500000"));
    EXPECT_TRUE(has_line(log, "    1234:/y text"));
    EXPECT_TRUE(has_line(log, "    1234:/z"));
}

// The outer bundle holds a good message, two nested bundles around the broken one, and another
// good message. Both good values must arrive, which shows that the refusal covers neither what
// precedes nor what follows the broken element.
TEST_F(osc_receive_test, a_malformed_message_three_bundles_deep_spares_the_others)
{
    start_receiving();
    const qvl_ptr<qvl_widget> second = track(0).layer_at(1)->find_child("Opacity");
    opacity()->set_value(0);
    std::vector<char> buffer(4096);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundleImmediate << osc::BeginMessage(opacity_address) << 0.25f << osc::EndMessage
           << osc::BeginBundleImmediate << osc::BeginBundleImmediate << osc::BeginMessage("/qvl/broken") << 1.0f
           << osc::EndMessage << osc::EndBundle << osc::EndBundle << osc::BeginMessage("/qvl/track/1/layer/2/opacity")
           << 0.375f << osc::EndMessage << osc::EndBundle;
    std::vector<char> packet = packet_of(stream);
    // The inner message's type tags claim a string that runs past its end.
    const std::string tags(",f\0\0", 4);
    const auto at = std::search(packet.begin(), packet.end(), tags.begin(), tags.end());
    // The end is one short of the array's end, to leave out the literal's terminating zero.
    const auto broken = std::search(packet.begin(), packet.end(), std::begin("/qvl/broken"), std::end("/qvl/broken") - 1);
    ASSERT_NE(broken, packet.end());
    // Searching from the broken address onwards skips the identical tags of the first opacity
    // message, which would otherwise be the ones altered.
    const auto broken_tags = std::search(broken, packet.end(), tags.begin(), tags.end());
    ASSERT_NE(at, packet.end());
    ASSERT_NE(broken_tags, packet.end());
    // The tag now says string, and the four bytes that held the float 1.0 become xxxx, with no
    // zero to end it. No length changes, so the bundle sizes around the message stay right and
    // only the message itself is malformed.
    broken_tags[1] = 's';
    std::fill(broken_tags + 4, broken_tags + 8, 'x');
    qvl_send_udp(packet, port);
    // Waits for the last message of the bundle; the first one has been dispatched by then, so its
    // value can be checked without a wait. 0.375 is exact in a float, which allows the plain
    // comparison.
    EXPECT_TRUE(poll_until([&] { return second->get_value() == 0.375f; }));
    EXPECT_FLOAT_EQ(opacity()->get_value(), 0.25f);
}

// The lengths are passed explicitly because the literals contain zeros. A message is read as
// address, type tags and arguments, each in whole 4-byte words: the first case is 4 + 4 + 4 bytes,
// and the same without its last word is refused.
TEST_F(osc_receive_test, the_packet_check_refuses_what_would_be_read_past_its_end)
{
    const auto message = [](const std::string& bytes) {
        return qvl_oscpacketcheck::is_well_formed_message(bytes.data(), bytes.size());
    };
    EXPECT_TRUE(message(std::string("/x\0\0,f\0\0\0\0\0\0", 12)));
    EXPECT_TRUE(message(std::string("/x\0\0", 4))) << "no type tags: no arguments";
    EXPECT_TRUE(message(std::string("/x\0\0,TFNI\0\0\0", 12)));
    EXPECT_FALSE(message(std::string("/x\0\0,f\0\0", 8))) << "the float is missing";
    EXPECT_FALSE(message(std::string("/xyz", 4))) << "the address does not end";
    EXPECT_FALSE(message(std::string("/x\0\0,sss", 8))) << "the type tags do not end";
    EXPECT_FALSE(message(std::string("/x\0\0,s\0\0abcd", 12))) << "the string does not end";
    // The literal is split before abcd because a hex escape takes every hex digit that follows it.
    // The blob claims 9 bytes where 4 are left.
    EXPECT_FALSE(message(std::string("/x\0\0,b\0\0\0\0\0\x09" "abcd", 16))) << "the blob is longer than the rest";
    EXPECT_FALSE(message(std::string("/x\0\0,h\0\0\0\0\0\0", 12))) << "the 64-bit number is cut";
    EXPECT_FALSE(message(std::string("/x\0\0,q\0\0", 8))) << "a type the reader does not know";
    EXPECT_FALSE(message(std::string("/x\0", 3)));
    // Strings end where the reader ends them: with the first word whose last
    // byte is zero, however many zeros come before it.
    EXPECT_TRUE(message(std::string("/a\0c/b\0\0,i\0\0\0\0\0\x05", 16))) << "the address runs on past its zero";
    // The tag words end in X, then 5, then 0, so only the last of them ends the tags and the
    // datagram is used up before the int.
    EXPECT_FALSE(message(std::string("/x\0\0,i\0X\0\0\0\x05\0\0\0\0", 16)))
        << "the type tags run on to the third word, leaving no room for the int";
    EXPECT_FALSE(message(std::string("/x\0\0,bbb\0XYZ\0\0\0\x08\x7f\xff\xff\0\x7f\xff\xff\xf0\0\0\0\0\0\0\0\0", 32)))
        << "the blobs begin after the fourth word and the first is longer than the rest";
    EXPECT_TRUE(message(std::string("/x\0\0,][\0", 8))) << "arrays counted as the reader counts them";
    EXPECT_FALSE(message(std::string("/x\0\0,[\0\0", 8))) << "an array that is not closed";
    const auto bundle = [](const std::string& bytes) {
        return qvl_oscpacketcheck::is_well_formed_bundle(bytes.data(), bytes.size());
    };
    // Eight bytes of name and an eight-byte time tag of 1, which means immediately. A bundle with
    // no elements is well-formed.
    const std::string header("#bundle\0\0\0\0\0\0\0\0\x01", 16);
    EXPECT_TRUE(bundle(header));
    EXPECT_TRUE(bundle(header + std::string("\0\0\0\x04/x\0\0", 8)));
    EXPECT_FALSE(bundle(header + std::string("\0\0\0\x08/x\0\0", 8))) << "the element is longer than the bundle";
    EXPECT_FALSE(bundle(header + std::string("\0\0\0\x03/x\0\0", 8))) << "the element is no whole words";
    // An element that begins with # is taken as a bundle, not a message, and four bytes cannot
    // hold the 16-byte header.
    EXPECT_FALSE(bundle(header + std::string("\0\0\0\x04#bun", 8))) << "a nested bundle without its header";
    std::string deep = header;
    // Each pass makes the bundle so far the only element of a new one, preceded by its size in
    // network order, so the length grows 16, 36, 56 and so on. Starting from one bundle, the loop
    // ends with one more level than max_bundle_depth.
    for (int depth = 0; depth < qvl_oscpacketcheck::max_bundle_depth; ++depth) {
        const uint32_t size = static_cast<uint32_t>(deep.size());
        deep = header + std::string{char(size >> 24), char(size >> 16), char(size >> 8), char(size)} + deep;
    }
    EXPECT_FALSE(bundle(deep)) << "nested deeper than the limit";
}

namespace {

// A message of the opacity address padded with zeros to 32 bytes, then the
// 32-bit words in network order.
std::vector<char> opacity_message(std::initializer_list<uint32_t> words)
{
    std::vector<char> bytes(opacity_address_bytes.begin(), opacity_address_bytes.end());
    for (const uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>(word >> shift));
    return bytes;
}

} // namespace

// Type tags whose padding bytes are not zero end, for the OSC reader, at the
// first word whose last byte is zero, and the arguments begin after it: a
// float there is read, blob sizes far beyond the datagram are refused, alone
// or in a bundle, with a line that names the sender.
TEST_F(osc_receive_test, type_tags_end_where_the_reader_ends_them_and_blobs_beyond_the_datagram_are_refused)
{
    start_receiving();
    const std::string blobs("/x\0\0,bbb\0XYZ\0\0\0\x08\x7f\xff\xff\0\x7f\xff\xff\xf0\0\0\0\0\0\0\0\0", 32);
    // The element size 0x20 is the 32 bytes of the message, so the bundle itself is consistent and
    // the refusal comes from the blobs inside.
    const std::string bundled = std::string("#bundle\0\0\0\0\0\0\0\0\x01\0\0\0\x20", 20) + blobs;
    // In the last two cases the tag word ends in X (0x58), so the zero word after it still belongs
    // to the tags and the third word is the argument: 0x7ffffff0 as a blob size, or 0x3f400000,
    // which is the float 0.75.
    const struct {
        const char* name;
        std::vector<char> datagram;
        float opacity;
    } cases[] = {
        {"blobs past the end", {blobs.begin(), blobs.end()}, 0.125f},
        {"the same in a bundle", {bundled.begin(), bundled.end()}, 0.125f},
        {"a blob to the opacity", opacity_message({0x2c620058, 0x00000000, 0x7ffffff0}), 0.125f},
        {"a float after a word of padding", opacity_message({0x2c660058, 0x00000000, 0x3f400000}), 0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value also tells which cases are refused: 0.125 is what the widget is set
        // to beforehand, so it stays only if the message was not applied.
        const bool refused = c.opacity == 0.125f;
        opacity()->set_value(0.125f);
        // Refusals are reported at most once per interval. Moving the clock on lets each case get
        // its own report, with a count of 1 rather than a sum over several cases.
        global_clock += qvl_osc::drop_report_interval;
        qvl_recorded_log log;
        qvl_send_udp(c.datagram, port);
        // A refused datagram changes no value that a test could wait for, so a marker goes through
        // the receiver behind it before the checks.
        dispatch_marker();
        EXPECT_FLOAT_EQ(opacity()->get_value(), c.opacity);
        const std::vector<std::string> lines = log.texts();
        const auto refusal = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.rfind("OSC: messages refused as not well-formed OSC: 1, the last from 127.0.0.1:", 0) == 0;
        });
        EXPECT_EQ(refusal != lines.end(), refused) << ::testing::PrintToString(lines);
    }
}

// Four is the exact count: three and five are both refused. The type matters too, as iiiT is
// refused although it has four arguments, whereas a string, an int, a float and a 64-bit int are
// taken together.
TEST_F(osc_receive_test, midi_time_code_takes_exactly_four_arguments_with_bytes)
{
    start_receiving();
    const struct {
        const char* tags;
        bool taken;
    } cases[] = {{"iii", false}, {"iiii", true}, {"iiiii", false}, {"iiiT", false}, {"sifh", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tags);
        std::vector<char> buffer(512);
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        stream << osc::BeginMessage("/qvl/midi");
        for (const char* tag = c.tags; *tag; ++tag) {
            // The C++ type of the streamed value selects the type tag, so each case has to stream
            // the matching type; true becomes T, which has no argument bytes.
            switch (*tag) {
            case 'i': stream << 1; break;
            case 'f': stream << 1.0f; break;
            case 's': stream << "abc"; break;
            case 'h': stream << osc::int64(1); break;
            case 'T': stream << true; break;
            }
        }
        stream << osc::EndMessage;
        const std::optional<qvl_oscreceived> message = qvl_oscreceived::read(stream.Data(), stream.Size());
        ASSERT_TRUE(message);
        EXPECT_EQ(osc->handle_midi(*message), c.taken);
    }
}

// A packed track beyond 8 KB travels in one datagram: the receiver takes up
// to the largest an OSC packet over UDP can be.
TEST_F(osc_receive_test, a_datagram_of_any_size_up_to_the_largest_arrives_whole)
{
    start_receiving();
    // Address, type tags and the float take 40 bytes; a string fills the rest.
    constexpr size_t head_size = 40;
    // All sizes are multiples of four, as OSC packets are. UDP over IPv4 carries at most 65507
    // bytes, and 65504 is the largest multiple of four below that.
    const size_t sizes[] = {4100, 8196, 60000, 65504};
    float value = 0.5f;
    for (const size_t size : sizes) {
        SCOPED_TRACE(size);
        // Halving gives 0.25, 0.125, 0.0625 and 0.03125: each is exact in a float and differs from
        // the one before, so the wait cannot end on an earlier datagram's value.
        value /= 2;
        // One byte is left for the string's terminating zero. For 4100 that makes 4059 characters
        // and the zero, 4060 bytes, which is whole words and needs no further padding.
        const std::string filler(size - head_size - 1, 'x');
        std::vector<char> buffer(size);
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        stream << osc::BeginMessage(opacity_address) << value << filler.c_str() << osc::EndMessage;
        ASSERT_EQ(stream.Size(), size);
        qvl_send_udp(packet_of(stream), port);
        EXPECT_TRUE(poll_until([&] { return opacity()->get_value() == value; }));
    }
}

// Creates the manager directly instead of through start_receiving(), so the switch for receiving
// over the network stays untouched while a port and the serial switch are set.
TEST_F(osc_receive_test, without_receiving_no_thread_listens_and_the_serial_switch_alone_starts_none)
{
    set_setting("/osc/rs232/", "receive_osc_rs232", 1);
    set_setting("/osc/receiving/", "port", port);
    osc = std::make_unique<qvl_osc>();
    EXPECT_FALSE(osc->receiving());
}

TEST_F(osc_receive_test, a_taken_port_gives_one_init_error_and_replies_still_go_out)
{
    // Holds the port for the whole test and has to exist before start_receiving(). It gets no
    // listener because nothing is ever read from it.
    UdpListeningReceiveSocket taken(IpEndpointName("127.0.0.1", port), nullptr);
    qvl_recorded_log log;
    start_receiving();
    // Checks only the start and the end of the line; the text between them is left open.
    const auto init_errors = [&] {
        return std::count_if(log.lines.begin(), log.lines.end(), [](const wxString& line) {
            return line.StartsWith("OSC init error: ") && line.EndsWith(" (Port already in use?)");
        });
    };
    ASSERT_TRUE(poll_until([&] { return init_errors() == 1; }));
    qvl_oscdump dump;
    reply_to(dump.port());
    // A livesign is due once its interval has passed on the global clock, so moving the clock
    // makes the next poll() send one without waiting.
    global_clock += qvl_osc::livesign_interval;
    osc->poll();
    EXPECT_TRUE(dump.wait_for_line("/qvl/reply shhhfhhh \"livesign\""));
    EXPECT_EQ(init_errors(), 1);
}

TEST_F(osc_receive_test, a_text_line_from_an_allowed_machine_is_translated_and_dispatched)
{
    set_text("/osc/receiving/", "allowed_senders", "127.0.0.1, 127.0.0.2");
    set_setting("/osc/rs232/", "translate_int", 1);
    set_setting("/osc/", "dump_received", 1);
    start_receiving();
    global_clock = 7;
    qvl_recorded_log log;
    // With translate_int, the 32767 sent to the opacity is scaled by 65535 and gives 0.499992, but
    // the same number sent to /qvl/track/1/set stays as it is. The third line shows that a tab
    // separates words as a blank does, and that a word becomes a string argument.
    const struct {
        std::string line;
        const char* dumped;
    } cases[] = {
        {std::string(opacity_address) + " 32767", "       7:/qvl/track/1/layer/1/opacity 0.499992"},
        {"/qvl/track/1/set 32767", "       7:/qvl/track/1/set 32767.000000"},
        {"/qvl/x\tfast 1", "       7:/qvl/x fast"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string& line = c.line;
        std::vector<char> buffer(512);
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        stream << osc::BeginMessage("/qvl/io/simulate") << line.c_str() << osc::EndMessage;
        // Sent from the second address of the allowed list, so the list has to be read past its
        // first entry.
        qvl_send_udp(packet_of(stream), port, "127.0.0.2");
        dispatch_marker();
        EXPECT_TRUE(has_line(log, c.dumped));
    }
    EXPECT_FLOAT_EQ(opacity()->get_value(), 32767 / 65535.0f);
}

// An input event that this program forwards to this machine comes back from
// the program's own socket and is not run again; the same message from
// another program of this machine (the send tool, or a socket of another
// loopback address) is an input event.
TEST_F(osc_receive_test, input_events_of_other_programs_here_are_simulated_and_the_programs_own_not_again)
{
    start_receiving();
    qvl_iodmx dmx;
    the_dmx_device = &dmx;
    dmx_event_values dispatched;
    dmx.add_listener(&dispatched);
    set_setting("/osc/broadcast/", "distribute_io_events", 1);
    set_text("/osc/broadcast/", "address", "127.0.0.1");
    osc->poll(); // the frame step that takes the changed host
    // The order matters: the marker first brings received messages through the OSC dispatch, where
    // a simulated event is only posted, and process_io_events() then runs what was posted.
    const auto dispatch_events = [&] {
        dispatch_marker();
        qvl_iobase::process_io_events();
        return dispatched.values;
    };

    dmx.post_event(0, 5, {0.5f}, source_dmx);
    qvl_iobase::process_io_events();
    EXPECT_EQ(dispatch_events(), std::vector<float>{0.5f}) << "the event, once: its forwarded copy is not run";

    send_and_dispatch({"/qvl/io/simulate", "s", "DMX 5 0.25"});
    EXPECT_EQ(dispatch_events(), (std::vector<float>{0.5f, 0.25f})) << "from the send tool";

    std::vector<char> buffer(512);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage("/qvl/io/simulate") << "DMX 5 0.125" << osc::EndMessage;
    qvl_send_udp(packet_of(stream), port, "127.0.0.2");
    EXPECT_EQ(dispatch_events(), (std::vector<float>{0.5f, 0.25f, 0.125f})) << "from another loopback address";
    // Both objects are locals reached through pointers held elsewhere, the listener by the device
    // and the device by a global, so both links are cut before they go out of scope.
    dmx.remove_listener(&dispatched);
    the_dmx_device = nullptr;
}

TEST_F(osc_receive_test, a_sender_outside_the_allowed_list_is_dropped_with_one_info_line)
{
    set_text("/osc/receiving/", "allowed_senders", "127.0.0.2");
    start_receiving();
    qvl_recorded_log log;
    opacity()->set_value(0.125f);
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), opacity_address, "f", "0.5"}), 0);
    std::vector<char> buffer(512);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage(opacity_address) << 0.75f << osc::EndMessage;
    // The allowed sender's message follows the three others, so its value marks the point at which
    // the receiver has got past them and the dropped lines can be counted.
    qvl_send_udp(packet_of(stream), port, "127.0.0.2");
    ASSERT_TRUE(poll_until([&] { return opacity()->get_value() == 0.75f; }));
    EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(),
                         "OSC: dropped datagrams of 127.0.0.1, not an allowed sender"),
              1);
}

// A list of allowed senders admits what it names; one whose entries all fail
// to read was meant to keep others out, so it admits this machine alone and
// says so.
TEST(osc_senders, a_list_admits_what_it_names_and_one_that_names_nothing_readable_only_this_machine)
{
    // 300 does not fit one byte of an address, and a host name is not in dotted form, so neither
    // entry can be read.
    const std::string unreadable = "10.0.0.300, host.example";
    {
        qvl_recorded_log log;
        // Not empty is the point: an empty list admits everyone, and a list that failed to read
        // must not be taken for one.
        EXPECT_FALSE(qvl_oscsenders(unreadable).empty());
        EXPECT_EQ(log.count_starting_with(
                      "OSC allowed senders: no entry reads, so only this machine (127.0.0.0/8) may send"),
                  1u);
    }
    const struct {
        std::string list;
        const char* sender;
        bool admitted;
    } cases[] = {
        {"", "10.0.0.1", true},
        {"", "127.0.0.1", true},
        {"10.0.0.0/8", "10.1.2.3", true},
        {"10.0.0.0/8", "192.168.1.1", false},
        {"10.0.0.300, 192.168.1.0/24", "192.168.1.7", true},
        {"10.0.0.300, 192.168.1.0/24", "127.0.0.1", false},
        {unreadable, "127.0.0.2", true},
        {unreadable, "10.0.0.1", false},
        {unreadable, "192.168.1.7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list + " / " + c.sender);
        uint32_t sender = 0;
        ASSERT_TRUE(qvl_oscsenders::read_dotted(c.sender, sender));
        EXPECT_EQ(qvl_oscsenders(c.list).admits(sender), c.admitted);
    }
}

TEST_F(osc_receive_test, files_named_over_the_network_open_only_inside_the_load_folders)
{
    start_receiving();
    auto* editor = new qvl_editor;
    bring_to_front(editor);
    const std::string folder = resources->folder();
    const std::string picture = folder + "/inside.png";
    ASSERT_EQ(std::system(("convert -size 8x8 xc:red " + picture).c_str()), 0);
    ASSERT_EQ(::symlink("/etc/passwd", (folder + "/link").c_str()), 0);
    ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
    // What counts is where a path leads, not how it is spelt. The link lies in the folder but
    // points outside and is refused, while the path that leaves the folder through .. and returns
    // to it loads. The fifo lies inside but is no regular file; opening one for reading can block
    // until a writer appears.
    const struct {
        std::string path;
        bool loads;
    } cases[] = {
        {"/etc/passwd", false},
        {folder + "/link", false},
        {folder + "/fifo", false},
        {folder + "/../" + folder.substr(folder.rfind('/') + 1) + "/inside.png", true},
        {picture, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        qvl_recorded_log log;
        // Empties the layer first, so that a clip found afterwards can only come from this case's
        // load.
        layer->set_clip(qvl_ptr<qvl_clip>());
        send_and_dispatch({"/qvl/track/1/layer/1", "ss", "load", c.path});
        EXPECT_EQ(static_cast<bool>(layer->get_clip()), c.loads);
        EXPECT_EQ(log.count_starting_with("OSC: refused to open "), c.loads ? 0u : 1u);
    }
}

// A load the sender may not ask for leaves the layer's clip, and the errors
// of received messages are logged without a message box; an error of the
// operator's own still shows one.
TEST_F(osc_receive_test, a_refused_load_keeps_the_clip_and_errors_of_messages_go_to_the_log_without_a_box)
{
    start_receiving();
    const qvl_ptr<qvl_clip> clip = solid_clip(qvl_test_colours::green);
    layer->set_clip(clip);
    qvl_dialog_counter boxes;
    qvl_boxing_log log;
    send_and_dispatch({"/qvl/track/1/layer/1", "ss", "load", "/etc/passwd"});
    send_and_dispatch({"/qvl/track/1/layer/1", "ss", "load", "/etc/passwd"});
    send_and_dispatch({"/qvl/none", "f", "1"});
    send_and_dispatch({"/qvl/io/simulate", "s", "Midi"});
    // wxWidgets' log targets may hold messages back until they are flushed, so a box would not
    // show up in the count before this.
    wxLog::FlushActive();
    EXPECT_EQ(layer->get_clip(), clip);
    EXPECT_TRUE(names_this_sender(log.lines(), "OSC: refused to open /etc/passwd, not a file of the load folders"));
    EXPECT_TRUE(names_this_sender(log.lines(), "could not resolve /qvl/none"));
    EXPECT_TRUE(names_this_sender(log.lines(), "simulate event: not enough arguments"));
    EXPECT_EQ(boxes.count, 0);
    // The counter-check: it shows that the box counter does see boxes, so the zero above means
    // something.
    QVL_ERROR("an error of this machine's own");
    wxLog::FlushActive();
    EXPECT_EQ(boxes.count, 1);
}

TEST_F(osc_receive_test, a_flood_beyond_the_queue_bounds_is_dropped_and_counted_once_a_second)
{
    set_setting("/osc/rs232/", "receive_osc_rs232", 1);
    set_setting("/osc/", "dump_received", 1);
    osc = std::make_unique<qvl_osc>();
    const IpEndpointName sender(127, 0, 0, 1, 7000);
    std::vector<char> buffer(512);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage("/flood") << osc::EndMessage;
    // The two cases reach different bounds. Small packets run into the packet count, with 10 too
    // many. Packets of 1 MiB run into the bound on bytes: 16 of them fit and the seventeenth is
    // dropped.
    const struct {
        size_t size;
        size_t count;
        size_t dispatched;
    } cases[] = {
        {stream.Size(), qvl_osc::queue_packet_limit + 10, qvl_osc::queue_packet_limit},
        {size_t(1) << 20, 17, 16},
    };
    const int64_t clock_before = global_clock;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<char> datagram(c.size);
        // The message takes the first 12 bytes and the rest stays zero, which does not keep even
        // the large datagram from being dispatched as /flood.
        std::copy(stream.Data(), stream.Data() + stream.Size(), datagram.begin());
        for (size_t n = 0; n < c.count; ++n)
            osc->queue_packet(datagram.data(), datagram.size(), sender);
        qvl_recorded_log log;
        // A second after the last report.
        global_clock += qvl_osc::drop_report_interval;
        const auto flood_lines = [&log] {
            return static_cast<size_t>(std::count_if(log.lines.begin(), log.lines.end(),
                                                     [](const wxString& line) { return line.EndsWith(":/flood"); }));
        };
        // Rounded up, because one poll() dispatches at most dispatch_limit messages and the last
        // step may be only partly filled.
        const size_t steps = (c.dispatched + qvl_osc::dispatch_limit - 1) / qvl_osc::dispatch_limit;
        for (size_t step = 0; step < steps; ++step)
            osc->poll();
        const std::string dropped =
            "OSC: dropped " + std::to_string(c.count - c.dispatched) + " datagrams, the receive queue is full";
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), dropped), 1);
        EXPECT_EQ(flood_lines(), c.dispatched);
        osc->poll();
        EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), dropped), 1) << "counted once";
        EXPECT_EQ(flood_lines(), c.dispatched);
    }
    global_clock = clock_before;
}

namespace {

// A slider that counts the OSC messages it takes; the first one it takes
// notes how many another slider had taken by then.
class counting_slider : public qvl_slider {
public:
    explicit counting_slider(const counting_slider* before = nullptr) : before_(before) {}
    // The count is raised after the comparison, so the note is taken on the first message only.
    // The other slider is read at that moment, which is why it has to outlive this one.
    bool on_osc(const qvl_oscmessage&, const wxString&) override
    {
        if (count++ == 0 && before_)
            before_count = before_->count;
        return true;
    }
    size_t count = 0;
    size_t before_count = 0;

private:
    const counting_slider* before_;
};

} // namespace

// 10^6 messages in bundles as large as a datagram goes (the first half to
// one slider, the second to another), with a clock request behind them: the
// request is answered in the first frame step, and no frame step dispatches
// more than the bound, oldest first, until every message is dispatched.
TEST_F(osc_receive_test, a_burst_of_a_million_messages_is_dispatched_a_bounded_number_a_frame_and_sync_first)
{
    constexpr size_t burst = 1000000;
    set_setting("/osc/rs232/", "receive_osc_rs232", 1);
    qvl_udp_receiver replies;
    reply_to(replies.port());
    osc = std::make_unique<qvl_osc>();
    counting_slider first;
    first.set_name("/qvl/b");
    counting_slider second(&first);
    second.set_name("/qvl/c");
    const IpEndpointName sender(127, 0, 0, 1, 7000);
    std::vector<char> buffer(qvl_osc::datagram_room);
    size_t queued = 0;
    // The buffer is reused for each bundle, which relies on queue_packet() keeping its own copy of
    // the bytes.
    while (queued < burst) {
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        stream << osc::BeginBundleImmediate;
        // Each message takes 16 bytes with its size: the burst just fits
        // the queue's bytes.
        for (; queued < burst && stream.Size() + 16 + 4 <= buffer.size(); ++queued)
            stream << osc::BeginMessage(queued < burst / 2 ? "/qvl/b" : "/qvl/c") << osc::EndMessage;
        stream << osc::EndBundle;
        osc->queue_packet(stream.Data(), stream.Size(), sender);
    }
    std::vector<char> request(64);
    osc::OutboundPacketStream sync(request.data(), request.size());
    sync << osc::BeginMessage("/qvl/sync") << 1000.0f << osc::EndMessage;
    // Queued last, behind the whole burst, so an answer after a single poll() means that the
    // request did not wait its turn.
    osc->queue_packet(sync.Data(), sync.Size(), sender);
    const auto dispatched = [&] { return first.count + second.count; };

    osc->poll();
    const std::vector<char> reply = replies.receive(qvl_wait_limit_ms);
    ASSERT_FALSE(reply.empty()) << "the clock request is answered in the first frame step";
    EXPECT_NE(std::string(reply.begin(), reply.end()).find("/qvl/sync"), std::string::npos);
    // Starts at 1 because the poll() that answered the clock request has already dispatched its
    // share of the burst.
    size_t steps = 1;
    for (size_t before = 0; dispatched() < burst; ++steps) {
        ASSERT_LE(dispatched() - before, qvl_osc::dispatch_limit) << "in frame step " << steps;
        ASSERT_GT(dispatched(), before) << "nothing dispatched in frame step " << steps;
        before = dispatched();
        osc->poll();
    }
    EXPECT_EQ(dispatched(), burst);
    // Reaching the smallest possible number of steps means that each step but the last used its
    // full bound.
    EXPECT_EQ(steps, (burst + qvl_osc::dispatch_limit - 1) / qvl_osc::dispatch_limit);
    // The second slider's messages make up the later half, so at its first message the other
    // slider must already have had all 500,000.
    EXPECT_EQ(second.before_count, burst / 2) << "oldest first";
    osc->poll();
    EXPECT_EQ(dispatched(), burst) << "the queue is empty";
}

// IO commands of 200 items each (text OSC lines to a slider) sent in a flood:
// each item counts as a message against a frame step's bound, so that a
// frame step runs at most the bound's items and those of one command more,
// and every item runs in the end.
TEST_F(osc_receive_test, a_flood_of_io_commands_runs_a_bounded_number_of_items_a_frame)
{
    constexpr size_t commands = 64;
    constexpr size_t items = 200;
    set_setting("/osc/rs232/", "receive_osc_rs232", 1);
    osc = std::make_unique<qvl_osc>();
    counting_slider slider;
    slider.set_name("/qvl/b");
    // Not "/" first: a text that begins so is one text OSC line.
    std::string command = " /qvl/b 1";
    for (size_t i = 1; i < items; ++i)
        command += ", /qvl/b 1";
    std::vector<char> buffer(qvl_osc::datagram_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage("/qvl/io/simulate") << command.c_str() << osc::EndMessage;
    const IpEndpointName sender(127, 0, 0, 1, 7000);
    for (size_t n = 0; n < commands; ++n)
        osc->queue_packet(stream.Data(), stream.Size(), sender);
    size_t steps = 0;
    for (size_t before = 0; slider.count < commands * items; ++steps) {
        osc->poll();
        ASSERT_GT(slider.count, before) << "nothing ran in frame step " << steps;
        // A command may start as long as the step is below its bound and then runs all its items,
        // so the most a step can reach is dispatch_limit - 1 + 200.
        ASSERT_LT(slider.count - before, qvl_osc::dispatch_limit + items) << "in frame step " << steps;
        before = slider.count;
    }
    EXPECT_EQ(slider.count, commands * items);
    // Follows from the limit per step: 64 commands of 200 items are 12,800 items, which cannot run
    // in fewer steps than that total divided by the most one step may run.
    EXPECT_GE(steps, commands * items / (qvl_osc::dispatch_limit + items));
}

namespace {

// A slider whose message makes another thread queue a datagram, and which
// waits until it is queued.
class queueing_slider : public qvl_slider {
public:
    explicit queueing_slider(qvl_osc& manager) : manager_(manager) {}
    // Destroying a std::thread that is still joinable ends the program, so the thread is joined
    // even when the wait in on_osc() gave up.
    ~queueing_slider() override
    {
        if (other_.joinable())
            other_.join();
    }
    // Handles one message per object, since assigning to other_ while it is joinable would end the
    // program. If the queue were locked during the dispatch, queue_packet() would block in the
    // other thread; the time limit then lets this method return, and the test fails instead of
    // hanging.
    bool on_osc(const qvl_oscmessage&, const wxString&) override
    {
        other_ = std::thread([this] {
            const char datagram[] = "/x\0\0,\0\0\0";
            manager_.queue_packet(datagram, sizeof datagram - 1, IpEndpointName(127, 0, 0, 1, 7000));
            queued = true;
        });
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(qvl_wait_limit_ms);
        while (!queued && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Taken before the method returns, so a datagram that gets in only after the dispatch does
        // not count.
        queued_during_dispatch = queued.load();
        return true;
    }
    // Written by the other thread and read by the waiting one, hence atomic.
    std::atomic<bool> queued{false};
    bool queued_during_dispatch = false;

private:
    qvl_osc& manager_;
    std::thread other_;
};

} // namespace

// The receive thread queues while a message is being dispatched: the queue
// is not held during the dispatch.
TEST_F(osc_receive_test, a_datagram_is_queued_while_a_message_is_dispatched)
{
    set_setting("/osc/rs232/", "receive_osc_rs232", 1);
    set_setting("/osc/", "dump_received", 1);
    osc = std::make_unique<qvl_osc>();
    queueing_slider slow(*osc);
    slow.set_name("/qvl/slow");
    // The address of 9 characters is padded to 12 bytes and the empty tags take 4. The literal's
    // own terminating zero is not part of the datagram, so the size passed is sizeof less one, 16.
    const char message[] = "/qvl/slow\0\0\0,\0\0\0";
    osc->queue_packet(message, sizeof message - 1, IpEndpointName(127, 0, 0, 1, 7000));
    qvl_recorded_log log;
    osc->poll();
    EXPECT_TRUE(slow.queued_during_dispatch);
    // Uses the dump's eight-place clock. Since poll() was called only once, the line can only come
    // from the step in which the datagram was queued.
    EXPECT_TRUE(has_line(log, wxString::Format("%8lu:/x", static_cast<unsigned long>(global_clock)).utf8_string()))
        << "and dispatched in the same frame step";
}
