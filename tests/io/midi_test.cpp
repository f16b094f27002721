// The MIDI device over PortMidi's loopback port pair: what channel and system
// messages post, what goes out, and the clock stamps it hands the beat panel.
#include "io/qvl_iomidi.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_recorded_log.h"
#include "video/qvl_linksunten.h"

#include <porttime.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// Runs a qvl_iomidi over PortMidi's loopback pair and checks both directions. Raw words go in
// through qvl_midi_loop, process_pending() dispatches them to a recording listener, and
// events_of() returns the records; take_written() yields what the device sent. open() has to come
// before events_of(), which uses the device without checking it. Each batch ends in a sentinel
// controller, so an empty result means that the words posted nothing, not that the wait was too
// short.
constexpr int midi_note_off = 0x80;
constexpr int midi_note_on = 0x90;
constexpr int midi_control = 0xB0;
// A controller that no case uses: once its event arrives, everything sent
// before it has been decoded.
constexpr int midi_sentinel_number = 119;

class midi_test : public qvl_io_test {
protected:
    void TearDown() override
    {
        close();
        qvl_io_test::TearDown();
    }

    // Works without a device too: open() starts with it, and TearDown() runs it after tests that
    // never opened one.
    void close()
    {
        if (device_)
            device_->remove_listener(&listener_);
        device_.reset();
    }

    // The device with the loopback pair selected as the settings name it.
    void open(const char* selected = "QVL Loop (output)", bool translate_notes = false)
    {
        // The old device has to go first: the assignment below would otherwise construct the new
        // one while the old one still existed.
        close();
        settings_->set_string_array("/io/midi/devices/", "active_midi_devices", wxArrayString(1, &selected));
        settings_->set_bool("/io/midi/", "translate_note_on_off", translate_notes);
        qvl_midi_loop::add();
        device_ = std::make_unique<qvl_iomidi>();
        device_->add_listener(&listener_);
        // The greeting the device sends comes back through the loop.
        events_of({});
    }

    // The events that the words post, up to the sentinel that follows them.
    std::vector<qvl_io_record> events_of(const std::vector<PmMessage>& words)
    {
        // Drops only what was dispatched already. Input sent before this call but not yet
        // dispatched, like the system exclusive messages of a test below, still counts in the
        // result.
        listener_.events.clear();
        for (PmMessage word : words)
            qvl_midi_loop::receive(word);
        qvl_midi_loop::receive(Pm_Message(midi_control, midi_sentinel_number, 0));
        const auto sentinel_seen = [this] {
            device_->process_pending();
            return std::any_of(listener_.events.begin(), listener_.events.end(),
                               [](const qvl_io_record& event) { return std::get<1>(event) == midi_sentinel_number; });
        };
        // A false result fails the test without stopping it; the events that did arrive are still
        // returned.
        EXPECT_TRUE(qvl_run_events_until(sentinel_seen));
        std::vector<qvl_io_record> events;
        for (const qvl_io_record& event : listener_.events)
            if (std::get<1>(event) != midi_sentinel_number)
                events.push_back(event);
        return events;
    }

    // Declared before the listener and so destroyed after it; close() unregisters the listener and
    // ends the device while both exist.
    std::unique_ptr<qvl_iomidi> device_;
    qvl_recording_listener listener_;
};

struct midi_input_case {
    const char* what;
    bool translate_notes;
    std::vector<PmMessage> words;
    std::vector<qvl_io_record> events;
};

} // namespace

TEST_F(midi_test, channel_and_system_messages_post_the_keys_values_and_modes_of_the_device)
{
    const int set = qvl_iovalue::mode_set;
    // The first key is the low four bits of the status byte: 0xB0 | 2 gives 2, and the stop
    // message 0xFC gives 12. Values are compared exactly, at about 0.00787401 a step: 100 gives
    // 0.787401 and 127 gives 0.9999993, where a division by 127 would give 1. Controllers 96 and
    // 97 carry the second key in their value byte.
    const std::vector<midi_input_case> cases = {
        {"controller 7 at 127 on channel 1", false, {Pm_Message(midi_control, 7, 127)}, {{0, 7, 0.9999993f, set, source_midi}}},
        {"controller 7 at 0", false, {Pm_Message(midi_control, 7, 0)}, {{0, 7, 0.0f, set, source_midi}}},
        {"controller 96 at 5 on channel 3 increments key 5",
         false,
         {Pm_Message(midi_control | 2, 96, 5)},
         {{2, 5, 0.0f, qvl_iovalue::mode_increment, source_midi}}},
        {"controller 97 decrements", false, {Pm_Message(midi_control, 97, 9)}, {{0, 9, 0.0f, qvl_iovalue::mode_decrement, source_midi}}},
        {"note 96 at velocity 100 is a note, not an increment",
         false,
         {Pm_Message(midi_note_on, 96, 100)},
         {{0, 96, 0.787401f, set, source_midi}}},
        {"untranslated note on at velocity 0", false, {Pm_Message(midi_note_on, 60, 0)}, {{0, 60, 0.0f, set, source_midi}}},
        {"translated note on", true, {Pm_Message(midi_note_on, 60, 64)}, {{0, 60, 1.0f, set, source_midi}}},
        {"translated note on at velocity 0 releases", true, {Pm_Message(midi_note_on, 60, 0)}, {{0, 60, 0.0f, set, source_midi}}},
        {"translated note off", true, {Pm_Message(midi_note_off | 4, 61, 90)}, {{4, 61, 0.0f, set, source_midi}}},
        {"stop", false, {Pm_Message(0xFC, 0, 0)}, {{12, 0, 0.0f, set, source_midi}}},
        {"continue", false, {Pm_Message(0xFB, 0, 0)}, {{11, 0, 0.0f, set, source_midi}}},
        {"song position, song select, tune request, tick, start, active sensing, reset",
         false,
         {Pm_Message(0xF2, 0x10, 0x20), Pm_Message(0xF3, 3, 0), Pm_Message(0xF6, 0, 0), Pm_Message(0xF9, 0, 0),
          Pm_Message(0xFA, 0, 0), Pm_Message(0xFE, 0, 0), Pm_Message(0xFF, 0, 0)},
         {}},
    };
    for (const midi_input_case& input : cases) {
        // Each row gets a new device, because open() writes the translation setting before it
        // makes one.
        open("QVL Loop", input.translate_notes);
        EXPECT_EQ(events_of(input.words), input.events) << input.what;
    }
}

TEST_F(midi_test, system_exclusive_messages_post_nothing)
{
    open();
    qvl_midi_loop::receive_sysex({0xF0, 0x43, 0x10, 0x01, 0x60, 0x05, 0x7E, 0xF7});
    qvl_midi_loop::receive_sysex({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 0x04, 0xF7});
    EXPECT_TRUE(events_of({}).empty());
}

TEST_F(midi_test, the_output_name_opens_both_directions_and_greets_the_controller_first)
{
    open("QVL Loop (output)");
    EXPECT_EQ(device_->input_count(), 1u);
    EXPECT_EQ(device_->output_count(), 1u);
    EXPECT_TRUE(qvl_midi_loop::input_open());
    // open() drains the greeting from the input side only, so the written word is still here, and
    // must be the only one.
    EXPECT_EQ(qvl_midi_loop::take_written(), std::vector<PmMessage>{Pm_Message(midi_control, 0x55, 0x3F)});
}

TEST_F(midi_test, send_writes_one_control_change_and_refuses_what_does_not_fit_a_message)
{
    open();
    qvl_midi_loop::take_written();
    qvl_recorded_log log;
    EXPECT_TRUE(device_->send(0, 7, 1.0f));
    EXPECT_TRUE(device_->send(0, 7, 0.5f));
    EXPECT_TRUE(device_->send(15, 127, 2.0f)) << "a value above 1 is held at 1";
    EXPECT_TRUE(log.lines.empty());
    // 0.5 of 127 is 63.5 and goes out as 0x3F, which is 63: the fraction is dropped, not rounded
    // up.
    EXPECT_EQ(qvl_midi_loop::take_written(),
              (std::vector<PmMessage>{Pm_Message(0xB0, 7, 0x7F), Pm_Message(0xB0, 7, 0x3F), Pm_Message(0xBF, 127, 0x7F)}));

    // Channels run from 0 to 15 and controllers from 0 to 127. Unchecked, a key would spill into
    // the status byte: 79 is 0x4F, and 0xB0 | 0x4F is 0xFF, a system reset instead of a control
    // change. NaN has no place in the range at all.
    const struct {
        int key_a;
        int key_b;
        float value;
    } refused[] = {{79, 7, 0.5f}, {16, 7, 0.5f}, {-1, 7, 0.5f}, {0, 200, 0.5f}, {0, -33, 0.5f}, {0, 7, std::nanf("")}};
    for (const auto& send : refused)
        EXPECT_FALSE(device_->send(send.key_a, send.key_b, send.value)) << send.key_a << "/" << send.key_b;
    EXPECT_TRUE(qvl_midi_loop::take_written().empty());
    EXPECT_EQ(log.lines.size(), std::size(refused)) << "each refusal is reported";
}

TEST_F(midi_test, without_outputs_send_reports_that_there_is_no_device)
{
    settings_->set_string_array("/io/midi/devices/", "active_midi_devices", wxArrayString());
    qvl_iomidi device;
    qvl_recorded_log log;
    EXPECT_FALSE(device.send(0, 7, 1.0f));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Send MIDI: No Midi Out Device"});
}

// Clock ticks of 120 beats per minute, stamped by a PortTime that has run for
// twelve days: a clock stamp kept in single precision would step by 128 ms.
TEST_F(midi_test, clock_ticks_after_twelve_days_keep_the_newest_24_stamps_and_read_120_bpm)
{
    qvl_linksunten panel;
    open();
    constexpr PmTimestamp days_up = 1 << 30;
    constexpr double tick_ms = 60000.0 / 120 / 24;
    // The 24 stamps kept are those of ticks 6 to 29. Rounded to whole milliseconds, ticks lie 20
    // or 21 ms apart instead of 20.83, and the panel must still read exactly 120.
    for (int tick = 0; tick < 30; ++tick)
        qvl_midi_loop::receive(Pm_Message(0xF8, 0, 0), days_up + static_cast<PmTimestamp>(std::lround(tick * tick_ms)));
    // Called for its wait alone: the ticks are decoded before the panel is read.
    events_of({});
    EXPECT_EQ(panel.midi_clock_stamp_count(), 24u);
    EXPECT_EQ(panel.midi_clock_bpm(), 120.0f);
}

TEST_F(midi_test, key_texts_read_two_integers_between_slashes)
{
    qvl_iomidi device;
    const struct {
        const char* text;
        int key_a;
        int key_b;
    } texts[] = {{"3/64", 3, 64}, {"3/", qvl_no_key, qvl_no_key}, {"3/x", qvl_no_key, qvl_no_key},
                 {"3/4/5", qvl_no_key, qvl_no_key}, {"//3//4", 3, 4}};
    for (const auto& text : texts) {
        // Starts from 0 and not from qvl_no_key, so a text that cannot be read passes only if
        // text_to_key writes qvl_no_key itself.
        int key_a = 0;
        int key_b = 0;
        device.text_to_key(text.text, key_a, key_b);
        EXPECT_EQ(std::make_pair(key_a, key_b), std::make_pair(text.key_a, text.key_b)) << text.text;
    }
    // The dashes stand for a pair with both keys missing; one missing key is written as its
    // number, -33.
    EXPECT_EQ(device.key_to_text(qvl_no_key, qvl_no_key), "--/--");
    EXPECT_EQ(device.key_to_text(qvl_no_key, 5), "-33/5");
}

TEST_F(midi_test, a_packed_timecode_sets_the_frame_rate_code_from_its_last_integer)
{
    qvl_iomidi device;
    // The rate code sits in bits 25 and 26 of the last integer. The first row also sets bit 24 and
    // bits 8 to 10, which must not leak into it: 3 << 25 still reads 3. One device takes all rows,
    // so the final 0 has to overwrite the 2 before it.
    const struct {
        int32_t hours_word;
        uint8_t rate;
    } words[] = {{3 << 25 | 1 << 24 | 0x7 << 8, 3}, {1 << 25 | 0x2 << 8, 1}, {2 << 25, 2}, {0x0F << 8, 0}};
    for (const auto& word : words) {
        device.apply_packed_timecode(1 << 24 | 0x2 << 8, 0x3 << 8, 0x4 << 8, word.hours_word);
        EXPECT_EQ(device.frame_rate_code(), word.rate) << std::hex << word.hours_word;
    }
}
