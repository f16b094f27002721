/*
 * Checks how a TUIO device turns "alive" and "set" messages into io events. An "alive" lists the
 * session ids, and the place of an id in that list is its tap number; a later "set" for the id
 * yields one event per coordinate, keyed by tap and coordinate. Most of the tests hand messages
 * straight to the device and then let it process what is pending, which is when the listener gets
 * the events. The last test goes the whole way instead: a UDP datagram passes through the OSC
 * manager and the device to a mapped widget, and the event is sent on to the dump tool.
 */
#include "tests/osc/qvl_osc_test.h"

#include "io/qvl_iotuio.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_tuio_alive.h"


namespace {

// No socket is opened on this port for the delivered messages: it is only part of the sender
// endpoint given to the device, which the error reports print.
constexpr int tuio_sender_port = 3333;

class tuio_test : public qvl_osc_test {
protected:
    void TearDown() override
    {
        // The global pointer is cleared before its device is destroyed, so it never dangles while
        // the OSC manager, which the base class resets afterwards, still exists.
        the_tuio_device = nullptr;
        tuio_.reset();
        qvl_osc_test::TearDown();
    }

    // Call this before deliver() or dispatched(), which use tuio_ unchecked. The tap count is
    // written to the settings before the device is constructed, so the device can't start with
    // another value.
    qvl_iotuio& make_device(int max_tap_count = 5)
    {
        set_setting("/io/tuio", "max_tap_count", max_tap_count);
        tuio_ = std::make_unique<qvl_iotuio>();
        the_tuio_device = tuio_.get();
        tuio_->add_listener(&listener_);
        return *tuio_;
    }

    // One message to the device, as the dispatch hands it over.
    template <typename... Arguments>
    void deliver(const char* address, const Arguments&... arguments)
    {
        std::vector<char> buffer(1024);
        osc::OutboundPacketStream stream(buffer.data(), buffer.size());
        stream << osc::BeginMessage(address);
        // The arguments are streamed left to right, and their C++ types choose the OSC types: 1
        // goes out as an integer, 1.0f as a float. With no arguments the fold is just the stream,
        // giving a message without arguments.
        static_cast<void>((stream << ... << arguments));
        stream << osc::EndMessage;
        const std::optional<qvl_oscreceived> message = qvl_oscreceived::read(stream.Data(), stream.Size());
        // A failure here leaves only deliver(); the calling test runs on.
        ASSERT_TRUE(message);
        tuio_->handle_osc(*message, IpEndpointName(127, 0, 0, 5, tuio_sender_port));
    }

    // Events posted by deliver() reach the listener only through process_pending(). The record is
    // emptied first, so a call returns just the events since the previous one.
    std::vector<qvl_io_record> dispatched()
    {
        listener_.events.clear();
        tuio_->process_pending();
        return listener_.events;
    }

    std::unique_ptr<qvl_iotuio> tuio_;
    // Declared after the device, so it would be destroyed first; TearDown() has already released
    // the device by then.
    qvl_recording_listener listener_;
};

} // namespace

TEST_F(tuio_test, the_event_names_number_taps_and_parameters)
{
    qvl_iotuio& device = make_device();
    const wxArrayString names = device.event_suggestions();
    // Five taps times five parameters. The names run through the taps first: the index is
    // parameter * 5 + tap, so 5 is tap 0 of "y" and 24 is tap 4 of "m".
    ASSERT_EQ(names.size(), 25u);
    EXPECT_EQ(names[0], "2Dcur_Tap00_x");
    EXPECT_EQ(names[4], "2Dcur_Tap04_x");
    EXPECT_EQ(names[5], "2Dcur_Tap00_y");
    EXPECT_EQ(names[24], "2Dcur_Tap04_m");
    EXPECT_EQ(device.key_to_text(0, 4), "2Dcur_Tap00_m");
    EXPECT_EQ(device.key_to_text(5, 0), "");
    // Key a is the tap and key b the parameter. A tap past the configured count and a prefix in
    // the wrong case both give no key.
    const struct {
        const char* name;
        int key_a;
        int key_b;
    } cases[] = {{"2Dcur_Tap04_Y", 4, 3}, {"2Dcur_Tap09_x", qvl_no_key, qvl_no_key}, {"2dcur_Tap00_x", qvl_no_key, qvl_no_key}};
    for (const auto& c : cases) {
        int key_a = 0;
        int key_b = 0;
        device.text_to_key(c.name, key_a, key_b);
        EXPECT_EQ(std::make_pair(key_a, key_b), std::make_pair(c.key_a, c.key_b)) << c.name;
    }
}

TEST_F(tuio_test, alive_numbers_the_sessions_and_set_posts_each_coordinate_of_the_tap)
{
    make_device();
    deliver("/tuio/2Dcur", "alive", 17, 42);
    deliver("/tuio/2Dcur", "set", 42, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f);
    // Session 42 is second in the list after 17, hence tap 1 in the first field; the second field
    // counts the coordinates from 0 to 4.
    EXPECT_EQ(dispatched(), (std::vector<qvl_io_record>{{1, 0, 0.5f, 1, source_tuio},
                                                         {1, 1, 0.25f, 1, source_tuio},
                                                         {1, 2, 0.0f, 1, source_tuio},
                                                         {1, 3, 0.0f, 1, source_tuio},
                                                         {1, 4, 0.0f, 1, source_tuio}}));
    // Without 17 in the list, 42 moves up to tap 0.
    deliver("/tuio/2Dcur", "alive", 42);
    deliver("/tuio/2Dcur", "set", 42, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f);
    const std::vector<qvl_io_record> events = dispatched();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0], (qvl_io_record{0, 0, 0.75f, 1, source_tuio}));
    // Session 5 is now the known one, so the silence of its own "set" comes from the object
    // profile and not from an unknown id.
    deliver("/tuio/2Dobj", "alive", 5);
    deliver("/tuio/2Dcur", "set", 42, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f);
    deliver("/tuio/2Dobj", "set", 5, 0.75f, 0.25f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(dispatched().empty()) << "the object profile's alive replaced the sessions; its set is ignored";
}

TEST_F(tuio_test, faulty_messages_are_reported_and_post_only_what_came_before_the_fault)
{
    make_device();
    deliver("/tuio/2Dcur", "alive", 42);
    qvl_recorded_log log;
    const auto last_error = [&] { return log.lines.empty() ? std::string() : log.texts().back(); };
    // Each report names the sender.
    const std::string from = ", sent by 127.0.0.5:" + std::to_string(tuio_sender_port);
    deliver("/tuio/2Dcur");
    EXPECT_EQ(last_error(), "TUIO IO: no command found" + from);
    deliver("/tuio/2Dcur", "set");
    EXPECT_EQ(last_error(), "TUIO IO: set command has no index" + from);
    deliver("/tuio/2Dcur", "set", "x");
    EXPECT_EQ(last_error(), "TUIO IO: set index is not a number" + from);
    deliver("/tuio/2Dcur", "set", 99, 0.5f);
    EXPECT_EQ(last_error(), "TUIO IO: Session ID (temporary object ID) unknown" + from);
    EXPECT_TRUE(dispatched().empty());
    // The values are posted as they are read: 0.5 is out as coordinate 0 before the second value
    // is found missing.
    deliver("/tuio/2Dcur", "set", 42, 0.5f);
    EXPECT_EQ(last_error(), "TUIO IO: set command missing values" + from);
    EXPECT_EQ(dispatched(), (std::vector<qvl_io_record>{{0, 0, 0.5f, 1, source_tuio}}));
    // The integer 1 in second place stops the reading, so again just the first coordinate is
    // posted.
    deliver("/tuio/2Dcur", "set", 42, 0.5f, 1);
    EXPECT_EQ(last_error(), "TUIO IO: set command value is not a float" + from);
    EXPECT_EQ(dispatched().size(), 1u);
    const size_t reports = log.lines.size();
    deliver("/tuio/2Dcur", 3, "set");
    deliver("/tuio/2Dcur", "frame", 3);
    EXPECT_EQ(log.lines.size(), reports) << "a first argument that is no string, another command: nothing";
}

TEST_F(tuio_test, taps_beyond_the_configured_count_post_nothing)
{
    make_device(2);
    deliver("/tuio/2Dcur", "alive", 1, 2, 3);
    // Session 3 has index 2, which is past the taps 0 and 1 of a count of two; session 2 has index
    // 1 and posts all five coordinates.
    deliver("/tuio/2Dcur", "set", 3, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(dispatched().empty());
    deliver("/tuio/2Dcur", "set", 2, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(dispatched().size(), 5u);
}

// An "alive" of as many sessions as a datagram holds, as often as the OSC
// queue's bytes allow in one frame step: their taps are as before. What the
// alives cost is measured in bench/tuio_alive_bench.
TEST_F(tuio_test, alives_of_the_most_sessions_number_the_sessions_as_one_alive_does)
{
    constexpr int sessions = 12000;
    make_device();
    const std::vector<char> datagram = qvl_tuio_alive(sessions);
    const std::optional<qvl_oscreceived> alive = qvl_oscreceived::read(datagram.data(), datagram.size());
    ASSERT_TRUE(alive);
    // The division rounds down, so only whole datagrams count towards the limit.
    const size_t frame_step_alives = qvl_osc::queue_byte_limit / datagram.size();
    for (size_t n = 0; n < frame_step_alives; ++n)
        tuio_->handle_osc(*alive, IpEndpointName(127, 0, 0, 5, tuio_sender_port));
    // The expected tap shows the ids listed in descending order: 12000 is tap 0 and 11996 is tap
    // 4, while session 1 comes last.
    deliver("/tuio/2Dcur", "set", sessions - 4, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f);
    deliver("/tuio/2Dcur", "set", 1, 0.5f, 0.25f, 0.0f, 0.0f, 0.0f);
    const std::vector<qvl_io_record> events = dispatched();
    ASSERT_EQ(events.size(), 5u) << "the fifth session is tap 4; the last is past the taps";
    EXPECT_EQ(events[0], (qvl_io_record{4, 0, 0.5f, 1, source_tuio}));
}

TEST_F(tuio_test, a_touch_over_udp_drives_a_mapped_slider_and_is_forwarded_as_an_io_command)
{
    qvl_oscdump dump;
    start_receiving();
    set_setting("/osc/broadcast/", "distribute_io_events", 1);
    set_text("/osc/broadcast/", "address", "127.0.0.1");
    // Forwarded events go to the receiving port of the other machines: here
    // the dump's. This manager already listens on its own.
    set_setting("/osc/receiving/", "port", dump.port());
    qvl_iotuio& device = make_device();
    // Maps tap 0, parameter 0 to the opacity of the layer; session 7, alone in its "alive",
    // becomes that tap.
    device.replace_mapping(qvl_lines({qvl_line(0, 0, opacity_address)}));
    std::vector<char> buffer(1024);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    // One bundle keeps the "alive" ahead of the "set"; separate datagrams could arrive in the
    // other order, and the session would then be unknown.
    stream << osc::BeginBundleImmediate << osc::BeginMessage("/tuio/2Dcur") << "alive" << 7 << osc::EndMessage
           << osc::BeginMessage("/tuio/2Dcur") << "set" << 7 << 0.5f << 0.25f << 0.0f << 0.0f << 0.0f
           << osc::EndMessage << osc::EndBundle;
    qvl_send_udp(packet_of(stream), port);
    const qvl_ptr<qvl_widget> opacity = layer->find_child("Opacity");
    // A start value other than 0.5, so the wait can't succeed before the touch has arrived.
    opacity->set_value(0.125f);
    EXPECT_TRUE(poll_until([&] {
        // poll_until() polls the OSC manager but doesn't call process_pending(), so the condition
        // does it in each round.
        device.process_pending();
        return opacity->get_value() == 0.5f;
    }));
    EXPECT_TRUE(dump.wait_for_line("/qvl/io/simulate s \"TUIO 2Dcur_Tap00_x 0.500000 fix\""));
}
