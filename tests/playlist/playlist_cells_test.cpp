// What the cells of a fired row do: fades of the clips they put on layers,
// their ends, auto steps, waits for a clip's end, conditions that jump, and
// the commands they send on.
#include "tests/playlist/qvl_playlist_test.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_timerclock.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "widgets/qvl_slider_ext.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "tests/playlist/qvl_test_catalogue.h"
#include "tests/support/dmxwidget/qvl_standin_widget.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <dlfcn.h>
#include <tinyxml.h>

#include <cstdint>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>

using namespace qvl_test_colours;

namespace {

// Milliseconds since the epoch of a local time of 2024-05-01.
int64_t local_time_of_day(int hour, int minute)
{
    // tm counts years from 1900 and months from 0, so 4 is May.
    std::tm fields{};
    fields.tm_year = 2024 - 1900;
    fields.tm_mon = 4;
    fields.tm_mday = 1;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    // A negative value lets mktime work out whether summer time applies, so the hour given is the
    // hour on the local clock.
    fields.tm_isdst = -1;
    // Widened before the multiplication, so the milliseconds are computed in 64 bits whatever the
    // size of time_t.
    return static_cast<int64_t>(std::mktime(&fields)) * 1000;
}

class playlist_cells_test : public qvl_playlist_test {
protected:
    // The timer clock is shared state that outlives the test, so a time fixed by one test is
    // withdrawn before the next starts.
    void TearDown() override
    {
        timer_clock_state().timer_clock = qvl_timerclock::invalid_time;
        qvl_playlist_test::TearDown();
    }

    // The red channel of the first track's mix.
    int red_level() { return output_pixel()[0]; }

    // Fires the row.
    void fire(int row)
    {
        // Play fires the current row and then moves on by one, so after fire(5) the current row is
        // 6 unless a cell of the row jumps or holds it.
        page().select_row(row, false);
        playlist->play();
    }
};

} // namespace

TEST_F(playlist_cells_test, a_trigger_fades_its_preload_in_and_a_later_trigger_of_its_column_fades_it_out_and_removes_it)
{
    preload_colour(0, red);
    // The trigger counts preloads from 1, so its 1 is the place 0 filled above.
    qvl_playlistitem& first = trigger_cell(0, 0, 1, qvl_playlistitem::mode_manual);
    first.clip_play_mode = "loop";
    trigger_cell(0, 1, 2, qvl_playlistitem::mode_manual); // place 2 holds nothing
    playlist->play();
    // Mixes without moving the clock on, which shows the level at the very start of the fade.
    mix_tracks();
    EXPECT_EQ(red_level(), 0);
    run_frames(500);
    // Halfway through a fade of 1000 ms the red is about 255 / 2, with a margin of 3 for rounding
    // and frame times.
    EXPECT_NEAR(red_level(), 128, 3);
    run_frames(500);
    EXPECT_EQ(red_level(), 255);
    ASSERT_TRUE(first.layer);
    EXPECT_EQ(first.layer->get_clip()->get_mode_name(), "loop");
    EXPECT_EQ(page().get_layer_holders(0).size(), 1u);

    // Row 1 triggers an empty place. It brings no clip of its own but still fades out what its
    // column holds.
    playlist->play();
    run_frames(500);
    EXPECT_NEAR(red_level(), 128, 3);
    run_frames(500);
    EXPECT_EQ(red_level(), 0);
    // The layer goes only after its level has reached 0, so a few more frames are run before
    // looking for it.
    run_frames(100);
    EXPECT_FALSE(first_track_layer(0)) << "removed once faded out";
}

// The clip's end: "default" and "auto" after their repeats, "manual" only on
// the page's last row; a still picture has no frame to spare.
TEST_F(playlist_cells_test, a_trigger_registers_its_clip_s_end_by_its_advance_mode_and_row)
{
    // The factor is the repeats plus the first run: 2 repeats give end_as_ms*3 and none gives
    // end_as_ms*1. The first expression comes 500 ms early, which is the fade-out time set below,
    // and the second is the end itself. In manual mode on the last row the repeats do not enter
    // the expression.
    const struct {
        const char* mode;
        int row;
        int64_t repeats;
        std::vector<wxString> expressions;
    } cases[] = {
        {qvl_playlistitem::mode_default, 0, 2, {"(progress_as_ms)>=(end_as_ms*3)-500", "(progress_as_ms)>=(end_as_ms*3)"}},
        {qvl_playlistitem::mode_auto, 0, 0, {"(progress_as_ms)>=(end_as_ms*1)-500", "(progress_as_ms)>=(end_as_ms*1)"}},
        {qvl_playlistitem::mode_manual, 0, 2, {}},
        {qvl_playlistitem::mode_manual, 19, 2, {"(progress_as_ms)>=(end_as_ms)-500", "(progress_as_ms)>=(end_as_ms)"}},
    };
    preload_colour(0, red);
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.mode) + " on row " + std::to_string(test.row));
        qvl_playlistitem& still = trigger_cell(0, test.row, 1, test.mode);
        still.repeat_playback = test.repeats;
        still.fade_out_time = 500;
        fire(test.row);
        ASSERT_TRUE(still.layer);
        EXPECT_EQ(still.layer->get_clip()->condition_expressions(), test.expressions);
        // All cases use column 0, so it is emptied before the next one puts its clip there.
        page().clear_column(0);
    }
}

TEST_F(playlist_cells_test, auto_steps_to_the_next_row_when_its_clip_starts_to_fade_out)
{
    preload_colour(0, red, 1000);
    qvl_playlistitem& automatic = trigger_cell(0, 0, 1, qvl_playlistitem::mode_auto);
    // Without a fade-in the opacity is 1 from the start, so a drop in the loop below can only be
    // the fade-out.
    automatic.fade_in_time = 0;
    automatic.fade_out_time = 400;
    playlist->play();
    run_frame();
    ASSERT_TRUE(automatic.layer);
    // The limit of 2000 ms ends the loop if the step never comes, and the checks after it then
    // fail instead of the test hanging.
    while (page().get_current_row() == 1 && global_clock < 2000) {
        EXPECT_FLOAT_EQ(automatic.layer->opacity(), 1);
        run_frame();
    }
    EXPECT_EQ(page().get_current_row(), 2);
    // The clip lasts 1000 ms and fades out over 400, so the step is due at 600.
    EXPECT_GE(global_clock, 600) << "400 ms before the end of the clip";
    EXPECT_LT(global_clock, 1000);
    // In the frame of the step the fade is set going but the opacity has not moved yet. It falls
    // from the next frame on.
    EXPECT_NE(automatic.layer->opacity_slider().get_animation().type(), 0) << "the fade-out started";
    run_frame();
    EXPECT_LT(automatic.layer->opacity(), 1);
}

TEST_F(playlist_cells_test, an_auto_step_fires_in_the_frame_that_passes_its_time)
{
    cell(0, 0).type = qvl_playlistitem::type_auto_step;
    cell(0, 0).fade_target_time = 1000;
    // The clock is moved to 100 before the row fires, so the test shows that the wait counts from
    // the firing and not from zero.
    run_frames(100);
    playlist->play();
    ASSERT_EQ(page().get_current_row(), 1);
    run_frames(500);
    EXPECT_EQ(cell(0, 0).get_time_left_ms(), 500);
    run_frames(500);
    // At 1100 exactly 1000 ms have gone by and the cell still waits. The step needs the time to be
    // passed, which the next frame does.
    EXPECT_EQ(global_clock, 1100);
    EXPECT_EQ(page().get_current_row(), 1);
    EXPECT_TRUE(cell(0, 0).waiting);
    run_frame();
    EXPECT_EQ(page().get_current_row(), 2);
    EXPECT_FALSE(cell(0, 0).waiting);
}

// "manual, end clip" holds the next row until its clip nears the end, once
// however often Play is pressed; without a clip the row runs at once.
TEST_F(playlist_cells_test, a_row_waits_once_for_the_end_of_the_clip_above_it)
{
    preload_colour(0, red, 1000);
    qvl_playlistitem& waiting = trigger_cell(0, 0, 1, qvl_playlistitem::mode_manual_end_clip);
    waiting.fade_out_time = 200;
    // The first press fires row 0. The other two ask for row 1, which is held back, so the current
    // row stays 1.
    playlist->play();
    playlist->play();
    playlist->play();
    EXPECT_EQ(page().get_current_row(), 1);
    EXPECT_TRUE(waiting.waiting);
    ASSERT_TRUE(waiting.layer);
    // Two presses during the wait leave a single condition on the clip. A second one would fire a
    // further row at the clip's end.
    EXPECT_EQ(waiting.layer->get_clip()->condition_expressions(),
              std::vector<wxString>{"(position_as_ms)>=(end_as_ms - 200)"});
    // The condition is met at 1000 - 200 = 800 ms, so 1200 ms run well past it and would also show
    // a second firing.
    run_frames(1200);
    EXPECT_EQ(page().get_current_row(), 2) << "row 1 ran once";
    EXPECT_FALSE(waiting.waiting);

    fire(0);
    // The layer stays but loses its clip, so there is no end to wait for and the next press fires
    // row 1 straight away.
    waiting.layer->set_clip(qvl_ptr<qvl_clip>());
    playlist->play();
    EXPECT_EQ(page().get_current_row(), 2) << "a layer without a clip holds nothing up";
}

TEST_F(playlist_cells_test, going_on_during_a_wait_ends_it_for_good)
{
    preload_colour(0, red, 1000);
    trigger_cell(0, 0, 1, qvl_playlistitem::mode_manual_end_clip).fade_out_time = 200;
    playlist->play();
    // This second press starts the wait that the linked "go to next" below then cuts short.
    playlist->play();
    playlist->on_linked_value({qvl_playlist::link_go_to_next, 0, qvl_mouse::release});
    EXPECT_EQ(page().get_current_row(), 2);
    EXPECT_FALSE(cell(0, 0).waiting);
    // Runs past both the 800 ms point and the clip's end. If the abandoned wait were still
    // registered, row 2 would fire and the current row would be 3.
    run_frames(1200);
    EXPECT_EQ(page().get_current_row(), 2) << "nothing fires at the clip's end";
}

TEST_F(playlist_cells_test, a_time_condition_after_midnight_goes_back_two_rows_in_the_next_frame_in_any_language)
{
    // The clock is fixed at noon, so "after 0", which is midnight, holds whatever time the test is
    // run at.
    timer_clock_state().timer_clock = local_time_of_day(12, 0);
    // Runs the same jump with the tokens given, from a rewound playlist each time so that one run
    // does not feed the next.
    const auto goes_back = [this](const wxString& after, const wxString& back) {
        playlist->rewind();
        qvl_playlistitem& condition = cell(1, 5);
        condition.type = qvl_playlistitem::type_time_condition;
        condition.cond_switch_token = after;
        condition.cond_time_token = 0;
        condition.cond_backforth_token = back;
        condition.cond_jump_amount = 2;
        fire(5);
        // The jump goes from row 5 to 5 - 2 = 3. Firing row 5 only makes row 3 current. The next
        // frame fires it, which leaves 4.
        EXPECT_EQ(page().get_current_row(), 3) << "the row before the target ran last";
        EXPECT_TRUE(condition.condition_fired);
        run_frame();
        EXPECT_EQ(page().get_current_row(), 4) << "row 3 fired";
    };
    goes_back("After", "Go back");
    // From here to the end of the test the translations are in force. The English tokens have to
    // go on working under them, and the translated ones have to mean the same.
    const qvl_test_catalogue catalogue({{"After", "Danach"}, {"Go back", "Zurück"}});
    // Without this check a catalogue that failed to load would let the English case pass for the
    // wrong reason.
    ASSERT_EQ(wxGetTranslation("After"), "Danach");
    goes_back("After", "Go back");
    goes_back("Danach", wxString::FromUTF8("Zurück"));

    // A file may hold the tokens in the language they were saved in. Loading turns them back into
    // the English ones, so a cell does not depend on the language in use.
    TiXmlElement element("PlaylistItem");
    element.SetAttribute("CondSwitchToken", "Danach");
    element.SetAttribute("CondBackforthToken", "Zurück");
    cell(1, 6).load_xml(&element, 0);
    EXPECT_EQ(cell(1, 6).cond_switch_token, "After") << "stored untranslated";
    EXPECT_EQ(cell(1, 6).cond_backforth_token, "Go back");
}

// A row that a jump fired may jump again: its request holds for the frame
// after.
TEST_F(playlist_cells_test, jumps_chain_one_frame_after_the_other)
{
    timer_clock_state().timer_clock = local_time_of_day(12, 0);
    // Row 5 goes back 2 to row 3, and row 3 goes forward 4 to row 7, which has no condition and
    // ends the chain.
    for (const auto& [row, direction, amount] : {std::tuple{5, "Go back", 2}, std::tuple{3, "Go forward", 4}}) {
        qvl_playlistitem& condition = cell(0, row);
        condition.type = qvl_playlistitem::type_time_condition;
        condition.cond_switch_token = "After";
        condition.cond_time_token = 0;
        condition.cond_backforth_token = direction;
        condition.cond_jump_amount = amount;
    }
    fire(5);
    EXPECT_EQ(page().get_current_row(), 3);
    // This frame fires row 3, whose own jump makes row 7 current. Row 7 waits for the following
    // frame, so one frame fires one jump's target.
    run_frame();
    EXPECT_EQ(page().get_current_row(), 7) << "row 3 fired and jumped";
    run_frame();
    EXPECT_EQ(page().get_current_row(), 8) << "row 7 fired";
}

// A jump of as many rows as a file can hold ends at the page's last or
// first row, which fires next, as a jump just past the end does.
TEST_F(playlist_cells_test, a_jump_past_either_end_of_the_page_fires_its_last_or_first_row)
{
    timer_clock_state().timer_clock = local_time_of_day(12, 0);
    const int last = page().row_count() - 1;
    // All jumps start from row 5 of 20. Forward by 19 would reach 24 and stops at 19, and back by
    // INT32_MAX stops at 0. Adding 5 to INT32_MAX does not fit in 32 bits, so the sum must not be
    // formed in that size.
    const struct {
        const char* direction;
        int64_t amount;
        int fired;
    } cases[] = {
        {"Go forward", INT32_MAX, last},
        {"Go forward", last, last},
        {"Go back", INT32_MAX, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " " + std::to_string(c.amount));
        playlist->rewind();
        qvl_playlistitem& condition = cell(0, 5);
        condition.type = qvl_playlistitem::type_time_condition;
        condition.cond_switch_token = "After";
        condition.cond_time_token = 0;
        condition.cond_backforth_token = c.direction;
        condition.cond_jump_amount = c.amount;
        fire(5);
        run_frame();
        // The fired row is read from the row after it: 20, one past the end, when the last row
        // fired, and 1 when the first did.
        EXPECT_EQ(page().get_current_row(), c.fired + 1) << "row " << c.fired << " fired";
    }
    // A step on before the far row fires stays past the last row.
    playlist->rewind();
    cell(0, 5).cond_backforth_token = "Go forward";
    cell(0, 5).cond_jump_amount = INT32_MAX;
    fire(5);
    // The step comes between the jump's request and the frame that carries it out. The request
    // still stands, so the last row fires and the current row does not run further past the end.
    EXPECT_TRUE(page().step_forward());
    run_frame();
    EXPECT_EQ(page().get_current_row(), last + 1) << "the last row fired";
}

TEST_F(playlist_cells_test, go_to_a_name_no_comment_starts_with_jumps_nowhere_and_says_so)
{
    timer_clock_state().timer_clock = local_time_of_day(12, 0);
    page().row_comment(9)->set_text("Finale");
    qvl_playlistitem& condition = cell(1, 5);
    condition.type = qvl_playlistitem::type_time_condition;
    condition.cond_switch_token = "Before";
    // 13:00 as milliseconds since midnight, 46800000. The clock stands at 12:00, so "Before"
    // holds.
    condition.cond_time_token = 13 * 3600 * 1000;
    condition.cond_backforth_token = "Go to";
    // The name needs to match only the start of a row's comment: "Fin" finds "Finale" in row 9.
    condition.cond_jump_name = "Fin";
    fire(5);
    EXPECT_EQ(page().get_current_row(), 9);
    run_frame();
    EXPECT_EQ(page().get_current_row(), 10) << "the row of the comment fired";

    condition.cond_jump_name = "Encore";
    // Recording starts only now, so the one line expected below comes from the failed search.
    qvl_recorded_log log;
    fire(5);
    run_frame();
    // Row 5 fired and the playlist moved on to 6 as usual. The extra frame shows that no jump was
    // left pending.
    EXPECT_EQ(page().get_current_row(), 6) << "no jump, no further trigger";
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains("\"Encore\"")) << log.lines[0];
}

TEST_F(playlist_cells_test, send_midi_sends_its_value_exactly)
{
    {
        qvl_use<qvl_settings> settings;
        wxArrayString devices;
        // The only active device, so device 0 of the cell below means this one.
        devices.Add("QVL Loop (output)");
        settings->set_string_array("/io/midi/devices/", "active_midi_devices", devices);
    }
    qvl_midi_loop::add();
    qvl_iomidi device;
    the_midi_device = &device;
    // Discards whatever the device wrote while it was being set up, so that the comparison below
    // sees the cell's messages alone.
    qvl_midi_loop::take_written();
    qvl_playlistitem& send = cell(0, 0);
    send.type = qvl_playlistitem::type_midi;
    send.midi_device = 0;
    send.midi_channel = 7;
    std::vector<PmMessage> expected;
    // Covers the whole range of a MIDI data byte, so a value that is scaled or rounded on its way
    // shows up.
    for (int value = 0; value <= 127; ++value) {
        send.midi_value = value;
        send.run();
        // The status byte 0xB0 is a control change on the first MIDI channel. The cell's
        // midi_channel is sent as the controller number, here 7.
        expected.push_back(Pm_Message(0xB0, 7, value));
    }
    EXPECT_EQ(qvl_midi_loop::take_written(), expected);
    // The global points to a local object, so it is cleared before that object goes out of scope.
    the_midi_device = nullptr;
}

TEST_F(playlist_cells_test, send_dmx_sets_its_channel_of_the_widget)
{
    // Opening a library that is already loaded gives the same copy, so the functions looked up
    // here see what the device sends through its own handle.
    void* library = dlopen(QVL_STANDIN_WIDGET_LIBRARY, RTLD_NOW);
    ASSERT_TRUE(library) << dlerror();
    const auto reset = reinterpret_cast<qvl_standin_reset_function>(dlsym(library, "qvl_standin_reset"));
    const auto take_sent = reinterpret_cast<qvl_standin_take_sent_function>(dlsym(library, "qvl_standin_take_sent"));
    ASSERT_TRUE(reset && take_sent);
    reset(1, 0);
    {
        // The library's name has to be in the settings before the device opens it below.
        qvl_use<qvl_settings> settings;
        settings->set_string("/io/dmx/", "ftdi_library", QVL_STANDIN_WIDGET_LIBRARY);
        settings->set_bool("/io/dmx/", "connectonstart", true);
    }
    {
        qvl_iodmx device;
        the_dmx_device = &device;
        ASSERT_TRUE(device.enttec_open());
        device.process_pending();
        // Throws away what opening the device has sent, so the next call returns only what follows
        // from the cell.
        take_sent(nullptr, 0);
        qvl_playlistitem& send = cell(0, 0);
        send.type = qvl_playlistitem::type_dmx;
        send.dmx_channel = 1;
        send.dmx_value = 255;
        send.run();
        // Running the cell does not by itself put the value on the wire. The pending work is
        // processed before the bytes are read.
        device.process_pending();
        // Start, label, length, the start code, then the channels from 0.
        std::vector<uint8_t> sent(2 * (5 + qvl_iodmx::channel_count + 1));
        // The buffer has room for more than one message and is cut to the number of bytes handed
        // back.
        sent.resize(take_sent(sent.data(), sent.size()));
        ASSERT_GT(sent.size(), 6u);
        // Five bytes come before the channels: start, label, two for the length and the start
        // code. Channel 0 is therefore at index 5 and channel 1, the one set, at index 6. The 0
        // beside the 255 shows that the value was not shifted by one.
        EXPECT_EQ(sent[5], 0);
        EXPECT_EQ(sent[6], 255);
        the_dmx_device = nullptr;
    }
    // The library is released after the device's scope has ended, since the device uses it until
    // then.
    dlclose(library);
}

TEST_F(playlist_cells_test, an_io_command_reaches_its_receiver_and_a_keystone_file_loads)
{
    const std::string patches = path("patches.qvs");
    // Three patches, so that choosing the third differs from staying on the first.
    std::ofstream(patches) << "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"a\"/><QuorvellePatch_V2_0 title=\"b\"/>"
                              "<QuorvellePatch_V2_0 title=\"c\"/></QuorvelleSet_V2_0>";
    ASSERT_TRUE(set->add_set_file(wxString::FromUTF8(patches)));
    cell(0, 0).type = qvl_playlistitem::type_io_command;
    cell(0, 0).io_command = "/qvl/set 3";
    cell(0, 0).run();
    // The command takes effect in a frame, so one is run before the patch is looked at.
    run_frame();
    ASSERT_TRUE(set->current_patch());
    // The command counts patches from 1 and index() from 0, so "3" is index 2.
    EXPECT_EQ(set->current_patch()->index(), 2);

    wxString layout = wxString::FromUTF8(path("a.qvlkeystone2"));
    ASSERT_TRUE(editor->keystone().save_to(layout));
    // The same contents as the keystone file under another extension, so only the name tells the
    // two apart.
    std::ofstream(path("x.txt")) << qvl_read_file(path("a.qvlkeystone2"));
    cell(1, 0).type = qvl_playlistitem::type_keystone;
    cell(1, 0).keystone_filename = wxString::FromUTF8(path("x.txt"));
    cell(1, 0).run();
    EXPECT_NE(editor->keystone().current_file().GetFullPath(), wxString::FromUTF8(path("x.txt")));
    cell(1, 0).keystone_filename = layout;
    cell(1, 0).run();
    // The layout must not be current straight after run(), as loading goes on over later frames
    // and does not hold up the one that fired the cell.
    EXPECT_NE(editor->keystone().current_file().GetFullPath(), layout) << "loaded in the frame steps";
    // Read on a thread of its own, then made over frame steps.
    EXPECT_TRUE(qvl_run_events_until([&] {
        // Each turn of the wait runs a frame, because the load is completed in frame steps and
        // would not finish on events alone.
        run_frame();
        return editor->keystone().current_file().GetFullPath() == layout;
    }));
}
