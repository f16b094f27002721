// MIDI timecode reaching the playlist: cue rows named by timecode comments,
// and the hand-over of the time from the MIDI input's thread.
#include "tests/playlist/qvl_playlist_test.h"

#include "core/qvl_settings.h"
#include "io/qvl_iomidi.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_test_gui.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// MIDI status bytes: 0xF1 is a timecode quarter frame and 0xB0 a control change on the first
// channel, so a cue sent on another channel would not be counted.
constexpr int quarter_frame = 0xF1;
constexpr int control_change = 0xB0;
constexpr int cue_controller = 7;

// "hh:mm:ss:ff" of the frame number at 25 frames a second.
std::string timecode_of_frame(int frame)
{
    char text[32];
    // The divisors are frames an hour (25 * 3600), a minute and a second. Frame 99999 gives 1, 66
    // % 60 = 6, 3999 % 60 = 39 and 24, so "01:06:39:24".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", frame / 90000, frame / 1500 % 60, frame / 25 % 60,
                  frame % 25);
    return text;
}

class playlist_timecode_test : public qvl_playlist_test {
protected:
    void TearDown() override
    {
        // The global pointer is cleared before the device goes, so nothing finds a destroyed
        // device through it; the playlist is deleted after both, by the base class.
        the_midi_device = nullptr;
        device.reset();
        qvl_playlist_test::TearDown();
    }

    // The MIDI device on both directions of the loop, and the cue rows: each
    // row's first cell sends its row number on controller 7.
    void open_device()
    {
        {
            qvl_use<qvl_settings> settings;
            wxArrayString devices;
            devices.Add("QVL Loop");
            devices.Add("QVL Loop (output)");
            settings->set_string_array("/io/midi/devices/", "active_midi_devices", devices);
        }
        qvl_midi_loop::add();
        device = std::make_unique<qvl_iomidi>();
        the_midi_device = device.get();
        for (int row = 0; row < page().row_count(); ++row) {
            qvl_playlistitem& send = cell(0, row);
            send.type = qvl_playlistitem::type_midi;
            send.midi_channel = cue_controller;
            send.midi_value = row;
        }
        // Throws away what the set-up wrote, so that the first count of fired rows starts from an
        // empty loop.
        qvl_midi_loop::take_written();
    }

    // Quarter frames of the time at 25 frames a second, until the playlist
    // has the time.
    void send_time(int minutes, int seconds)
    {
        // In the order MIDI sends them: frames, seconds, minutes, hours.
        const int fields[] = {0, seconds, minutes, 0};
        const int rate_25 = 1 << 1;
        for (int index = 0; index < 8; ++index) {
            // Each field goes out as its low four bits, then its high ones, with the piece's index
            // above them. 25 seconds is 0x19, so piece 2 is 0x29 and piece 3 is 0x31.
            int nibble = (fields[index / 2] >> (index % 2 * 4)) & 0x0F;
            // The last piece carries the frame rate beside the top bit of the hours; the value 1
            // in its rate bits means 25 frames a second.
            if (index == 7)
                nibble |= rate_25;
            qvl_midi_loop::receive(Pm_Message(quarter_frame, index << 4 | nibble, 0));
        }
        const std::string text = timecode_of_frame((minutes * 60 + seconds) * 25);
        ASSERT_TRUE(qvl_run_events_until([&] { return playlist->incoming_timecode() == text; })) << text;
    }

    // The rows that fired in one frame.
    std::vector<int> rows_fired_in_a_frame()
    {
        // A time that has arrived fires nothing until a frame takes it, so the frame runs first
        // and its messages are read afterwards.
        run_frame();
        std::vector<int> rows;
        for (PmMessage word : qvl_midi_loop::take_written()) {
            if (Pm_MessageStatus(word) == control_change && Pm_MessageData1(word) == cue_controller)
                rows.push_back(Pm_MessageData2(word));
        }
        return rows;
    }

    std::unique_ptr<qvl_iomidi> device;
};

} // namespace

TEST_F(playlist_timecode_test, midi_timecode_fires_the_latest_cue_it_reaches_once_until_a_full_frame_rewinds)
{
    open_device();
    page().row_comment(2)->set_text("00:00:10:00");
    page().row_comment(5)->set_text("00:00:20:00");
    send_time(0, 5);
    EXPECT_EQ(rows_fired_in_a_frame(), std::vector<int>{}) << "no cue yet";
    send_time(0, 25);
    EXPECT_EQ(rows_fired_in_a_frame(), std::vector<int>{5}) << "a jump fires the latest cue only";
    send_time(0, 5);
    EXPECT_EQ(rows_fired_in_a_frame(), std::vector<int>{});
    EXPECT_EQ(playlist->last_timecode(), "00:00:25:00") << "an earlier time waits for a full frame";

    // A MIDI full-frame message to any device; the four bytes before 0xF7 are the time
    // 00:00:05:00.
    qvl_midi_loop::receive_sysex({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x00, 0x00, 0x05, 0x00, 0xF7});
    EXPECT_TRUE(qvl_run_events_until([&] {
        run_frame();
        return playlist->last_timecode() == "XX:XX:XX:XX";
    }));
    send_time(0, 5);
    EXPECT_EQ(rows_fired_in_a_frame(), std::vector<int>{});
    EXPECT_EQ(playlist->last_timecode(), "00:00:05:00");
    // 15 seconds passes only the cue at 10, so row 2, which the jump to 25 left out, now fires. At
    // 16 seconds it is still the latest cue and stays quiet.
    send_time(0, 15);
    EXPECT_EQ(rows_fired_in_a_frame(), std::vector<int>{2}) << "in the frame that takes the time";
    send_time(0, 16);
    EXPECT_EQ(rows_fired_in_a_frame(), std::vector<int>{});
}

// Every time the frames take is one a thread handed over, whole, and none
// is earlier than the one before.
TEST_F(playlist_timecode_test, a_thread_handing_over_timecodes_while_frames_run_gives_every_frame_a_whole_one)
{
    const int texts = 100000;
    const int frames = 200;
    std::vector<wxString> handed;
    for (int i = 0; i < texts; ++i)
        handed.push_back(timecode_of_frame(i));
    std::atomic<int> frames_done{0};
    qvl_timecode_receiver& receiver = *playlist;
    std::thread feeder([&] {
        for (int i = 0; i < texts; ++i) {
            // Spreads the texts over the frames, 500 to each: text 500 waits until frames_done is
            // 1. The last text needs 199 and the loop below reaches 200, so the join cannot wait
            // for ever.
            while (frames_done.load() < i / (texts / frames))
                std::this_thread::yield();
            receiver.set_timecode(handed[static_cast<size_t>(i)]);
        }
    });
    std::vector<std::string> taken;
    for (int frame = 0; frame <= frames; ++frame) {
        // Raised before the update, so the feeder may write its next 500 texts while the update
        // reads.
        frames_done = frame;
        playlist->update();
        taken.push_back(playlist->last_timecode().utf8_string());
    }
    feeder.join();
    // After the join the last text has surely been handed over, so this update must take it.
    playlist->update();
    taken.push_back(playlist->last_timecode().utf8_string());

    int previous = -1;
    for (const std::string& text : taken) {
        if (text == "XX:XX:XX:XX" && previous < 0)
            continue;
        int h = 0, m = 0, s = 0, f = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%d:%d:%d:%d", &h, &m, &s, &f), 4) << text;
        const int frame = ((h * 60 + m) * 60 + s) * 25 + f;
        // Writing the number out again catches fields out of range: "00:00:01:30" is frame 55,
        // which reads "00:00:02:05".
        ASSERT_EQ(timecode_of_frame(frame), text) << "a whole text";
        // Equal is allowed, since two updates may run with no new text between them.
        EXPECT_GE(frame, previous);
        previous = frame;
    }
    EXPECT_EQ(taken.back(), timecode_of_frame(texts - 1));
}
