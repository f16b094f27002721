// What a playlist cell does when its row fires, and the later steps that its
// conditions bring back to it.
#include "core/qvl_setting_ranges.h"
#include "playlist/qvl_playlistitem.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_settings.h"
#include "io/qvl_iobase.h"
#include "io/qvl_timerclock.h"
#include "io/qvl_timewarp.h"
#include "io/qvl_wallclock.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_trackmanager.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "widgets/qvl_slider_ext.h"

#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The medium that asks the media manager for a new text.
const char* const text_medium_name = "(qvl_text)";
// The linear curve of the animated value.
const int linear_curve = 3;
const double dmx_full_level = 255;
const double midi_full_value = 127;

// Fades the layer's opacity linearly from one value to another; a fade of
// no time ends at once.
void fade_opacity(qvl_layer& layer, double from, double to, int64_t milliseconds)
{
    qvl_slider_ext& slider = layer.opacity_slider();
    const double now = static_cast<double>(global_clock);
    if (milliseconds <= 0) {
        // The animation gets the target as both start and end, and the slider is set as well, so
        // the opacity is right without waiting for the animation.
        slider.get_animation().start(linear_curve, now, to, to, 0, to);
        slider.set_value(static_cast<float>(to));
        return;
    }
    slider.get_animation().start(linear_curve, now, from, to, static_cast<double>(milliseconds), to);
}

void fade_out(qvl_layer& layer, int64_t milliseconds)
{
    // Starts from the value the slider has now, so a fade-out that cuts into an unfinished fade-in
    // does not jump to full opacity first.
    fade_opacity(layer, layer.opacity_slider().raw_value(), 0, milliseconds);
}

// "millis > " the global clock plus the time.
wxString after_ms(int64_t milliseconds)
{
    // The deadline is absolute and fixed when the text is built: with the clock at 5000, a time of
    // 1000 gives "millis > 6000".
    return wxString::Format("millis > %lld", static_cast<long long>(global_clock + milliseconds));
}

// The time of the timer device's clock, or the wall clock before the timer
// has processed one.
int64_t condition_now()
{
    const int64_t now = warped_now();
    return now == qvl_timerclock::invalid_time ? qvl_wallclock::now() : now;
}

} // namespace

void qvl_playlistitem::run()
{
    // Steps that come later are not awaited here: the cases set conditions and return, and
    // on_linked_value takes up the codes these deliver. An empty cell or an unknown type does
    // nothing.
    switch (type) {
    case type_trigger:
        trigger_media();
        break;
    case type_fade:
        fade_column();
        break;
    case type_auto_step:
        start_auto_step();
        break;
    case type_clear:
        page.clear_column(column);
        break;
    case type_io_command:
        issue_io_command();
        break;
    case type_keystone:
        load_keystone();
        break;
    case type_time_condition:
        test_time();
        break;
    case type_date_condition:
        test_date();
        break;
    case type_dmx:
        // The level is sent as a fraction: a value of 51 gives 0.2 and 255 gives 1.
        send_dmx_value(static_cast<double>(dmx_channel), static_cast<double>(dmx_value) / dmx_full_level);
        break;
    // For 64 this sends 64.5 / 127, about 0.5079, which truncates back to 64. The top number 127
    // would give slightly more than 1 and is capped.
    case type_midi:
        // Half a step up, so that the device's truncation of value x 127
        // gives the number back exactly.
        send_midi_value(static_cast<double>(midi_device), static_cast<double>(midi_channel), 0,
                        std::min(1.0, (static_cast<double>(midi_value) + 0.5) / midi_full_value));
        break;
    default:
        break;
    }
}

void qvl_playlistitem::on_linked_value(const qvl_linkmessage& message)
{
    // Condition codes and control edits arrive through the same message. The codes start at 26,
    // above the link ids of the controls, and whatever is not a code is taken as an edit.
    switch (static_cast<int>(message.link_id)) {
    case code_clip_end:
        fade_out_and_advance();
        break;
    case code_delete_layer:
        delete_layer();
        break;
    case code_auto_step:
        // Reset before the page steps on, so that get_time_left_ms shows the full delay again
        // instead of counting from a finished wait.
        auto_step_started_ms = 0;
        page.auto_step(*this);
        waiting = false;
        break;
    case code_clip_wait:
        page.trigger_row(false);
        waiting = false;
        break;
    default:
        apply_edit(static_cast<int>(message.link_id), static_cast<int>(message.state));
        break;
    }
}

// ---- Trigger ----

qvl_ptr<qvl_preloadclip> qvl_playlistitem::preload_clip() const
{
    qvl_editor* editor = qvl_editor::instance();
    // Places count from 1 here and from 0 in the bank: with 10 places, 1 to 10 pass and become 0
    // to 9. The check also turns away no_preload and comes before the narrowing cast.
    if (!editor || preload_index < 1 || preload_index > editor->preload_bank().place_count())
        return qvl_ptr<qvl_preloadclip>();
    return editor->preload_bank().preload_clip(static_cast<int>(preload_index - 1));
}

bool qvl_playlistitem::place_media(float& target, int& medium_kind)
{
    // Any source word other than "media" means text, which fades in to full opacity.
    if (preload_trigger_text_or_media != source_media) {
        target = 1;
        medium_kind = media_kind_text;
        return place_text();
    }
    const qvl_ptr<qvl_preloadclip> preload = preload_clip();
    if (!preload || !preload->get_media())
        return false;
    medium_kind = preload->get_media()->get_kind();
    // The result may be an empty layer even though true is returned; trigger_media tests for that
    // and reports it.
    layer = preload->place();
    const qvl_ptr<qvl_layer>& settings = preload->own_layer();
    // The clip fades in to the opacity set on the preload clip's own layer, or to full opacity
    // when it has none.
    target = settings ? settings->opacity() : 1;
    return true;
}

bool qvl_playlistitem::place_text()
{
    qvl_editor* editor = qvl_editor::instance();
    qvl_trackmanager* tracks = qvl_trackmanager::instance();
    qvl_cached_media* medium = the_media_manager ? the_media_manager->open_media(text_medium_name, false, false)
                                                 : nullptr;
    // The cast of a null pointer is null, so the one test below covers a missing media manager, a
    // medium that did not open and one of another kind.
    auto* text = dynamic_cast<qvl_cachedtext*>(medium);
    if (!text || !editor || !tracks)
        return false;
    // The text is set before the clip is created, so the clip is made from a medium that already
    // holds it.
    text->set_text(preload_title_text_string);
    const qvl_ptr<qvl_clip> clip = editor->create_clip_for_media(text);
    if (!clip)
        return false;
    qvl_use<qvl_settings> settings;
    const int slot = settings->get(qvl_ranges::text_layer);
    const int track = settings->get(qvl_ranges::text_track);
    // Track and layer place come from the settings, not from the cell. As with a preload clip, the
    // layer may come back empty and the caller checks it.
    layer = tracks->add_layer(clip, track, slot);
    return true;
}

void qvl_playlistitem::trigger_media()
{
    float target = 1;
    int medium_kind = media_kind_unrecognised;
    // Nothing to place, such as a cell without a preload clip, ends quietly; the warning below is
    // only for a layer that could not be made.
    if (!place_media(target, medium_kind))
        return;
    if (!layer) {
        QVL_ERROR(_("Playlist warning: cannot create layer, layer place probably already taken"));
        page.clear_column(column);
        return;
    }
    // Registers the cell as a holder in its column; fade_column finds the layers it has to fade
    // through these holders.
    page.set_layer_holder(*this, layer);
    const qvl_ptr<qvl_clip> clip = layer->get_clip();
    if (!clip)
        return;
    clip->set_mode_by_name(clip_play_mode);
    // The opacity starts at 0, so the clip does not show at full strength before the fade begins.
    // With no fade-in time, fade_opacity sets the target straight away.
    layer->opacity_slider().set_value(0);
    fade_opacity(*layer, 0, target, fade_in_time);
    const bool repeats = clip_trigger_mode == mode_default || clip_trigger_mode == mode_auto;
    // In the manual modes a clip with a cell below it gets no end conditions and stays until a
    // later row or a clear takes it away. In the last row, or in the default and auto modes, it
    // ends by itself.
    if (page.cell_at(column, row + 1) && !repeats)
        return;
    add_end_conditions(*clip, medium_kind);
}

// Near the clip's end (its last plays counted) the cell fades it out, and
// at the end it removes the layer.
void qvl_playlistitem::add_end_conditions(qvl_clip& clip, int medium_kind)
{
    // Only the default and auto modes count added plays: a repeat_playback of 2 gives
    // "end_as_ms*3", while the manual modes use a single end.
    const bool repeats = clip_trigger_mode == mode_default || clip_trigger_mode == mode_auto;
    wxString end = "end_as_ms";
    if (repeats)
        end << "*" << repeat_playback + 1;
    // Media other than pictures count as ended two frames early.
    if (medium_kind != media_kind_picture)
        end << "- one_frame_in_ms*2";
    const wxString reached = "(progress_as_ms)>=(" + end + ")";
    // Two added plays and a fade of 1000 ms give "(progress_as_ms)>=(end_as_ms*3-
    // one_frame_in_ms*2)-1000" for a medium that is not a picture. The fade thus begins its own
    // length before the end.
    clip.add_condition(reached + wxString::Format("-%lld", static_cast<long long>(fade_out_time)), self(),
                       code_clip_end);
    // Without clear_on_end the layer stays in place after its fade-out.
    if (clear_on_end)
        clip.add_condition(reached, self(), code_delete_layer);
}

void qvl_playlistitem::fade_out_and_advance()
{
    if (layer)
        fade_out(*layer, fade_out_time);
    // The page steps on when the fade-out begins, not when it is over, so the next row can start
    // while this clip still fades.
    if (clip_trigger_mode == mode_auto)
        page.auto_step(*this);
}

// Reached through code_delete_layer, which may come from this cell's own conditions or from the
// clear that a fade cell puts on this cell's clip.
void qvl_playlistitem::delete_layer()
{
    qvl_trackmanager* tracks = qvl_trackmanager::instance();
    if (layer && tracks)
        tracks->delete_layer(layer);
}

void qvl_playlistitem::on_later_row()
{
    // A cell that triggers nothing has no clip to end and only draws its next preload index.
    if (type != type_trigger) {
        pick_preload_index();
        return;
    }
    if (!holds_clip())
        return;
    const qvl_ptr<qvl_playlistitem> current = page.cell_at(column, page.get_current_row());
    // If the current row does not trigger a clip in this column, this one plays on as long as a
    // trigger cell lies anywhere below it. With triggers in rows 0 and 2 and a fade in row 1,
    // firing row 1 keeps the clip of row 0; without the trigger in row 2 it would fade out.
    if (!current || current->type != type_trigger) {
        for (int below = row + 1; below < page.row_count(); ++below) {
            const qvl_ptr<qvl_playlistitem> cell = page.cell_at(column, below);
            if (cell && cell->type == type_trigger)
                return;
        }
    }
    if (fade_out_time > 0)
        fade_out(*layer, fade_out_time);
    // The layer is removed only once the fade has had its time. The clip exists here because
    // holds_clip was tested above.
    if (clear_on_end)
        layer->get_clip()->add_condition(after_ms(fade_out_time), self(), code_delete_layer);
    // Draws now for the next run, so the new place is known before the cell fires again and its
    // medium can be prepared.
    pick_preload_index();
}

bool qvl_playlistitem::waits_for_clip_end() const
{
    return clip_trigger_mode == mode_manual_end_clip;
}

bool qvl_playlistitem::holds_clip() const
{
    // Both are tested because a layer can be there without its clip.
    return layer && layer->get_clip();
}

// One wait at a time: a further request while the clip's condition is
// pending adds nothing.
void qvl_playlistitem::wait_for_clip_end()
{
    if (!holds_clip())
        return;
    const qvl_ptr<qvl_clip> clip = layer->get_clip();
    if (!clip->has_condition(this, code_clip_wait)) {
        // With a fade-out of 1000 ms the wait ends 1000 ms before the clip's end; without one it
        // ends two frames before, so the condition can still be met while the clip plays.
        const wxString lead = fade_out_time > 0 ? wxString::Format("%lld", static_cast<long long>(fade_out_time))
                                                : wxString("one_frame_in_ms*2");
        // Compares with a single end_as_ms, so repeat_playback plays no part in this wait.
        clip->add_condition("(position_as_ms)>=(end_as_ms - " + lead + ")", self(), code_clip_wait);
    }
    waiting = true;
}

// ---- Fade, auto step, commands ----

void qvl_playlistitem::fade_column()
{
    // The target and time are this cell's, but the clear is addressed to each holder: delete_layer
    // removes the layer of the cell that receives the code, and the layers to go belong to the
    // holders.
    for (const qvl_ptr<qvl_playlistitem>& holder : page.get_layer_holders(column)) {
        if (!holder || !holder->layer)
            continue;
        qvl_layer& held = *holder->layer;
        fade_opacity(held, held.opacity_slider().raw_value(), fade_target_value, fade_target_time);
        // A layer that has lost its clip has nothing to carry the clear.
        if (clear_after_fade && held.get_clip())
            held.get_clip()->add_condition(after_ms(fade_target_time), qvl_ptr<qvl_widget>(holder),
                                           code_delete_layer);
    }
}

void qvl_playlistitem::start_auto_step()
{
    // Set on the cell itself and not on a clip, since an auto step cell needs no clip. That is why
    // cancel_timer clears the cell's own conditions.
    add_condition(after_ms(fade_target_time), self(), code_auto_step, true);
    auto_step_started_ms = global_clock;
    waiting = true;
}

void qvl_playlistitem::issue_io_command()
{
    if (!io_command.empty())
        qvl_iobase::simulate_event_list(io_command);
}

void qvl_playlistitem::load_keystone()
{
    // Only a name that contains "qvlkeystone", in this case, is loaded; other names are passed
    // over without a message.
    if (qvl_editor::instance() && keystone_filename.Contains("qvlkeystone"))
        qvl_editor::load_keystone_file_for_playlist(keystone_filename);
}

// ---- Conditions ----

void qvl_playlistitem::test_time()
{
    const int64_t now = condition_now();
    // Milliseconds since local midnight, the same scale as cond_time_token. With noon stored
    // (43200000), 12:00:01 gives 43201000, so "After" jumps and "Before" does not; at exactly noon
    // neither does.
    const int64_t time_of_day = now - qvl_wallclock::local_midnight(now);
    if (is_token(cond_switch_token, token_after) && time_of_day > cond_time_token)
        jump();
    if (is_token(cond_switch_token, token_before) && time_of_day < cond_time_token)
        jump();
}

void qvl_playlistitem::test_date()
{
    // Without a date neither word can hold, so the cell never jumps.
    if (!cond_date_token)
        return;
    // Whole points in time are compared, not calendar days, so the time of day within the stored
    // date counts as well.
    const int64_t now = condition_now();
    if (is_token(cond_switch_token, token_after) && now > *cond_date_token)
        jump();
    if (is_token(cond_switch_token, token_before) && now < *cond_date_token)
        jump();
}

// Leaves the row before the target current, so that the trigger that runs
// this cell makes the target current, and asks the playlist to fire it.
void qvl_playlistitem::jump()
{
    if (is_token(cond_backforth_token, token_go_to)) {
        const int target = page.find_row_comment(cond_jump_name);
        // An unknown target leaves the current row alone, marks nothing as fired and requests no
        // trigger.
        if (target < 0) {
            QVL_ERROR(wxString::Format(_("Playlist: no row comment starts with \"%s\" (the condition in column "
                                         "%d, row %d); choose an existing row comment as its jump target"),
                                       cond_jump_name, column + 1, row + 1));
            return;
        }
        // For a target in row 4 this selects row 3; for row 0 it selects -1.
        page.select_row(target - 1, true);
    } else {
        // Any word but "Go forward" counts as back. From row 5 with an amount of 2, forward
        // selects 6 so that 7 fires, and back selects 2 so that 3 fires. Working in doubles keeps
        // a huge amount from overflowing.
        const double direction = is_token(cond_backforth_token, token_go_forward) ? 1 : -1;
        // A jump past either end of the whole numbers ends there.
        const double target = std::trunc(row + static_cast<double>(cond_jump_amount) * direction - 1);
        // The clamp must come before the cast, because converting a double outside the range of
        // int is undefined.
        page.select_row(static_cast<int>(std::clamp<double>(target, INT_MIN, INT_MAX)), true);
        // Drawn only after the present amount was used, so the new one applies to the next jump.
        pick_jump_amount();
    }
    condition_fired = true;
    page.get_playlist().request_trigger();
}

// ---- What the page asks ----

void qvl_playlistitem::prepare_media()
{
    if (type != type_trigger)
        return;
    // Prepares the place that preload_index names now, which is the one place_media will use
    // unless a draw or an edit changes it first.
    if (const qvl_ptr<qvl_preloadclip> preload = preload_clip(); preload && preload->get_media())
        preload->get_media()->preload();
}

void qvl_playlistitem::pause_clip(bool paused)
{
    if (holds_clip())
        layer->get_clip()->pause(paused);
}

void qvl_playlistitem::cancel_timer()
{
    clear_conditions();
    // This wait sits on the clip, where clear_conditions on the cell does not reach it. Only its
    // code is removed, so the clip still fades and clears at its end.
    if (holds_clip())
        layer->get_clip()->remove_conditions(this, code_clip_wait);
    waiting = false;
}

void qvl_playlistitem::release_layer()
{
    if (layer) {
        if (qvl_trackmanager* tracks = qvl_trackmanager::instance())
            tracks->delete_layer(layer);
        // The pointer is dropped even when there is no track manager, so the cell no longer counts
        // as holding a clip.
        layer.release();
    }
    clear_conditions();
    auto_step_started_ms = 0;
}

int64_t qvl_playlistitem::get_time_left_ms() const
{
    // A trigger cell shows what is left of its clip or, before it plays, the whole length of its
    // preload clip.
    switch (type) {
    case type_trigger: {
        if (holds_clip())
            return static_cast<int64_t>(layer->get_clip()->get_remaining_ms());
        const qvl_ptr<qvl_preloadclip> preload = preload_clip();
        return preload ? static_cast<int64_t>(preload->get_duration_ms()) : 0;
    }
    case type_fade:
        return std::max(fade_in_time, fade_out_time);
    case type_auto_step:
        // With a delay of 5000 started at 2000, a clock of 4500 leaves 2500. While no step runs,
        // the full delay is given.
        return auto_step_started_ms > 0 ? fade_target_time - (global_clock - auto_step_started_ms) : fade_target_time;
    default:
        return 0;
    }
}
