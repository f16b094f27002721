// The DMX device with a DMX USB Pro widget: opening it through the USB serial
// interface library, the frames it reports becoming input events, and the
// output universe it is sent. The widget is the stand-in library's; the last
// case loads the program's own library on a machine without a widget.
#include "io/qvl_iodmx.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/dmxwidget/qvl_standin_widget.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_recorded_log.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr uint8_t usb_start = 0x7E;
constexpr uint8_t usb_end = 0xE7;
constexpr uint8_t usb_label_received = 5;
constexpr uint8_t usb_label_send = 6;
// Receive status and DMX start code ahead of the channels of a received frame.
constexpr size_t usb_received_prefix = 2;
// A sent universe: header, start code, 512 channels, end code.
constexpr size_t usb_sent_size = 4 + 1 + 512 + 1;

// A widget message of the label with the data length given, which may differ
// from the data's own.
std::vector<uint8_t> usb_message(uint8_t label, const std::vector<uint8_t>& data, size_t length, uint8_t end = usb_end)
{
    // The length bytes come from the argument, low byte first, and not from the data, so a caller
    // can announce a length the data does not have. A universe of 513 data bytes is announced as
    // 0x01, 0x02.
    std::vector<uint8_t> message = {usb_start, label, static_cast<uint8_t>(length & 0xFF),
                                    static_cast<uint8_t>(length >> 8)};
    message.insert(message.end(), data.begin(), data.end());
    message.push_back(end);
    return message;
}

// A received DMX frame of the channels.
std::vector<uint8_t> usb_frame(const std::vector<uint8_t>& channels)
{
    // The prefix counts towards the announced length: 24 channels make 26 data bytes.
    std::vector<uint8_t> data(usb_received_prefix, 0);
    data.insert(data.end(), channels.begin(), channels.end());
    return usb_message(usb_label_received, data, data.size());
}

class dmx_usb_test : public qvl_io_test {
protected:
    void SetUp() override
    {
        qvl_io_test::SetUp();
        // RTLD_NOW resolves the library's symbols at once, so an unresolved one shows here with
        // dlerror's text and not in the middle of a test.
        library_ = dlopen(QVL_STANDIN_WIDGET_LIBRARY, RTLD_NOW);
        ASSERT_TRUE(library_) << dlerror();
        reset_ = reinterpret_cast<qvl_standin_reset_function>(dlsym(library_, "qvl_standin_reset"));
        fail_writes_ = reinterpret_cast<qvl_standin_fail_writes_function>(dlsym(library_, "qvl_standin_fail_writes"));
        deliver_ = reinterpret_cast<qvl_standin_deliver_function>(dlsym(library_, "qvl_standin_deliver"));
        take_sent_ = reinterpret_cast<qvl_standin_take_sent_function>(dlsym(library_, "qvl_standin_take_sent"));
        open_tries_ = reinterpret_cast<qvl_standin_open_tries_function>(dlsym(library_, "qvl_standin_open_tries"));
        // dlsym gives null for a name it does not find. A fatal failure here keeps the test body
        // from running and calling through a null pointer; TearDown still runs.
        ASSERT_TRUE(reset_ && fail_writes_ && deliver_ && take_sent_ && open_tries_);
    }
    void TearDown() override
    {
        // The device is null when SetUp failed or the test returned before open(), and the library
        // when dlopen failed, hence both checks.
        if (device_)
            device_->remove_listener(&listener_);
        // The global pointer is cleared before the device it points to is destroyed, and the
        // library is closed last, so that its code is still mapped while the device shuts down.
        the_dmx_device = nullptr;
        device_.reset();
        if (library_)
            dlclose(library_);
        qvl_io_test::TearDown();
    }

    // The device, opening the widget at construction.
    void open(int failing_opens = 0, int merge_mode = qvl_iodmx::merge_none,
              const char* library = QVL_STANDIN_WIDGET_LIBRARY)
    {
        reset_(1, failing_opens);
        settings_->set_string("/io/dmx/", "ftdi_library", library);
        settings_->set_bool("/io/dmx/", "connectonstart", true);
        settings_->set_int("/io/dmx/", "dmx_merge_mode", merge_mode);
        device_ = std::make_unique<qvl_iodmx>();
        the_dmx_device = device_.get();
        device_->add_listener(&listener_);
    }

    void deliver(const std::vector<uint8_t>& bytes) { deliver_(bytes.data(), bytes.size()); }

    // Dispatches until an event of the channel came; the events so far.
    std::vector<qvl_io_record> events_until(int channel)
    {
        // Frames arrive on another thread, but their events reach the listener only through
        // process_pending, so it is called on every pass. A frame's events come in channel order:
        // wait for its last changed channel and the earlier ones are in the list too.
        EXPECT_TRUE(qvl_run_events_until([&] {
            device_->process_pending();
            return std::any_of(listener_.events.begin(), listener_.events.end(),
                               [channel](const qvl_io_record& event) { return std::get<1>(event) == channel; });
        })) << "an event of channel " << channel;
        // Taking the list leaves it empty, so a later call neither matches nor counts events of an
        // earlier frame.
        return std::exchange(listener_.events, {});
    }

    // The DMX messages sent at the next frame step.
    std::vector<uint8_t> sent_in_frame()
    {
        device_->process_pending();
        // There is room for two messages, 1036 bytes, so a universe sent twice in one frame makes
        // a longer result and fails the comparison. The buffer is then cut to the count returned;
        // an empty result means nothing was sent.
        std::vector<uint8_t> sent(usb_sent_size * 2);
        sent.resize(take_sent_(sent.data(), sent.size()));
        return sent;
    }

    void* library_ = nullptr;
    // These point into the library and are valid only until TearDown closes it.
    qvl_standin_reset_function reset_ = nullptr;
    qvl_standin_fail_writes_function fail_writes_ = nullptr;
    qvl_standin_deliver_function deliver_ = nullptr;
    qvl_standin_take_sent_function take_sent_ = nullptr;
    qvl_standin_open_tries_function open_tries_ = nullptr;
    std::unique_ptr<qvl_iodmx> device_;
    // Declared after the device and so destroyed before it, which is why TearDown takes it off the
    // device and does not leave that to the destructors.
    qvl_recording_listener listener_;
};

// A sent universe whose channels from the first are the bytes given, the rest 0.
std::vector<uint8_t> usb_sent_universe(const std::vector<uint8_t>& first_channels)
{
    // Index 0 is the start code, 0 here, so channel n stands at index n and the data is 513 bytes
    // long. At most 512 channels may be passed.
    std::vector<uint8_t> data(qvl_iodmx::channel_count + 1, 0);
    std::copy(first_channels.begin(), first_channels.end(), data.begin() + 1);
    return usb_message(usb_label_send, data, data.size());
}

} // namespace

TEST_F(dmx_usb_test, a_widget_that_fails_to_open_twice_opens_at_the_third_try_and_reports_itself)
{
    // The lines are written while the device is constructed, so the log has to exist before
    // open().
    qvl_recorded_log log;
    const auto started = std::chrono::steady_clock::now();
    open(2);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(3 * 750))
        << "a pause after every try";
    EXPECT_EQ(open_tries_(), 3);
    ASSERT_TRUE(device_->enttec_open());
    const std::vector<std::string> expected = {
        "Looking for Devices  - Found 1",
        "------ D2XX ------- Opening [Device 0] ------ Try 0",
        "------ D2XX ------- Opening [Device 0] ------ Try 1",
        "------ D2XX ------- Opening [Device 0] ------ Try 2",
        "D2XX Driver Version:: 2 12 28",
        "Latency Timer:: 16",
        "PRO Connected Succesfully",
        "-----------::PRO Connected [Information Follows]::------------",
        "\t\t  FIRMWARE VERSION: 1 44",
        "\t\t  BREAK TIME: (micro sec) 196",
        "\t\t  MAB TIME: (micro sec)10",
        "\t\t  SEND REFRESH RATE: (packets/sec)40",
        "\t\t  SERIAL: 12345678",
        "Opened enttec device",
    };
    const std::vector<std::string> lines = log.texts();
    // Each line is looked for on its own: other lines may stand between them, and their order is
    // not checked.
    for (const std::string& line : expected)
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(dmx_usb_test, a_widget_that_never_opens_leaves_the_device_without_output)
{
    // Three failures use up every try the device makes; a fourth try would have succeeded.
    open(3);
    EXPECT_FALSE(device_->enttec_open());
    // Started after open(), so the log holds only the line about the refused send and can be
    // compared whole.
    qvl_recorded_log log;
    EXPECT_FALSE(device_->send(0, 1, 1.0f));
    EXPECT_EQ(log.texts(), std::vector<std::string>{
                               "Send DMX: only enttec devices supported, but no device/not running"});
}

// Broken messages ahead of a good frame are skipped; the frame's channels,
// the rest of the universe 0, post as events.
TEST_F(dmx_usb_test, received_frames_post_their_changed_channels_and_broken_messages_are_dropped)
{
    open();
    std::vector<uint8_t> channels(24);
    for (size_t i = 0; i < channels.size(); ++i)
        channels[i] = static_cast<uint8_t>(i + 1);
    // Announces the right length but ends in 0x00, not the end code.
    deliver(usb_message(usb_label_received, {0, 0, 0x31, 0x32}, 4, 0x00));
    // One byte more than the longest valid frame, which is 2 + 512 = 514.
    deliver(usb_message(usb_label_received, std::vector<uint8_t>(515, 0x11), 515));
    // This message and the next are shorter than the two bytes that stand ahead of the channels.
    deliver(usb_message(usb_label_received, {}, 0));
    deliver(usb_message(usb_label_received, {0}, 1));
    // Well formed, but with the label of a sent message, so it must not count as input.
    deliver(usb_message(usb_label_send, {0, 0x33}, 2));
    deliver(usb_frame(channels));
    const std::vector<qvl_io_record> events = events_until(24);
    std::vector<qvl_io_record> expected;
    // Channels count from 1 in events and from 0 in the universe. Byte 24 at index 23 arrives as
    // channel 24 with 24 / 256 = 0.09375. Channels 25 to 512 stay 0 and post nothing.
    for (int channel = 1; channel <= 24; ++channel)
        expected.emplace_back(0, channel, channel / 256.0f, qvl_iovalue::mode_set, source_dmx);
    EXPECT_EQ(events, expected);
    const qvl_iodmx::universe received = device_->received_universe();
    EXPECT_TRUE(std::equal(channels.begin(), channels.end(), received.begin()));
    EXPECT_TRUE(std::all_of(received.begin() + 24, received.end(), [](uint8_t byte) { return byte == 0; }));

    // 0x22 is 34, a value none of the channels held before: the first 24 held 1 to 24 and the
    // others 0.
    deliver(usb_frame(std::vector<uint8_t>(qvl_iodmx::channel_count, 0x22)));
    EXPECT_EQ(events_until(512).size(), 512u) << "a whole universe, every channel changed";
}

TEST_F(dmx_usb_test, the_output_universe_leaves_once_per_change_and_again_after_a_failed_write)
{
    open();
    // Discards what was sent during opening, so the next check sees only the universe.
    take_sent_(nullptr, 0);
    // Output channels count from 0, unlike those of input events. 1.0 becomes 0xFF; 0.5 below
    // becomes 0x7F, as 127.5 is cut down and not rounded up.
    EXPECT_TRUE(device_->send(0, 0, 1.0f));
    EXPECT_EQ(sent_in_frame(), usb_sent_universe({0xFF}));
    EXPECT_TRUE(sent_in_frame().empty()) << "nothing while unchanged";

    // Only one write fails. The change has to stay pending, because no further send() comes before
    // the frame that repeats it.
    fail_writes_(1);
    EXPECT_TRUE(device_->send(0, 1, 0.5f));
    {
        qvl_recorded_log log;
        EXPECT_TRUE(sent_in_frame().empty());
        EXPECT_EQ(log.lines.size(), 1u) << "the failed write is reported";
    }
    EXPECT_EQ(sent_in_frame(), usb_sent_universe({0xFF, 0x7F})) << "the universe goes again";

    qvl_recorded_log log;
    const struct {
        int key_a;
        int key_b;
        float value;
    } refused[] = {{1, 0, 0.5f}, {0, 512, 0.5f}, {0, -33, 0.5f}, {0, 3, std::nanf("")}, {0, 3, 2.0f}, {0, 3, -0.1f}};
    for (const auto& send : refused)
        EXPECT_FALSE(device_->send(send.key_a, send.key_b, send.value)) << send.key_a << "/" << send.key_b;
    EXPECT_EQ(log.lines.size(), std::size(refused)) << "each refusal is reported";
    // A refused value must not mark the universe as changed.
    EXPECT_TRUE(sent_in_frame().empty());
}

TEST_F(dmx_usb_test, with_merge_mode_copy_a_received_frame_is_sent_at_the_next_frame_step)
{
    open(0, qvl_iodmx::merge_copy);
    take_sent_(nullptr, 0);
    deliver(usb_frame({9, 8, 7}));
    // The receiving thread stores the frame without a frame step. process_pending is left out of
    // this wait so that the send comes from the one step inside sent_in_frame().
    EXPECT_TRUE(qvl_run_events_until([this] { return device_->received_universe()[2] == 7; }));
    EXPECT_EQ(sent_in_frame(), usb_sent_universe({9, 8, 7}));
}

TEST_F(dmx_usb_test, the_programs_own_library_finds_no_widget_on_this_machine)
{
    // The library is loaded once a process, by the first device that opens.
    if (!qvl_test_runs_alone())
        return;
    // Must exist before open(), since the search for devices is logged during construction.
    qvl_recorded_log log;
    open(0, qvl_iodmx::merge_none, QVL_FTD2XX_LIBRARY);
    EXPECT_FALSE(device_->enttec_open());
    const std::vector<std::string> lines = log.texts();
    // The wording differs from the line for a found widget, which ends in "Found 1".
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Looking for Devices  - 0 Found"), lines.end());
}
