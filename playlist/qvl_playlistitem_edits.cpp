// A playlist cell and the shared property controls: binding shows the cell's
// values, an edit of a control writes its field.
#include "playlist/qvl_playlistitem.h"

#include "core/qvl_messagebox.h"
#include "playlist/qvl_dialog_rowcomment.h"
#include "playlist/qvl_getdateortimefromuser.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_filenamebutton.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_slider_ext.h"

#include <wx/datetime.h>
#include <wx/intl.h>

#include <algorithm>
#include <cstdint>
#include <map>

namespace {

using controls_t = qvl_playlistcontrols;

// The state each control reports an edit with, and whether the edit is a
// step of the playlist's undo history.
struct edit_rule {
    // The one state that counts as a finished edit; apply_edit() ignores the control's other
    // reports.
    int state;
    // Without it an edit is still noted as a change of the playlist, but makes no undo step of its
    // own.
    bool undo;
};

const int value_state = qvl_intcontrol::value_changed_state;
const int click_state = qvl_mouse::release;
const int caption_state = qvl_link_caption_changed;
const int double_click_state = qvl_mouse::double_click;
// Checks hold a float that bind_panel() sets to 0 or 1; a value above the middle reads as on.
const float check_on = 0.5f;
// Stored in the cell and also used to find the drop-down's entry by its text, so both must be
// spelled alike.
const char* const loop_mode = "loop";

// Built once, at the first call. A new control needs an entry here as well as a case in
// apply_edit(), since a link id without a rule is ignored. The slider of the fade value is listed
// with the mouse release, so a drag ends in one edit and one undo step. Dates, times and jump
// names wait for a double click, which opens their dialog.
const std::map<int, edit_rule>& edit_rules()
{
    static const std::map<int, edit_rule> rules = {
        {controls_t::link_preload_index, {value_state, true}},
        {controls_t::link_text_or_media, {click_state, true}},
        {controls_t::link_title_text, {caption_state, true}},
        {controls_t::link_play_mode, {click_state, true}},
        {controls_t::link_trigger_mode, {click_state, true}},
        {controls_t::link_fade_in, {value_state, true}},
        {controls_t::link_fade_out, {value_state, true}},
        {controls_t::link_repeat, {value_state, true}},
        {controls_t::link_clear_on_end, {click_state, true}},
        {controls_t::link_clear_after_fade, {click_state, true}},
        {controls_t::link_io_command, {caption_state, true}},
        {controls_t::link_dmx_channel, {value_state, false}},
        {controls_t::link_dmx_value, {value_state, false}},
        {controls_t::link_midi_device, {value_state, false}},
        {controls_t::link_midi_channel, {value_state, false}},
        {controls_t::link_midi_value, {value_state, false}},
        {controls_t::link_keystone_file, {caption_state, true}},
        {controls_t::link_keystone_clear, {click_state, true}},
        {controls_t::link_fade_target_time, {value_state, true}},
        {controls_t::link_fade_target_value, {click_state, true}},
        {controls_t::link_cond_switch, {click_state, false}},
        {controls_t::link_cond_backforth, {click_state, false}},
        {controls_t::link_cond_jump_amount, {value_state, false}},
        {controls_t::link_cond_date, {double_click_state, false}},
        {controls_t::link_cond_time, {double_click_state, false}},
        {controls_t::link_cond_jump_name, {double_click_state, false}},
    };
    return rules;
}

// The date is held in milliseconds since the start of 1970 and shown in the locale's short form;
// no date gives an empty text.
wxString date_text(const std::optional<int64_t>& date)
{
    return date ? wxDateTime(wxLongLong(*date)).Format("%x") : wxString();
}

// Milliseconds since midnight: 45296000 gives 12:34:56.
wxString time_of_day_text(int64_t milliseconds)
{
    return wxTimeSpan::Milliseconds(milliseconds).Format("%H:%M:%S");
}

// A place the control cannot show shows as the cell holds it: none below
// the first place, the number beyond the last the control offers.
void show_held_preload_index(qvl_intcontrol& control, int64_t index)
{
    // For a control that offers 1 to 100, an index of 0 shows "none" and 150 shows "150"; an index
    // within the range leaves the display alone. It must follow set_value(), which puts the
    // control's own number there.
    if (index < control.min_value)
        control.show_instead(_("none"));
    else if (index > control.max_value)
        control.show_instead(wxString::Format("%lld", static_cast<long long>(index)));
}

// "Clear entry?", answered Yes.
bool confirm_clear()
{
    qvl_messagebox question(nullptr, _("Clear entry?"), _("Clear entry?"), wxYES_NO | wxNO_DEFAULT);
    // Closing the box counts as No, which is also the default button.
    return question.ShowModal() == wxID_YES;
}

} // namespace

// The controls show the cell's values with no cell linked, so that what a
// control clamps into its range is not reported back: the cell keeps its
// fields until the user edits them.
void qvl_playlistitem::bind_panel()
{
    qvl_playlistcontrols& c = qvl_playlistcontrols::get();
    // The list is taken once and used twice, so each control gets back the link id it had.
    const std::vector<std::pair<qvl_ptr<qvl_widget>, int>> controls = c.linked();
    // The cell shown before is unlinked here too; otherwise filling the shared controls could
    // write this cell's values into it.
    for (const auto& [control, link_id] : controls)
        control->link_to(qvl_ptr<qvl_widget>(), link_id);

    c.clear_on_end_check->set_value(clear_on_end ? 1 : 0);
    c.clear_after_fade_check->set_value(clear_after_fade ? 1 : 0);
    c.play_mode_choice->set_selection_by_text(clip_play_mode);
    c.trigger_mode_choice->set_selection_by_text(clip_trigger_mode);
    c.text_or_media_choice->set_selection_by_text(preload_trigger_text_or_media);
    const std::pair<qvl_intcontrol&, int64_t> numbers[] = {
        {*c.fade_in_control, fade_in_time},        {*c.fade_out_control, fade_out_time},
        {*c.repeat_control, repeat_playback},      {*c.dmx_channel_control, dmx_channel},
        {*c.dmx_value_control, dmx_value},         {*c.midi_device_control, midi_device},
        {*c.midi_channel_control, midi_channel},   {*c.midi_value_control, midi_value},
        {*c.fade_target_time_control, fade_target_time},
    };
    // The fields have 64 bits and the controls 32, so a number is limited before the cast instead
    // of wrapping: 3000000000 is passed on as 2147483647. The cell's field keeps its full value.
    for (const auto& [control, number] : numbers)
        control.set_value(static_cast<int32_t>(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX)));
    // The preload index and the jump amount each have a text beside their number. Both parts are
    // set here and both are read back in apply_edit(), so that the pair stays together.
    c.preload_index_control->set_value_spec(preload_index_string);
    c.preload_index_control->set_value(static_cast<int32_t>(std::clamp<int64_t>(preload_index, INT32_MIN, INT32_MAX)));
    show_held_preload_index(*c.preload_index_control, preload_index);
    c.title_text_button->set_text(preload_title_text_string);
    c.cond_jump_amount_control->set_value_spec(cond_jump_amount_string);
    c.cond_jump_amount_control->set_value(
        static_cast<int32_t>(std::clamp<int64_t>(cond_jump_amount, INT32_MIN, INT32_MAX)));
    c.cond_jump_name_button->set_text(cond_jump_name);
    c.io_command_button->set_text(io_command);
    c.keystone_file_button->set_text(keystone_filename);
    c.fade_target_value_slider->set_value(static_cast<float>(fade_target_value));
    c.cond_date_button->set_text(date_text(cond_date_token));
    c.cond_time_button->set_text(time_of_day_text(cond_time_token));
    // The drop-downs list translated texts, so the token is translated before its entry is looked
    // up. apply_edit() goes the other way and stores the untranslated token, which keeps the cell
    // independent of the language shown.
    c.cond_switch_choice->set_selection_by_text(wxGetTranslation(untranslated_token(cond_switch_token)));
    c.cond_backforth_choice->set_selection_by_text(wxGetTranslation(untranslated_token(cond_backforth_token)));

    // Linking comes last, after every value is in place: from here on a report from a control is
    // an edit by the user.
    const qvl_ptr<qvl_widget> cell = self();
    for (const auto& [control, link_id] : controls)
        control->link_to(cell, link_id);
}

// Takes a report from a linked control in three steps: the rule decides whether it counts, the
// case copies the control's value into the cell's field, and the end tells the playlist. The
// values are read from the shared controls, so the cell must be the one bound to them.
void qvl_playlistitem::apply_edit(int link_id, int state)
{
    const auto rule = edit_rules().find(link_id);
    // Drops unknown link ids and the states in between, such as a press before the release that
    // completes a click.
    if (rule == edit_rules().end() || rule->second.state != state)
        return;
    qvl_playlistcontrols& c = qvl_playlistcontrols::get();
    switch (link_id) {
    case controls_t::link_preload_index:
        preload_index = c.preload_index_control->get_int_value();
        preload_index_string = c.preload_index_control->get_value_spec();
        break;
    case controls_t::link_text_or_media:
        preload_trigger_text_or_media = c.text_or_media_choice->get_selection_text();
        break;
    case controls_t::link_title_text:
        preload_title_text_string = c.title_text_button->get_text();
        break;
    case controls_t::link_play_mode:
        clip_play_mode = c.play_mode_choice->get_selection_text();
        break;
    case controls_t::link_trigger_mode:
        clip_trigger_mode = c.trigger_mode_choice->get_selection_text();
        break;
    case controls_t::link_fade_in:
        fade_in_time = c.fade_in_control->get_int_value();
        break;
    case controls_t::link_fade_out:
        fade_out_time = c.fade_out_control->get_int_value();
        break;
    case controls_t::link_repeat:
        repeat_playback = c.repeat_control->get_int_value();
        // A repeat count only makes sense when looping, so a count of 3 also switches the play
        // mode to loop, in the drop-down and in the field alike. A count of 0 leaves the mode as
        // it is.
        if (repeat_playback > 0) {
            c.play_mode_choice->set_selection_by_text(loop_mode);
            clip_play_mode = loop_mode;
        }
        break;
    case controls_t::link_clear_on_end:
        clear_on_end = c.clear_on_end_check->get_value() > check_on;
        break;
    case controls_t::link_clear_after_fade:
        clear_after_fade = c.clear_after_fade_check->get_value() > check_on;
        break;
    case controls_t::link_io_command:
        io_command = c.io_command_button->get_text();
        break;
    case controls_t::link_dmx_channel:
        dmx_channel = c.dmx_channel_control->get_int_value();
        break;
    case controls_t::link_dmx_value:
        dmx_value = c.dmx_value_control->get_int_value();
        break;
    case controls_t::link_midi_device:
        midi_device = c.midi_device_control->get_int_value();
        break;
    case controls_t::link_midi_channel:
        midi_channel = c.midi_channel_control->get_int_value();
        break;
    case controls_t::link_midi_value:
        midi_value = c.midi_value_control->get_int_value();
        break;
    case controls_t::link_keystone_file:
        keystone_filename = c.keystone_file_button->get_text();
        break;
    case controls_t::link_keystone_clear:
        if (confirm_clear()) {
            // The field is read back from the button after clearing, so the two agree on what is
            // left.
            c.keystone_file_button->clear_text();
            keystone_filename = c.keystone_file_button->get_text();
        }
        break;
    case controls_t::link_fade_target_time:
        fade_target_time = c.fade_target_time_control->get_int_value();
        break;
    case controls_t::link_fade_target_value:
        fade_target_value = c.fade_target_value_slider->get_value();
        break;
    case controls_t::link_cond_switch:
        cond_switch_token = untranslated_token(c.cond_switch_choice->get_selection_text());
        break;
    case controls_t::link_cond_backforth:
        cond_backforth_token = untranslated_token(c.cond_backforth_choice->get_selection_text());
        break;
    case controls_t::link_cond_jump_amount:
        cond_jump_amount = c.cond_jump_amount_control->get_int_value();
        cond_jump_amount_string = c.cond_jump_amount_control->get_value_spec();
        break;
    case controls_t::link_cond_date:
        // Here the data runs the other way: the dialog is handed the cell's field itself, and the
        // button's text is then refreshed from the field. The time below works alike.
        if (qvl_getdateortimefromuser::ask_date(nullptr, cond_date_token))
            c.cond_date_button->set_text(date_text(cond_date_token));
        break;
    case controls_t::link_cond_time:
        if (qvl_getdateortimefromuser::ask_time(nullptr, cond_time_token))
            c.cond_time_button->set_text(time_of_day_text(cond_time_token));
        break;
    case controls_t::link_cond_jump_name:
        // The dialog gets the whole cell rather than one field, and the button then shows the
        // cell's jump name.
        if (qvl_dialog_rowcomment::ask_jump_name(nullptr, *this))
            c.cond_jump_name_button->set_text(cond_jump_name);
        break;
    // Leaves before the playlist is told, as no field was written.
    default:
        return;
    }
    // Runs after the field has its new value, so an undo step recorded next holds the edited
    // state.
    page.get_playlist().note_change();
    if (rule->second.undo)
        page.get_playlist().record_undo();
}
