/*
 * Connects PortMidi devices to the event system: opens the selected ones, sends control changes
 * and decodes input on a thread of its own. That thread polls the inputs, posts channel messages
 * as events and gathers quarter frames into a timecode for the timecode receiver. Clock steps from
 * quarter frames add up in a shared counter that the frame step empties. The list of inputs is
 * filled before the thread starts and changed only after it has been joined, so the thread reads
 * it without a lock.
 */
#include "io/qvl_iomidi.h"

#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_singleton.h"
#include "io/qvl_timecode_receiver.h"
#include "video/qvl_linksunten.h"
#include "video/qvl_sound_library_log.h"

#include <porttime.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <chrono>
#include <cmath>

qvl_iomidi* the_midi_device = nullptr;

namespace {

const char* const output_suffix = " (output)";
const char* const devices_path = "/io/midi/devices/";
const char* const midi_path = "/io/midi/";

// Output streams: PortMidi's buffer, in messages, and no latency (messages
// leave at once, time stamps are ignored).
constexpr int32_t output_buffer_size = 128;
constexpr int32_t output_latency = 0;

constexpr int status_note_off = 0x80;
constexpr int status_note_on = 0x90;
constexpr int status_control_change = 0xB0;
constexpr int status_sysex = 0xF0;
constexpr int status_quarter_frame = 0xF1;
constexpr int status_song_position = 0xF2;
constexpr int status_song_select = 0xF3;
constexpr int status_tune_request = 0xF6;
constexpr int status_sysex_end = 0xF7;
constexpr int status_clock = 0xF8;
// Status bytes have the top bit set and data bytes do not, so a smaller first byte means the word
// continues an earlier message.
constexpr int first_status = 0x80;

// The universal real-time timecode message: F0 7F (device) 01 01 ...
constexpr int realtime_sysex_id = 0x7F;
constexpr int timecode_sub_id = 0x01;
constexpr int full_frame_sub_id = 0x01;

// Quarter frames of one time, and the sum of 2^index that each index once
// gives.
constexpr size_t quarters_per_time = 8;
constexpr unsigned all_quarters = 0xFF;

constexpr int max_channel = 15;
constexpr int max_data = 127;

// The input thread's pause after each pass over the inputs.
constexpr auto input_pause = std::chrono::milliseconds(1);

// PortMidi packs a message with its status in the lowest byte. For 0x6407B2, index 0 gives 0xB2,
// index 1 gives 0x07 and index 2 gives 0x64.
int byte_of(PmMessage word, int index)
{
    return (static_cast<uint32_t>(word) >> (8 * index)) & 0xFF;
}

wxString midi_send_error(const wxString& text)
{
    return "Send MIDI: " + text;
}

} // namespace

// ---- Opening and closing ----

qvl_iomidi::qvl_iomidi() : qvl_iobase("midimappings")
{
    // The settings come first because open_devices needs the device list and the input buffer
    // size.
    read_settings();
    route_sound_library_messages();
    portmidi_ready_ = Pm_Initialize() == pmNoError;
    if (!portmidi_ready_)
        return;
    open_devices();
    // Started last, when all streams are open, and not at all without an input.
    if (!inputs_.empty())
        thread_ = std::thread([this] { run_input_thread(); });
}

qvl_iomidi::~qvl_iomidi()
{
    if (thread_.joinable()) {
        stop_ = true;
        // The thread must have ended before the streams close, or it could poll a closed one.
        thread_.join();
    }
    while (!inputs_.empty()) {
        Pm_Close(inputs_.back());
        inputs_.pop_back();
    }
    for (PortMidiStream* output : outputs_)
        Pm_Close(output);
    // The library is shut down only if its start succeeded, and after the last stream is closed.
    if (portmidi_ready_)
        Pm_Terminate();
}

void qvl_iomidi::read_settings()
{
    qvl_use<qvl_settings> settings;
    active_devices_ = settings->get_string_array(devices_path, "active_midi_devices");
    input_buffer_size_ = settings->get(qvl_ranges::midi_input_buffer);
    note_translation_ = settings->get_bool(midi_path, "translate_note_on_off", false);
    timecode_to_clock_ = settings->get_bool(midi_path, "timesynctomtc", true);
    timecode_to_playlist_ = settings->get_bool(midi_path, "sendtimecodetoplaylist", true);
}

void qvl_iomidi::open_devices()
{
    for (int device = 0; device < Pm_CountDevices(); ++device) {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(device);
        if (!info) {
            QVL_INFO("qvl_iomidi::qvl_iomidi warning: device with no info");
            continue;
        }
        const wxString name = wxString::FromUTF8(info->name);
        // A device is selected when the list holds its plain name or the name with the output
        // suffix. What gets opened then depends on the flags in the device info, not on which form
        // matched.
        if (active_devices_.Index(name) == wxNOT_FOUND && active_devices_.Index(name + output_suffix) == wxNOT_FOUND) {
            QVL_INFO("qvl_iomidi::qvl_iomidi: not selected: " + name);
            continue;
        }
        QVL_INFO("qvl_iomidi::qvl_iomidi: try open " + name);
        if (info->output)
            open_output(device, name);
        if (info->input)
            open_input(device, name);
    }
}

void qvl_iomidi::open_output(int device, const wxString& name)
{
    PortMidiStream* stream = nullptr;
    if (Pm_OpenOutput(&stream, device, nullptr, output_buffer_size, nullptr, nullptr, output_latency) !=
        pmNoError) {
        QVL_INFO("qvl_iomidi::qvl_iomidi: cannot open midi out device " + name);
        if (stream)
            Pm_Close(stream);
        return;
    }
    // The stream has to be in the list before the greeting, since send writes to the listed
    // outputs and fails when there are none. Outputs opened earlier therefore receive the greeting
    // again. Its value 0.5 goes out as 63.
    outputs_.push_back(stream);
    // Tells a controller listening on channel 1 that the program is there.
    send(0, 85, 0.5f);
    QVL_INFO("qvl_iomidi::qvl_iomidi: opened midi out device " + name);
}

void qvl_iomidi::open_input(int device, const wxString& name)
{
    PortMidiStream* stream = nullptr;
    if (Pm_OpenInput(&stream, device, nullptr, input_buffer_size_, nullptr, nullptr) != pmNoError) {
        QVL_INFO("qvl_iomidi::qvl_iomidi: cannot open midi input device " + name);
        if (stream)
            Pm_Close(stream);
        return;
    }
    // Set before the input thread exists, so the thread never reads from an unfiltered stream.
    Pm_SetFilter(stream, input_filter);
    inputs_.push_back(stream);
    QVL_INFO("qvl_iomidi::qvl_iomidi: opened midi in device " + name);
}

// Starts PortMidi itself, so no device object is needed; if that fails the list is empty. The
// names are formed the same way as those open_devices looks up in the settings.
wxArrayString qvl_iomidi::list_device_names()
{
    wxArrayString names;
    if (Pm_Initialize() != pmNoError)
        return names;
    for (int device = 0; device < Pm_CountDevices(); ++device) {
        if (const PmDeviceInfo* info = Pm_GetDeviceInfo(device))
            names.Add(wxString::FromUTF8(info->name) + (info->output ? output_suffix : ""));
    }
    return names;
}

// ---- Keys ----

wxString qvl_iomidi::key_to_text(int key_a, int key_b) const
{
    if (key_a == qvl_no_key && key_b == qvl_no_key)
        return "--/--";
    return wxString::Format("%d/%d", key_a, key_b);
}

void qvl_iomidi::text_to_key(const wxString& text, int& key_a, int& key_b) const
{
    // Both keys stay at "no key" unless the whole text parses. "3/64" gives 3 and 64, while
    // "--/--", "3" and "3/64x" give no key, so the text key_to_text writes for no key reads back
    // correctly.
    key_a = key_b = qvl_no_key;
    const wxArrayString pieces = wxStringTokenize(text, "/", wxTOKEN_STRTOK);
    // Parsed into locals because ToInt may write to its argument even when it reports failure.
    int first = 0;
    int second = 0;
    if (pieces.size() == 2 && pieces[0].ToInt(&first) && pieces[1].ToInt(&second)) {
        key_a = first;
        key_b = second;
    }
}

// ---- Sending ----

bool qvl_iomidi::send(int key_a, int key_b, float value)
{
    if (outputs_.empty()) {
        QVL_ERROR(midi_send_error("No Midi Out Device"));
        return false;
    }
    if (key_a < 0 || key_a > max_channel) {
        QVL_ERROR(midi_send_error("channel out of range [ 0..15 ]"));
        return false;
    }
    if (key_b < 0 || key_b > max_data) {
        QVL_ERROR(midi_send_error("number out of range [ 0..127 ]"));
        return false;
    }
    // Clamping does not remove a NaN, and converting one to int is undefined, so it is refused
    // here. Other values outside 0..1 are not errors.
    if (std::isnan(value)) {
        QVL_ERROR(midi_send_error("value out of range [ 0..1 ]"));
        return false;
    }
    // The fraction is cut off, not rounded: 0.5 gives 63, and only 1 or more gives 127.
    const int data = static_cast<int>(std::clamp(value, 0.0f, 1.0f) * 127.0);
    const PmMessage word = Pm_Message(status_control_change | key_a, key_b, data);
    bool sent = true;
    for (PortMidiStream* output : outputs_) {
        const PmError result = Pm_WriteShort(output, 0, word);
        if (result != pmNoError) {
            QVL_ERROR(midi_send_error(wxString::Format("Portaudio Error Code %d", static_cast<int>(result))));
            // A failed output does not stop the others from getting the message; the result is
            // true only if all writes succeeded.
            sent = false;
        }
    }
    return sent;
}

// ---- The frame step ----

void qvl_iomidi::process_pending()
{
    // Reads and clears the sum in one atomic step, so a quarter frame arriving meanwhile counts
    // for the next frame instead of being lost. Steps taken while there is no shell are dropped.
    const int64_t steps = clock_steps_.exchange(0);
    if (qvl_shell* shell = the_shell(); steps != 0 && shell)
        shell->shift_clock(steps);
    // The base class runs after the clock has moved, so its work sees the shifted clock.
    qvl_iobase::process_pending();
}

// ---- The input thread ----

void qvl_iomidi::run_input_thread()
{
    while (!stop_) {
        for (PortMidiStream* input : inputs_)
            read_stream(input);
        // Keeps the loop from using a whole processor core. The stop flag is checked once per
        // pass, so the destructor waits for the pass and its pause to finish.
        std::this_thread::sleep_for(input_pause);
    }
}

void qvl_iomidi::read_stream(PortMidiStream* stream)
{
    // Pm_Poll can also return a negative error code; comparing with TRUE ends the loop then.
    while (Pm_Poll(stream) == TRUE) {
        PmEvent event{};
        const int read = Pm_Read(stream, &event, 1);
        if (read < 0) {
            QVL_ERROR("io warning: midi error ( overflow? )");
            // After a read error messages may be missing, so the quarter frames gathered so far
            // are discarded and the next timecode starts from an empty collection.
            quarter_frames_.clear();
        } else if (read > 0) {
            decode(event);
        }
    }
}

void qvl_iomidi::decode(const PmEvent& event)
{
    const int status = byte_of(event.message, 0);
    if (status < first_status) {
        // The further bytes of a system-exclusive message.
        watch_full_frame(event.message);
        return;
    }
    // The second word of a full frame message must follow its first directly; any word that starts
    // with a status byte cancels the wait.
    full_frame_started_ = false;
    switch (status) {
    case status_clock:
        // Going through the unsigned 32-bit type prevents sign extension: a time stamp that has
        // wrapped to -1 becomes 4294967295, not a huge 64-bit number.
        if (qvl_linksunten* panel = qvl_linksunten::instance())
            panel->add_midi_clock_stamp(static_cast<uint64_t>(static_cast<uint32_t>(event.timestamp)));
        return;
    case status_quarter_frame:
        on_quarter_frame(event.message, event.timestamp);
        return;
    case status_sysex:
        // A word holds four bytes, so the first one ends with the timecode id, and the full frame
        // id is the first byte of the next word. The device byte at index 2 is not checked.
        full_frame_started_ = byte_of(event.message, 1) == realtime_sysex_id &&
                              byte_of(event.message, 3) == timecode_sub_id;
        return;
    case status_song_position:
    case status_song_select:
    case status_tune_request:
    case status_sysex_end:
        // System messages that are no events; their data bytes are no keys.
        return;
    default:
        decode_channel_message(status, byte_of(event.message, 1), byte_of(event.message, 2));
    }
}

// Only asks the receiver for a reset; the time inside the message is not read. The flag is cleared
// in either case, so only the word right after the start is examined.
void qvl_iomidi::watch_full_frame(PmMessage word)
{
    if (full_frame_started_ && byte_of(word, 0) == full_frame_sub_id && timecode_to_playlist_) {
        if (qvl_timecode_receiver* receiver = qvl_timecode_receiver::instance())
            receiver->request_timecode_reset();
    }
    full_frame_started_ = false;
}

void qvl_iomidi::decode_channel_message(int status, int first, int second)
{
    // Status 0x93 splits into kind 0x90 and channel 3. The kind does not become part of the key,
    // so note 64 and controller 64 on one channel share the same key pair.
    const int channel = status & 0x0F;
    const int kind = status & 0xF0;
    if (note_translation_ && kind == status_note_off) {
        post_event(channel, first, {0, qvl_iovalue::mode_set}, source_midi);
    } else if (note_translation_ && kind == status_note_on) {
        // A note on of velocity 0 is how keyboards send a note off.
        post_event(channel, first, {second == 0 ? 0.0f : 1.0f, qvl_iovalue::mode_set}, source_midi);
    } else if (kind == status_control_change && first == data_increment) {
        // For the increment and decrement controllers the second data byte is the key, not a
        // value, and the mode alone carries the direction.
        post_event(channel, second, {0, qvl_iovalue::mode_increment}, source_midi);
    } else if (kind == status_control_change && first == data_decrement) {
        post_event(channel, second, {0, qvl_iovalue::mode_decrement}, source_midi);
    } else {
        post_event(channel, first, {static_cast<float>(second * byte_value), qvl_iovalue::mode_set}, source_midi);
    }
}

// ---- Timecode ----

void qvl_iomidi::on_quarter_frame(PmMessage word, PmTimestamp stamp)
{
    quarter_frames_.emplace_back(word, stamp);
    // Assembled before the step is chosen, so a new frame rate already applies to the step of the
    // quarter frame that completed it.
    if (quarter_frames_.size() == quarters_per_time)
        assemble_quarter_frames();
    const uint8_t rate = frame_rate_code_;
    const int64_t step = rate == rate_30_drop || rate == rate_30 ? quarter_frame_ms_30 : quarter_frame_ms_24_25;
    // Each quarter frame advances the clock, whether or not its group of eight yields a valid
    // time.
    if (timecode_to_clock_)
        clock_steps_ += step;
}

void qvl_iomidi::assemble_quarter_frames()
{
    int nibbles[quarters_per_time] = {};
    unsigned sum = 0;
    for (const auto& [word, stamp] : quarter_frames_) {
        const int data = byte_of(static_cast<PmMessage>(word), 1);
        // Bits 4 to 6 of the data byte say which piece this is and the low four bits hold it: 0x35
        // is piece 3 with the value 5.
        const int index = (data >> 4) & 0x07;
        nibbles[index] = data & 0x0F;
        sum = (sum + (1u << index)) & 0xFF;
    }
    quarter_frames_.clear();
    // Eight powers of two from 1 to 128 add up to 255 modulo 256 only when each occurs once, so
    // this one test finds gaps and repeats in any arrival order. If piece 4 is lost and the next
    // piece 0 fills the group, the sum is 240 and the time is dropped.
    if (sum != all_quarters)
        return;
    apply_timecode(nibbles[1] * 16 + nibbles[0], nibbles[3] * 16 + nibbles[2], nibbles[5] * 16 + nibbles[4],
                   nibbles[7] * 16 + nibbles[6]);
}

void qvl_iomidi::apply_timecode(int frames, int seconds, int minutes, int hours_byte)
{
    // The rate is stored even when the playlist takes no timecode, because on_quarter_frame needs
    // it for the clock step. For the byte 0x61 the rate code is 3 and the hour is 1.
    frame_rate_code_ = static_cast<uint8_t>((hours_byte >> 5) & 0x03);
    const int hours = hours_byte & ~0x60;
    if (!timecode_to_playlist_)
        return;
    if (qvl_timecode_receiver* receiver = qvl_timecode_receiver::instance())
        receiver->set_timecode(wxString::Format("%02i:%02i:%02i:%02i", hours, minutes, seconds, frames));
}

void qvl_iomidi::apply_packed_timecode(int32_t i0, int32_t i1, int32_t i2, int32_t i3)
{
    const auto bits = [](int32_t word, int first, int count) {
        return static_cast<int>((static_cast<uint32_t>(word) >> first) & ((1u << count) - 1));
    };
    // Each word carries the low four bits of its number from bit 8 and the high part from bit 24.
    // Minutes of 37 arrive as 0x02000500: 2 << 4 | 5.
    const int frames = bits(i0, 24, 1) << 4 | bits(i0, 8, 4);
    const int seconds = bits(i1, 24, 2) << 4 | bits(i1, 8, 4);
    const int minutes = bits(i2, 24, 2) << 4 | bits(i2, 8, 4);
    // Rebuilds the layout apply_timecode expects, with the rate in bits 5 and 6 above the five
    // bits of the hour.
    const int hours_byte = bits(i3, 25, 2) << 5 | bits(i3, 24, 1) << 4 | bits(i3, 8, 4);
    apply_timecode(frames, seconds, minutes, hours_byte);
}
