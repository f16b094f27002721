/*
 * Keeps one set of property controls alive for as long as at least one user object exists. The
 * first user has the set created and then configured, in that order, because configuring
 * dereferences every control it touches. The set and the count of users are function-local statics
 * without a lock. Ranges, widths and labels are given once, so a changed fade setting shows only
 * after the last user has gone and a new one has built the set again. On the way out the
 * drop-downs are detached from their item lists before all controls go back to the registry.
 */
#include "playlist/qvl_playlistcontrols.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_filenamebutton.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_texturedbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/intl.h>

namespace {

const int max_preload_index = 250;
const int max_repeat = 100;
// Shared limits: max_dmx bounds both channel and value, and max_midi bounds device, channel and
// value, so a change for one control changes the others too.
const int max_dmx = 255;
const int max_midi = 127;
const int max_jump_amount = 500;
const float narrow_width = 5;
const float choice_width = 7;
const float check_width = 1;
const float command_width = 10;
const float midi_width = 2.75f;
const float keystone_width = 9;
const float condition_width = 6.725f;
const float jump_name_width = 8.725f;

// Puts the new object straight into a qvl_ptr, so create never handles a pointer without an owner.
template <class T, class... A>
qvl_ptr<T> make(A&&... arguments)
{
    return qvl_ptr<T>(new T(std::forward<A>(arguments)...));
}

// update is called last so that it works from the new limits, step and width together.
void set_range(qvl_intcontrol& control, int32_t min, int32_t max, int32_t step, float width)
{
    control.min_value = min;
    control.max_value = max;
    control.step = step;
    control.set_x2(width);
    control.update();
}

} // namespace

// ---- The set and its users ----

std::unique_ptr<qvl_playlistcontrols>& qvl_playlistcontrols::instance()
{
    static std::unique_ptr<qvl_playlistcontrols> controls;
    return controls;
}

int& qvl_playlistcontrols::cells()
{
    static int count = 0;
    return count;
}

// What is thrown is a string literal, so it is caught as const char* and not as std::exception.
// The returned reference is good only until the last user goes.
qvl_playlistcontrols& qvl_playlistcontrols::get()
{
    if (!instance())
        throw "Null pointer";
    return *instance();
}

qvl_playlistcontrols::user::user()
{
    // The set is built before the count rises. If building throws, the count stays 0, this user's
    // destructor does not run, and the next user tries again. instance() is still empty during the
    // building, so get() would throw if called from there.
    if (cells() == 0)
        instance().reset(new qvl_playlistcontrols);
    ++cells();
}

qvl_playlistcontrols::user::~user()
{
    // Counts down first, so 0 means this was the last user: with three users the count goes 2, 1,
    // 0 and only the third deletes the set.
    if (--cells() == 0)
        instance().reset();
}

qvl_playlistcontrols::qvl_playlistcontrols()
{
    create();
    configure();
}

// The choices go at the registry's next pass; the item lists they show go
// now, so the choices let go of them first.
qvl_playlistcontrols::~qvl_playlistcontrols()
{
    for (const qvl_ptr<qvl_choice2>& choice :
         {play_mode_choice, trigger_mode_choice, text_or_media_choice, cond_switch_choice, cond_backforth_choice}) {
        if (choice)
            choice->set_items(nullptr);
    }
    // Uses all() and not linked(), since linked() leaves out label_button and preview_button,
    // which must be given back too.
    for (const qvl_ptr<qvl_widget>& control : all())
        qvl_widgetregistry::give_back(control);
}

// Kept by hand: a control added to create must be added here as well, or the destructor will not
// give it back. The order follows create.
std::vector<qvl_ptr<qvl_widget>> qvl_playlistcontrols::all() const
{
    return {clear_on_end_check,       clear_after_fade_check, play_mode_choice,         trigger_mode_choice,
            text_or_media_choice,     title_text_button,      fade_in_control,          fade_out_control,
            preload_index_control,    repeat_control,         fade_target_time_control, fade_target_value_slider,
            label_button,             io_command_button,      dmx_channel_control,      dmx_value_control,
            midi_device_control,      midi_channel_control,   midi_value_control,       preview_button,
            keystone_file_button,     keystone_clear_button,  cond_switch_choice,       cond_date_button,
            cond_time_button,         cond_backforth_choice,  cond_jump_amount_control, cond_jump_name_button};
}

// The link id does not follow from the position: clear_on_end_check comes first but has id 8. Take
// the id from the pair, never from the index. label_button and preview_button have no link id.
std::vector<std::pair<qvl_ptr<qvl_widget>, int>> qvl_playlistcontrols::linked() const
{
    return {
        {clear_on_end_check, link_clear_on_end},
        {clear_after_fade_check, link_clear_after_fade},
        {play_mode_choice, link_play_mode},
        {trigger_mode_choice, link_trigger_mode},
        {text_or_media_choice, link_text_or_media},
        {title_text_button, link_title_text},
        {fade_in_control, link_fade_in},
        {fade_out_control, link_fade_out},
        {repeat_control, link_repeat},
        {preload_index_control, link_preload_index},
        {io_command_button, link_io_command},
        {dmx_channel_control, link_dmx_channel},
        {dmx_value_control, link_dmx_value},
        {midi_device_control, link_midi_device},
        {midi_channel_control, link_midi_channel},
        {midi_value_control, link_midi_value},
        {keystone_file_button, link_keystone_file},
        {keystone_clear_button, link_keystone_clear},
        {fade_target_time_control, link_fade_target_time},
        {fade_target_value_slider, link_fade_target_value},
        {cond_date_button, link_cond_date},
        {cond_time_button, link_cond_time},
        {cond_switch_choice, link_cond_switch},
        {cond_backforth_choice, link_cond_backforth},
        {cond_jump_amount_control, link_cond_jump_amount},
        {cond_jump_name_button, link_cond_jump_name},
    };
}

// ---- Building ----

void qvl_playlistcontrols::create()
{
    // Every control member must be filled here, because configure and configure_choices
    // dereference them without a test.
    clear_on_end_check = make<qvl_choice>();
    clear_after_fade_check = make<qvl_choice>();
    play_mode_choice = make<qvl_choice2>();
    trigger_mode_choice = make<qvl_choice2>();
    text_or_media_choice = make<qvl_choice2>();
    title_text_button = make<qvl_editabletextbutton>();
    fade_in_control = make<qvl_intcontrol>(false, true);
    fade_out_control = make<qvl_intcontrol>(false, true);
    preload_index_control = make<qvl_intcontrol>(true, false);
    repeat_control = make<qvl_intcontrol>(false, false);
    fade_target_time_control = make<qvl_intcontrol>(false, true);
    fade_target_value_slider = make<qvl_slider_ext>();
    label_button = make<qvl_textbutton>();
    io_command_button = make<qvl_editabletextbutton>();
    dmx_channel_control = make<qvl_intcontrol>(false, false);
    dmx_value_control = make<qvl_intcontrol>(false, false);
    midi_device_control = make<qvl_intcontrol>(false, false);
    midi_channel_control = make<qvl_intcontrol>(false, false);
    midi_value_control = make<qvl_intcontrol>(false, false);
    preview_button = make<qvl_texturedbutton>();
    // The filter text is translated now, so it keeps the language in force when the set was built.
    keystone_file_button = make<qvl_filenamebutton>(_("Keystone files (*.qvlkeystone2)|*.qvlkeystone2"));
    keystone_clear_button = make<qvl_deletebutton>();
    cond_switch_choice = make<qvl_choice2>();
    cond_date_button = make<qvl_textbutton>();
    cond_time_button = make<qvl_textbutton>();
    cond_backforth_choice = make<qvl_choice2>();
    cond_jump_amount_control = make<qvl_intcontrol>(true, false);
    cond_jump_name_button = make<qvl_textbutton>();
}

void qvl_playlistcontrols::configure()
{
    // The inner block lets go of the settings before any control is touched; only the two numbers
    // are carried out of it.
    int max_fade_time = 0;
    int max_fade_time_step = 0;
    {
        qvl_use<qvl_settings> settings;
        max_fade_time = settings->get(qvl_ranges::playlist_longest_fade);
        max_fade_time_step = settings->get(qvl_ranges::playlist_fade_step);
    }
    label_button->set_press_highlight(false);
    // The preload index starts at 1, while the other number controls here start at 0.
    set_range(*preload_index_control, 1, max_preload_index, 1, narrow_width);
    // wxTRANSLATE only marks the text for the translation catalogue and passes it on unchanged, so
    // set_label receives the English words. The texts in _() are instead translated on the spot.
    preload_index_control->set_label(wxTRANSLATE("The index of the preload triggered by this cel"));
    set_range(*fade_in_control, 0, max_fade_time, max_fade_time_step, narrow_width);
    fade_in_control->set_label(wxTRANSLATE("The fade in time for the clip media"));
    set_range(*fade_out_control, 0, max_fade_time, max_fade_time_step, narrow_width);
    fade_out_control->set_label(wxTRANSLATE("The fade out time for the clip media"));
    set_range(*repeat_control, 0, max_repeat, 1, narrow_width);
    repeat_control->set_label(wxTRANSLATE("Repeat the playback"));
    // Shares the limit and step of the two fade times. Its own right edge is passed back in, so
    // set_range changes the range but not the width.
    set_range(*fade_target_time_control, 0, max_fade_time, max_fade_time_step,
              fade_target_time_control->get_box().x2);
    set_range(*dmx_channel_control, 0, max_dmx, 1, narrow_width);
    dmx_channel_control->set_label(wxTRANSLATE("DMX Channel"));
    set_range(*dmx_value_control, 0, max_dmx, 1, narrow_width);
    dmx_value_control->set_label(wxTRANSLATE("DMX Value"));
    // One MIDI data byte holds 0 to 127, and all three MIDI controls take that range.
    set_range(*midi_device_control, 0, max_midi, 1, midi_width);
    midi_device_control->set_label(wxTRANSLATE("MIDI Device"));
    set_range(*midi_channel_control, 0, max_midi, 1, midi_width);
    midi_channel_control->set_label(wxTRANSLATE("MIDI Channel"));
    set_range(*midi_value_control, 0, max_midi, 1, midi_width);
    midi_value_control->set_label(wxTRANSLATE("MIDI Value"));
    set_range(*cond_jump_amount_control, 0, max_jump_amount, 1, condition_width);
    clear_on_end_check->set_x2(check_width);
    clear_after_fade_check->set_x2(check_width);
    title_text_button->set_x2(choice_width);
    title_text_button->set_label(wxTRANSLATE("Title Text"));
    io_command_button->set_x2(command_width);
    io_command_button->set_label(wxTRANSLATE("IO Command to issue"));
    keystone_file_button->set_x2(keystone_width);
    keystone_file_button->set_label(wxTRANSLATE("Keystone file to load"));
    fade_target_value_slider->set_caption(_("Fade target value"));
    fade_target_value_slider->set_range(0, 1);
    cond_date_button->set_x2(condition_width);
    cond_date_button->set_label(wxTRANSLATE("Doubleclick to enter a date"));
    cond_time_button->set_x2(condition_width);
    cond_time_button->set_label(wxTRANSLATE("Doubleclick to enter a time"));
    cond_jump_name_button->set_x2(jump_name_width);
    configure_choices();
}

void qvl_playlistcontrols::configure_choices()
{
    // These words and those of the next two lists are added without _(), so they read the same in
    // every language, unlike the condition words further down.
    for (const char* item : {"loop", "oneshot"})
        play_mode_items.Add(item);
    for (const char* item : {"default", "auto", "manual", "manual, end clip"})
        trigger_mode_items.Add(item);
    for (const char* item : {"media", "text"})
        text_or_media_items.Add(item);
    cond_switch_items.Add(_("Before"));
    cond_switch_items.Add(_("After"));
    cond_backforth_items.Add(_("Go back"));
    cond_backforth_items.Add(_("Go forward"));
    cond_backforth_items.Add(_("Go to"));
    // The references tie each choice to its list member. The visible rows are set apart from the
    // number of items: the trigger modes have four items but three visible rows. The play and
    // trigger mode choices pass back their present right edge and so keep their width.
    const struct {
        qvl_choice2& choice;
        wxArrayString& items;
        int visible_rows;
        float width;
    } choices[] = {
        {*text_or_media_choice, text_or_media_items, 2, choice_width},
        {*play_mode_choice, play_mode_items, 2, play_mode_choice->get_box().x2},
        {*trigger_mode_choice, trigger_mode_items, 3, trigger_mode_choice->get_box().x2},
        {*cond_switch_choice, cond_switch_items, 2, condition_width},
        {*cond_backforth_choice, cond_backforth_items, 3, condition_width},
    };
    for (const auto& c : choices) {
        c.choice.set_x2(c.width);
        // Since items is a reference, this is the address of the member list and not of something
        // in the local table, which ends with this function. The choice can go on using it until
        // the destructor takes it away.
        c.choice.set_items(&c.items);
        c.choice.set_visible_rows(c.visible_rows);
    }
    cond_switch_choice->set_label(wxTRANSLATE("Behaviour: choose either 'when' or 'until'"));
}
