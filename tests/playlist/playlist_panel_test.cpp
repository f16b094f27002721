// The property panel of the selected cell: the shared controls and their
// lifetime, the layout of each type, the preview of a trigger's preload, and
// what an edit of a control writes and records; binding a cell shows its
// values and changes none.
#include "tests/playlist/qvl_playlist_view_test.h"

#include "mixer/qvl_editor.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_getdateortimefromuser.h"
#include "playlist/qvl_playlistcontrols.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistitem_menu.h"
#include "tests/playlist/qvl_dialog_answer.h"
#include "tests/playlist/qvl_test_catalogue.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_filenamebutton.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_texturedbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/datectrl.h>
#include <wx/filename.h>
#include <wx/textctrl.h>

#include <cmath>
#include <memory>
#include <set>

using namespace qvl_test_colours;

namespace {

// The cell's controls lie this far inside the property panel, and the
// layout's rows start this far inside the cell's box.
const float panel_inset = 0.1f;
const float layout_margin = 0.25f;

// The tests work on one playlist and one set of controls that all its cells share. A control
// therefore shows and writes the cell bound last, and a test has to call show() for a cell before
// it reads or edits a control on that cell's behalf.
class playlist_panel_test : public qvl_playlist_view_test {
protected:
    // Fetched again at each use: the set goes with the last cell and is built anew with the next
    // one, so a reference kept across such a change would dangle.
    static qvl_playlistcontrols& controls() { return qvl_playlistcontrols::get(); }

    // The cell becomes the page's selected cell, and a frame is drawn.
    qvl_playlistitem& show(int column, int row)
    {
        // Selecting the cell binds the shared controls to it. The frame drawn afterwards gives the
        // controls their places, which drawn() and get_screen_rect() depend on.
        page().set_selected_cell(page().cell_at(column, row));
        draw_frame();
        return cell(column, row);
    }

    // A new playlist in place of the fixture's, with a history of one step.
    void fresh_playlist()
    {
        // The cells go with their playlist, so a reference to a cell taken before this call must
        // not be used after it. Callers fetch theirs from show() or cell() afterwards.
        delete playlist;
        playlist = new qvl_playlist;
        editor->set_playlist(qvl_ptr<qvl_widget>(playlist));
    }
};

} // namespace

TEST_F(playlist_panel_test, the_first_cell_builds_the_controls_and_the_first_after_the_last_builds_them_anew)
{
    qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
    // These pointers are kept beyond the life of the controls on purpose. A qvl_ptr tests false
    // once its widget is deleted, and the loop after the deletion relies on that.
    const std::vector<qvl_ptr<qvl_widget>> first = controls().all();
    std::set<const qvl_widget*> distinct;
    for (const qvl_ptr<qvl_widget>& control : first)
        distinct.insert(control.get());
    // A control listed twice would count once in the set and a null pointer would count as a
    // member, so the size is checked together with the absence of null.
    EXPECT_EQ(distinct.size(), 28u);
    EXPECT_EQ(distinct.count(nullptr), 0u);

    // The setting changes while the old controls still exist. Only a set built afterwards can show
    // 5000, which the check of max_value below uses to tell new controls from old ones.
    set_setting("/windows/misc/playlistgrid", "max_fade_time", 5000);
    page().clear_grid();
    // Carries out the pending deletions now, so that the checks below do not depend on a later
    // frame to do it.
    registry.delete_queued();
    EXPECT_FALSE(qvl_playlistcontrols::exist());
    for (const qvl_ptr<qvl_widget>& control : first)
        EXPECT_FALSE(control) << "every control is gone with the last cell";

    const size_t empty = registry.widget_count();
    const std::unique_ptr<qvl_playlistitem> one(new qvl_playlistitem(page(), 0, 0));
    ASSERT_TRUE(qvl_playlistcontrols::exist());
    // The controls hold widgets of their own (arrows, rows, scroll bars).
    const size_t built = registry.widget_count() - empty - 1;
    // The 1 subtracted above is the cell itself. What remains is the 28 listed controls plus the
    // widgets they own, hence a lower bound and not an exact number.
    EXPECT_GE(built, 28u);
    EXPECT_EQ(controls().preload_index_control->get_int_value(), 1);
    EXPECT_EQ(controls().fade_in_control->get_int_value(), 0);
    EXPECT_EQ(controls().fade_in_control->max_value, 5000) << "the settings are read when the controls are built";
    for (const qvl_ptr<qvl_widget>& control : controls().all())
        EXPECT_TRUE(control);

    const std::unique_ptr<qvl_playlistitem> two(new qvl_playlistitem(page(), 0, 1));
    // The two added ones are the two cells. If the controls came to 40 widgets, the count would
    // have to be the starting count plus 42; a second set of controls would add another 40.
    EXPECT_EQ(registry.widget_count(), empty + 1 + built + 1) << "a later cell builds no controls";
}

TEST_F(playlist_panel_test, a_dmx_cell_draws_its_labels_and_controls_in_one_row)
{
    // The type decides which layout is drawn, so it is set before the cell is shown.
    cell(0, 2).type = qvl_playlistitem::type_dmx;
    show(0, 2);
    const float scale = pixels_per_unit_x();
    // One column of the row is as wide as a control, here converted to pixels. Label, channel,
    // label and value follow each other at this distance: with a step of 80 they start at 0, 80,
    // 160 and 240 from the row's start.
    const float step = controls().dmx_channel_control->get_width() * scale;
    const qvl_floatrect panel = playlist->get_property_panel().get_screen_rect();
    const qvl_floatrect channel = controls().dmx_channel_control->get_screen_rect();
    const qvl_floatrect value = controls().dmx_value_control->get_screen_rect();
    ASSERT_TRUE(drawn(*controls().dmx_channel_control));
    ASSERT_TRUE(drawn(*controls().dmx_value_control));
    // The row starts after both insets, and its first column holds the channel's label. At 100
    // pixels per unit the control is expected 35 pixels plus one step from the panel's left edge.
    EXPECT_NEAR(channel.x1, panel.x1 + (panel_inset + layout_margin) * scale + step, 2);
    EXPECT_NEAR(value.x1, channel.x1 + 2 * step, 2);
    EXPECT_NEAR(channel.y1, value.y1, 1);
    // The last label drawn lies between the two controls.
    EXPECT_EQ(controls().label_button->get_text(), "DMX Value:");
    // A single button serves for the labels, moved and given a new text for each, so after the
    // frame it holds the text and place of the last one.
    EXPECT_NEAR(controls().label_button->get_screen_rect().x1, channel.x1 + step, 2);
    EXPECT_FALSE(drawn(*controls().fade_in_control));
    EXPECT_FALSE(drawn(*controls().midi_device_control));
}

TEST_F(playlist_panel_test, a_trigger_shows_its_preload_in_a_16_by_9_preview_and_its_layout_without_a_place)
{
    // Preload places count from 0 in the bank but from 1 in a cell, so the trigger's index 1 below
    // names the place coloured here.
    preload_colour(0, red);
    trigger_cell(0, 1, 1, qvl_playlistitem::mode_manual);
    show(0, 1);
    // The reference stays good for both cells, since selecting another cell binds the same
    // controls and does not rebuild them.
    const qvl_texturedbutton& preview = *controls().preview_button;
    ASSERT_TRUE(drawn(preview));
    const qvl_floatrect r = preview.get_screen_rect();
    // The ratio is taken in layout units, because the two axes have their own scales in pixels.
    // The absolute value makes the order of the edges irrelevant. A preview of 1.6 by 0.9 units
    // gives 1.778.
    const float width = std::fabs(r.x2 - r.x1) / pixels_per_unit_x();
    const float height = std::fabs(r.y2 - r.y1) / pixels_per_unit_y();
    EXPECT_NEAR(width / height, 16.0f / 9.0f, 0.03f);
    EXPECT_TRUE(shows_rgb(pixel_in(preview, 0.5f, 0.5f), 1, 0, 0, 3));
    EXPECT_TRUE(drawn(*controls().preload_index_control));

    // A place that does not exist: everything but the preview, so that the
    // index can be changed.
    trigger_cell(0, 2, 99, qvl_playlistitem::mode_manual);
    show(0, 2);
    EXPECT_FALSE(drawn(preview));
    EXPECT_TRUE(drawn(*controls().preload_index_control));
    EXPECT_TRUE(drawn(*controls().fade_in_control));
    EXPECT_TRUE(drawn(*controls().trigger_mode_choice));
}

TEST_F(playlist_panel_test, the_repeat_count_shows_only_for_the_modes_that_repeat)
{
    const std::pair<const char*, bool> cases[] = {
        {qvl_playlistitem::mode_default, true},
        {qvl_playlistitem::mode_auto, true},
        {qvl_playlistitem::mode_manual, false},
        {qvl_playlistitem::mode_manual_end_clip, false},
    };
    for (const auto& [mode, shown] : cases) {
        SCOPED_TRACE(mode);
        trigger_cell(1, 1, 1, mode);
        show(1, 1);
        EXPECT_EQ(drawn(*controls().repeat_control), shown);
        // Shown in every round, this proves that the trigger's layout was drawn, so a missing
        // repeat control is due to the mode alone.
        EXPECT_TRUE(drawn(*controls().play_mode_choice));
    }
}

TEST_F(playlist_panel_test, edits_write_their_field_and_record_an_undo_step_unless_they_send_or_test)
{
    // An edit reaches the cell as an id and a state. The state tells a changed value, a mouse
    // release and a changed caption apart, and the same id can react to one and ignore another: id
    // 5 records a step for a value but none for a click.
    const int value = qvl_intcontrol::value_changed_state;
    const int click = qvl_mouse::release;
    const int caption = qvl_link_caption_changed;
    const struct {
        int id;
        int state;
        size_t steps;
    } cases[] = {
        {0, value, 1},  {1, click, 1},  {2, caption, 1}, {3, click, 1},  {4, click, 1},  {5, value, 1},
        {6, value, 1},  {7, value, 1},  {8, click, 1},   {9, click, 1},  {10, caption, 1}, {11, value, 0},
        {12, value, 0}, {13, value, 0}, {14, value, 0},  {15, value, 0}, {16, caption, 1}, {18, value, 1},
        {19, click, 1}, {22, click, 0}, {23, click, 0},  {24, value, 0}, {5, click, 0},    {8, value, 0},
        {26 + 4, value, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", state " << c.state);
        // Each case starts from its own history, so that steps recorded by an earlier case cannot
        // affect the count.
        fresh_playlist();
        qvl_playlistitem& edited = show(1, 2);
        // Setting the control already writes 700 into the bound cell. The next line puts 1000 back
        // into the field directly, so control and field differ, and a field that reads 700
        // afterwards proves that the edit copied it.
        controls().fade_in_control->set_value(700);
        edited.fade_in_time = 1000;
        // Taken after the preparation, since setting the control may record a step of its own.
        const size_t before = playlist->history_size();
        // The three components are the id, an unused 0 and the state, all passed as floats.
        edited.on_linked_value({static_cast<float>(c.id), 0, static_cast<float>(c.state)});
        EXPECT_EQ(playlist->history_size(), before + c.steps);
        EXPECT_EQ(edited.fade_in_time, c.id == 5 && c.state == value ? 700 : 1000);
    }
}

TEST_F(playlist_panel_test, clearing_the_keystone_file_asks_first_and_records_a_step_either_way)
{
    qvl_playlistitem& keystone = cell(2, 2);
    keystone.type = qvl_playlistitem::type_keystone;
    keystone.keystone_filename = "/shows/hall.qvlkeystone2";
    show(2, 2);
    // No comes first, while there is still a name to keep. After Yes the name is empty, and a No
    // could not show that it preserves anything.
    for (const auto& [answer, expected] : {std::pair{wxID_NO, "/shows/hall.qvlkeystone2"}, std::pair{wxID_YES, ""}}) {
        const size_t before = playlist->history_size();
        // The macro fails when the expected message box does not open, so this also proves that
        // the question is asked.
        wxTEST_DIALOG(keystone.on_linked_value({qvl_playlistcontrols::link_keystone_clear, 0, qvl_mouse::release}),
                      wxExpectModal<qvl_messagebox>(answer));
        EXPECT_EQ(keystone.keystone_filename, expected);
        EXPECT_EQ(controls().keystone_file_button->get_text(), expected);
        EXPECT_EQ(playlist->history_size(), before + 1);
    }
}

TEST_F(playlist_panel_test, a_double_click_on_the_date_or_time_asks_for_it_and_shows_it_without_an_undo_step)
{
    qvl_playlistitem& condition = cell(2, 3);
    show(2, 3);
    // The count is compared only after both dialogs, so neither the date nor the time may add a
    // step.
    const size_t before = playlist->history_size();
    wxTEST_DIALOG(condition.on_linked_value({qvl_playlistcontrols::link_cond_date, 0, qvl_mouse::double_click}),
                  qvl_dialog_answer<qvl_getdateortimefromuser>([](qvl_getdateortimefromuser& dialog) {
                      // The lambda fills in the dialog and returns its result in the user's place,
                      // so the modal call comes back without waiting for input.
                      dialog.date_picker->SetValue(wxDateTime(1, wxDateTime::Jan, 2040));
                      return wxID_OK;
                  }));
    // The token is optional and has no value until a date is chosen, so it must be checked before
    // the next line dereferences it.
    ASSERT_TRUE(condition.cond_date_token);
    EXPECT_EQ(wxDateTime(wxLongLong(*condition.cond_date_token)).Format("%Y-%m-%d"), "2040-01-01");
    EXPECT_EQ(controls().cond_date_button->get_text(), wxDateTime(1, wxDateTime::Jan, 2040).Format("%x"));

    wxTEST_DIALOG(condition.on_linked_value({qvl_playlistcontrols::link_cond_time, 0, qvl_mouse::double_click}),
                  qvl_dialog_answer<qvl_getdateortimefromuser>([](qvl_getdateortimefromuser& dialog) {
                      dialog.time_text->SetValue("7:5");
                      return wxID_OK;
                  }));
    // The time is kept as milliseconds since midnight: 7 hours are 25200000 and 5 minutes are
    // 300000, together 25500000. The short entry "7:5" comes back padded and with seconds.
    EXPECT_EQ(condition.cond_time_token, 25500000);
    EXPECT_EQ(controls().cond_time_button->get_text(), "07:05:00");
    EXPECT_EQ(playlist->history_size(), before);

    // A single click opens nothing: a dialog would be unexpected here.
    condition.on_linked_value({qvl_playlistcontrols::link_cond_time, 0, qvl_mouse::release});
    EXPECT_EQ(condition.cond_time_token, 25500000);
}

TEST_F(playlist_panel_test, a_repeat_above_0_switches_the_play_mode_to_loop)
{
    qvl_playlistitem& trigger = trigger_cell(0, 4, 1, qvl_playlistitem::mode_auto);
    show(0, 4);
    // The cell must start at "oneshot", or the later "loop" would not prove a switch.
    ASSERT_EQ(controls().play_mode_choice->get_selection_text(), "oneshot");
    // set_value on a control takes the same route as a user's edit: it notifies the bound cell,
    // which writes its field and here changes the play mode too.
    controls().repeat_control->set_value(2);
    EXPECT_EQ(trigger.repeat_playback, 2);
    EXPECT_EQ(trigger.clip_play_mode, "loop");
    EXPECT_EQ(controls().play_mode_choice->get_selection_text(), "loop");
    controls().repeat_control->set_value(0);
    EXPECT_EQ(trigger.repeat_playback, 0);
    // The switch goes one way. Returning the count to 0 does not bring "oneshot" back.
    EXPECT_EQ(trigger.clip_play_mode, "loop");
}

TEST_F(playlist_panel_test, binding_shows_values_clamped_and_leaves_the_cell_as_its_file_holds_it)
{
    qvl_playlistitem& odd = cell(1, 3);
    odd.type = qvl_playlistitem::type_dmx;
    // These values lie outside what the controls accept: 300 is shown as 255, 200 as 127 and
    // 200000 as 100000. The fields must keep the originals.
    odd.dmx_channel = 300;
    odd.midi_value = 200;
    odd.fade_in_time = 200000;
    // A repeat of 2 beside the play mode "oneshot" is a trap: if binding ran through the edit
    // route, the mode would turn into "loop".
    odd.repeat_playback = 2;
    odd.cond_jump_amount = 900;
    odd.cond_switch_token = qvl_playlistitem::token_after;
    // The grid's drawing captions the cell by its type before either save.
    draw_frame();
    const std::string saved = path("saved.qvlplaylist");
    const std::string again = path("again.qvlplaylist");
    ASSERT_TRUE(playlist->save_file(wxFileName(saved)));
    ASSERT_TRUE(playlist->load_file(saved, -1, -1));

    page().select_cell(1, 3);
    draw_frame();
    // Fetched anew, because loading may have replaced the cells and the earlier reference must not
    // be relied on.
    const qvl_playlistitem& bound = cell(1, 3);
    EXPECT_EQ(controls().dmx_channel_control->get_int_value(), 255);
    EXPECT_EQ(controls().midi_value_control->get_int_value(), 127);
    EXPECT_EQ(controls().fade_in_control->get_int_value(), 100000);
    EXPECT_EQ(controls().preload_index_control->get_int_value(), 1);
    EXPECT_EQ(controls().cond_switch_choice->get_selection_text(), wxGetTranslation("After"));
    EXPECT_EQ(bound.dmx_channel, 300);
    // The control holds the number 1 while the cell still names no place. Binding must not write
    // that 1 back.
    EXPECT_EQ(bound.preload_index, qvl_playlistitem::no_preload);
    EXPECT_EQ(bound.clip_play_mode, "oneshot");
    // Leaving the cell must not write the clamped values either, so another cell is selected
    // before the second save.
    page().select_cell(0, 3);
    draw_frame();
    ASSERT_TRUE(playlist->save_file(wxFileName(again)));
    // Both files come from the same writer, so any difference is a changed value. The comparison
    // inside EXPECT_TRUE keeps a failure from printing both files in full.
    EXPECT_TRUE(qvl_read_file(again) == qvl_read_file(saved)) << "the file changed";

    // Only an edit changes a field: the DMX value, not the channel.
    page().select_cell(1, 3);
    controls().dmx_value_control->set_value(17);
    EXPECT_EQ(bound.dmx_value, 17);
    // The channel's control still shows 255, yet the edit of its neighbour leaves 300 in the cell:
    // an edit writes its own field, not the whole panel.
    EXPECT_EQ(bound.dmx_channel, 300);
}

// A new "Trigger a preload clip" cell names no preload place, and its panel
// says so instead of showing the first place, which it would not fire; a
// place beyond those the control offers shows as the cell holds it. The
// cell keeps what it holds until the user picks a place.
TEST_F(playlist_panel_test, the_preload_index_shows_what_the_cell_holds)
{
    qvl_playlistitem_menu(cell(1, 3)).run(qvl_playlistitem_menu::id_trigger);
    qvl_playlistitem& fresh = show(1, 3);
    ASSERT_EQ(fresh.type, qvl_playlistitem::type_trigger);
    ASSERT_TRUE(drawn(*controls().preload_index_control));
    // The text may carry blanks around it, so it is stripped before the comparison.
    EXPECT_EQ(controls().preload_index_control->get_text().Strip(wxString::both), "none");
    EXPECT_EQ(fresh.preload_index, qvl_playlistitem::no_preload);

    qvl_playlistitem& far = cell(0, 3);
    far.type = qvl_playlistitem::type_trigger;
    // Unlike the clamped numbers of the other controls, an index beyond the range is shown
    // unchanged.
    far.preload_index = 300;
    show(0, 3);
    EXPECT_EQ(controls().preload_index_control->get_text().Strip(wxString::both), "300");
    EXPECT_EQ(far.preload_index, 300);

    // The controls are still bound to the other cell. Without this call the edit below would go
    // there.
    show(1, 3);
    controls().preload_index_control->set_value(4);
    EXPECT_EQ(fresh.preload_index, 4) << "a place the user picks";
    EXPECT_EQ(controls().preload_index_control->get_text().Strip(wxString::both), "4");
}

TEST_F(playlist_panel_test, condition_choices_show_translated_words_and_the_cell_keeps_them_untranslated)
{
    const qvl_test_catalogue catalogue({{"After", "Danach"}, {"Before", "Davor"}, {"Go to", "Gehe zu"}});
    // Controls built under the catalogue.
    page().clear_grid();
    qvl_widgetregistry::instance()->delete_queued();
    // The first cell of the new grid builds the controls, now with the catalogue in place. The
    // choices would otherwise keep the words they were built with.
    page().resize(3, 20);
    qvl_playlistitem& condition = cell(0, 1);
    condition.type = qvl_playlistitem::type_time_condition;
    // A cell may hold the untranslated word or the translated one. Both must select the same item.
    for (const char* stored : {"After", "Danach"}) {
        SCOPED_TRACE(stored);
        // Another cell is selected in between, so that coming back binds this one anew and the
        // choice reads the word just stored.
        show(0, 2);
        condition.cond_switch_token = wxString::FromUTF8(stored);
        show(0, 1);
        EXPECT_EQ(controls().cond_switch_choice->get_selection_text(), "Danach");
    }
    EXPECT_TRUE(drawn(*controls().cond_jump_amount_control));
    EXPECT_FALSE(drawn(*controls().cond_jump_name_button));

    // The third item, as a choice in the list reports it.
    controls().cond_backforth_choice->set_value(0.03f);
    EXPECT_EQ(controls().cond_backforth_choice->get_selection_text(), "Gehe zu");
    // The choice shows the translation, but the cell receives the untranslated word, so its
    // content does not depend on the language.
    EXPECT_EQ(condition.cond_backforth_token, "Go to");
    // The new word changes which controls the layout uses, and that takes effect with the next
    // frame.
    draw_frame();
    EXPECT_TRUE(drawn(*controls().cond_jump_name_button));
    EXPECT_FALSE(drawn(*controls().cond_jump_amount_control));
}

TEST_F(playlist_panel_test, an_open_drop_down_hides_the_rows_under_its_list)
{
    trigger_cell(0, 1, 1, qvl_playlistitem::mode_auto);
    show(0, 1);
    ASSERT_TRUE(drawn(*controls().fade_in_control));
    const qvl_floatrect r = controls().text_or_media_choice->get_screen_rect();
    // The arrow at the right end: the caption is a button of its own.
    const int x = static_cast<int>(r.x1 + 0.95f * (r.x2 - r.x1));
    // Widget rectangles count y from the bottom, mouse events from the top. With a canvas 600
    // high, a control from 400 to 440 has its middle at 420 and is clicked at 180.
    const int y = canvas_h - static_cast<int>((r.y1 + r.y2) / 2);
    qvl_widgetregistry::instance()->dispatch_mouse(0, qvl_mouse::press, x, y);
    qvl_widgetregistry::instance()->dispatch_mouse(0, qvl_mouse::release, x, y);
    ASSERT_TRUE(controls().text_or_media_choice->is_open());
    // The rows give way to the open list only when they are laid out again, so a frame is needed
    // before the checks.
    draw_frame();
    EXPECT_FALSE(drawn(*controls().preload_index_control));
    EXPECT_FALSE(drawn(*controls().fade_in_control));
    EXPECT_TRUE(drawn(*controls().repeat_control)) << "the other column stays";
}
