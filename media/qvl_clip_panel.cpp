// The clip on the live editor surface: its strip of controls, its icon
// buttons, its settings panel with the Media and Effects pages, its previews,
// and how the mouse moves it and drops it on a layer.
#include "media/qvl_clip.h"

#include "core/qvl_fbo_guard.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_palette.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip_host.h"
#include "media/qvl_effectsmanager.h"
#include "media/qvl_mediamanager.h"
#include "widgets/qvl_addbutton.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_minimizebutton.h"
#include "widgets/qvl_openpanelchoice.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_skin.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_spinctrl.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/datetime.h>

#include <algorithm>
#include <cmath>

namespace {

// Width of the whole canvas in clip units. drag divides the canvas width by it to turn pixels into
// units, so on a canvas 1700 pixels wide 100 pixels move a clip by one unit. The vertical
// direction uses the same factor, which keeps a unit square.
const float gui_units_wide = 17;

// The strip along the clip's bottom: the skin bar above the row of controls,
// the value box beside them, the title near the top.
const float bar_y = 0.5f;
const float bar_height = 0.25f;
// Six controls of this width fill the row from 0 to 1.5, which is where value_box_x puts the value
// box. A wider control or a seventh one needs the box moved too.
const float control_width = 0.25f;
const float control_height = 0.5f;
const float value_box_x = 1.5f;
const float value_box_y = 0.25f;
const float value_box_scale_x = 0.5f;
const float value_box_scale_y = 0.25f;
const float title_below_top = 0.85f;
const float panel_choice_y = -0.25f;
const float panel_gap = 0.05f;

// The icon buttons at the top right, at this scale and spacing.
const float buttons_from_right = 1.05f;
const float buttons_below_top = 0.25f;
// The spacing is counted in scaled button units, so neighbours stand 1.2 * 0.225 = 0.27 clip units
// apart, and the third button starts 0.54 to the right of the first.
const float buttons_scale = 0.225f;
const float buttons_spacing = 1.2f;

// Previews: heights per width of the box.
const float output_preview_height = 0.75f;
const float grid_preview_height = 0.35f;

// The settings panel's box and its content, drawn at quarter scale from its
// top left corner.
const float panel_width = 3.5f;
const float panel_height = 4;
// The page is laid out in units a quarter the size of the clip's, so the panel of 3.5 by 4 shows
// 14 by 16 of them. The widths below are in these page units and have to stay under 14.
const float content_scale = 0.25f;
const float tab_width = 6.5f;
const float tab_gap = 0.1f;
const float list_width = 13;
// Together with selector_offset this comes to list_width, so the effect selectors end at the same
// right edge as the media drop-downs.
const float selector_width = 12;
const float channel_box_width = 11;
const float row_gap = 1.1f;
const float section_height = 2.1f;
const float slot_height = 1.3f;
const float selector_offset = 1;
const float param_gap = 0.3f;
// A section's title lies this far above its drop-down.
const float title_gap = 0.05f;
const unsigned text_size = 11;
// Visible rows of the media drop-downs: video, live, flash, pictures, text.
const int media_list_rows[5] = {8, 3, 8, 8, 1};
const int effect_list_rows = 12;
// Kept as plain strings and translated when the page is drawn, since a constant at file scope is
// set up before the program can choose a language. The order is that of media_choice_of_kind,
// media_list and the link ids from link_video_choice on; all of them change together.
const char* const media_section_titles[5] = {"Video Media", "Live Media", "Flash Media", "Pictures", "Text"};

// Dragging: the scale follows the height of the pointer, and a small clip
// snaps to a grid of 1/1.5 by 1/2 units.
const float scale_by_height = 1.3f;
// With y as a fraction of the canvas height the scale is (1 - 1.3 * y) * 6, held between
// minimized_scale and largest_scale. A clip keeps full size up to about 0.64 of the height, has
// 0.54 at 0.7, and reaches zero, thus the lower bound, before 0.77.
const float scale_range = 6;
const float largest_scale = 1;
const float snap_x = 1.5f;
const float snap_y = 2;
const float hover_highlight = 0.8f;
// Serves twice: as the share of the clip's height that reacts to the pointer, and in draw as a
// factor on the highlight's opacity, which gives 0.8 * 0.25 = 0.2.
const float top_band = 0.25f;
// A text medium's edit point lies a little below the box's own.
const float medium_y_offset = 0.1f;
// With the offset this stretches the middle of the box over the medium's full height: 0.1 becomes
// 0, 0.5 stays 0.5 and 0.9 becomes 1.
const float medium_y_scale = 1.25f;
const float maximized_x = 0.2f;
const float maximized_y = 2;

const wxString title_separator = "     |     ";

void draw_at(qvl_widget& widget, float x, float y, float sx, float sy, float& depth)
{
    // The depth belongs to the caller and grows with each call, so whatever is drawn later lies in
    // front of what came before. The position is inside the pushed matrix and therefore counts
    // from the caller's origin, not from the last widget.
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(x, y, depth);
    glScalef(sx, sy, 1);
    widget.draw();
    glPopMatrix();
}

// A row of the page one unit high with its bottom at y, from x to the
// page's right edge.
qvl_floatrect text_row(float x, float y)
{
    return {x, y, list_width, y + 1};
}

void draw_text_in(const wxString& text, const qvl_floatrect& row)
{
    gl_set_color(colour_text);
    qvl_use<qvl_gltext> gltext;
    gltext->draw_label_in(text, text_size, 0, row);
}

wxArrayString& effect_name_list()
{
    // The selectors are handed the address of the returned list, so the fallback has to be an
    // object that outlives the call.
    static wxArrayString none;
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    return effects ? effects->effect_names() : none;
}

// The drop-down (from 0: video, live, flash, pictures, text) of a medium kind.
int media_choice_of_kind(int kind)
{
    // Folders of pictures and the two refused kinds are listed with the videos. A kind without a
    // drop-down gives -1, which callers must test before using the result as an index.
    switch (kind) {
    case media_kind_refused_avi:
    case media_kind_refused_mov:
    case media_kind_picture_folder:
    case media_kind_video:
        return 0;
    case media_kind_live:
        return 1;
    case media_kind_swf:
        return 2;
    case media_kind_picture:
        return 3;
    case media_kind_text:
        return 4;
    default:
        return -1;
    }
}

wxArrayString* media_list(int choice)
{
    if (!the_media_manager)
        return nullptr;
    // These point at the manager's own lists rather than at copies. The index is not checked here
    // and must lie in 0..4.
    wxArrayString* lists[5] = {&the_media_manager->movie_media, &the_media_manager->live_media,
                               &the_media_manager->swf_media, &the_media_manager->picture_media,
                               &the_media_manager->text_media};
    return lists[choice];
}

} // namespace

// ---- Strip ----

void qvl_clip::build_strip()
{
    const qvl_ptr<qvl_widget> self(this);
    add_button_ = qvl_ptr<qvl_addbutton>(new qvl_addbutton);
    delete_button_ = qvl_ptr<qvl_deletebutton>(new qvl_deletebutton);
    minimize_button_ = qvl_ptr<qvl_minimizebutton>(new qvl_minimizebutton);
    panel_choice_ = qvl_ptr<qvl_openpanelchoice>(new qvl_openpanelchoice);
    panel_choice_->set_bbox(0, 0, 0.5f, 0.5f);
    value_box_ = qvl_ptr<qvl_spinctrl>(new qvl_spinctrl);
    // The box starts out on the speed. on_panel_release moves it to the key-in, the key-out, the
    // position or back to the speed, whichever control was let go last.
    value_box_->set_target(speed_);
    title_button_ = qvl_ptr<qvl_textbutton>(new qvl_textbutton);
    title_button_->set_bbox(0, 0, 4, 0.25f);
    // The link id given with the clip is what on_panel_value and on_panel_release tell the
    // controls apart by, and what get_control looks them up by.
    add_button_->link_to(self, link_add);
    add_button_->set_label(_("Add the clip to a new layer of the active track"));
    delete_button_->link_to(self, link_delete);
    minimize_button_->link_to(self, link_minimize);
    panel_choice_->link_to(self, link_panel_choice);
}

void qvl_clip::give_back_strip_and_panel()
{
    // The panel, the tabs and the controls on the pages are made when the settings are first
    // opened, so for a clip whose settings stayed shut those entries are empty pointers. The play
    // button, mode, speed, key and position controls are not among those handed over here.
    for (const qvl_ptr<qvl_widget>& control :
         {qvl_ptr<qvl_widget>(add_button_), qvl_ptr<qvl_widget>(delete_button_),
          qvl_ptr<qvl_widget>(minimize_button_), qvl_ptr<qvl_widget>(panel_choice_), qvl_ptr<qvl_widget>(value_box_),
          qvl_ptr<qvl_widget>(title_button_), qvl_ptr<qvl_widget>(panel_), qvl_ptr<qvl_widget>(media_tab_),
          qvl_ptr<qvl_widget>(effects_tab_), qvl_ptr<qvl_widget>(open_button_), qvl_ptr<qvl_widget>(reload_button_),
          qvl_ptr<qvl_widget>(channel_box_), qvl_ptr<qvl_widget>(volume_slider_)})
        qvl_widgetregistry::give_back(control);
    for (const qvl_ptr<qvl_choice2>& choice : media_choices_)
        qvl_widgetregistry::give_back(choice);
    // Labels and selectors are paired by index, one of each per slot, so the two arrays must have
    // the same length.
    for (size_t i = 0; i < effect_selectors_.size(); ++i) {
        qvl_widgetregistry::give_back(effect_selectors_[i]);
        qvl_widgetregistry::give_back(effect_labels_[i]);
    }
    for (const qvl_ptr<qvl_textbutton>& line : info_lines_)
        qvl_widgetregistry::give_back(line);
}

qvl_ptr<qvl_widget> qvl_clip::get_control(int link_id) const
{
    // Controls of the settings panel come back as empty pointers until build_panel has run, so a
    // caller has to expect an empty result for a valid id.
    switch (link_id) {
    case link_play:
        return play_button_;
    case link_mode:
        return mode_;
    case link_speed:
        return speed_;
    case link_keyin:
        return keyin_;
    case link_keyout:
        return keyout_;
    case link_position_bar:
        return position_bar_;
    case link_media_tab:
        return media_tab_;
    case link_effects_tab:
        return effects_tab_;
    case link_open:
        return open_button_;
    case link_panel_choice:
        return panel_choice_;
    case link_delete:
        return delete_button_;
    case link_minimize:
        return minimize_button_;
    case link_reload:
        return reload_button_;
    case link_add:
        return add_button_;
    case link_channel:
        return channel_box_;
    case link_volume:
        return volume_slider_;
    default:
        break;
    }
    // The drop-downs and the effect slots are found by distance from their first id. The ids must
    // therefore stay consecutive and in the order of the arrays: link_video_choice + 2 is the
    // flash list, link_first_effect_selector + 3 the last slot.
    if (link_id >= link_video_choice && link_id <= link_text_choice)
        return media_choices_[static_cast<size_t>(link_id - link_video_choice)];
    if (link_id >= link_first_effect_selector && link_id < link_first_effect_selector + 4)
        return effect_selectors_[static_cast<size_t>(link_id - link_first_effect_selector)];
    return qvl_ptr<qvl_widget>();
}

bool qvl_clip::panel_open() const
{
    // The opening control holds the state itself as a number; there is no separate flag that could
    // disagree with it.
    return panel_choice_->get_value() > 0.5f;
}

// ---- Settings panel ----

void qvl_clip::build_panel()
{
    // draw_settings_panel calls this on each frame, so the existing panel marks the work as done.
    // Without this test the controls would be replaced while in use and lose their scroll position
    // and open lists.
    if (panel_)
        return;
    const qvl_ptr<qvl_widget> self(this);
    panel_ = qvl_ptr<qvl_panel>(new qvl_panel);
    panel_->set_bbox(0, 0, panel_width, panel_height);
    panel_->reset_resizer();
    const auto text_button = [&self](const wxString& caption, int link, float width) {
        qvl_ptr<qvl_textbutton> button(new qvl_textbutton);
        button->set_text(caption);
        button->set_x2(width);
        button->link_to(self, link);
        return button;
    };
    media_tab_ = text_button(_("Media"), link_media_tab, tab_width);
    effects_tab_ = text_button(_("Effects"), link_effects_tab, tab_width);
    open_button_ = text_button(_("Open ") + "...", link_open, list_width);
    reload_button_ = text_button(_("Reload media"), link_reload, list_width);
    for (size_t i = 0; i < media_choices_.size(); ++i) {
        media_choices_[i] = qvl_ptr<qvl_choice2>(new qvl_choice2);
        media_choices_[i]->set_items(media_list(static_cast<int>(i)));
        media_choices_[i]->set_visible_rows(media_list_rows[i]);
        media_choices_[i]->set_x2(list_width);
        media_choices_[i]->link_to(self, link_video_choice + static_cast<int>(i));
    }
    for (size_t i = 0; i < effect_selectors_.size(); ++i) {
        const int link = link_first_effect_selector + static_cast<int>(i);
        effect_selectors_[i] = qvl_ptr<qvl_choice2>(new qvl_choice2);
        effect_selectors_[i]->set_items(&effect_name_list());
        effect_selectors_[i]->set_visible_rows(effect_list_rows);
        effect_selectors_[i]->set_x2(selector_width);
        effect_selectors_[i]->link_to(self, link);
        // The label shares the link id of its selector, so a click on the number selects the slot
        // in on_panel_release just as a choice in the list does.
        effect_labels_[i] = text_button(wxString::Format("%d", static_cast<int>(i)), link, selector_offset);
        // Effects fill the slots from the top in chain order. As rebuild_effect_chain leaves out
        // empty slots after the first, a chain chosen in slots 0 and 2 appears in slots 0 and 1
        // when the panel is built.
        if (i < effect_chain_.size())
            effect_selectors_[i]->set_selection(effect_name_list().Index(effect_chain_[i], true));
    }
    channel_box_ = qvl_ptr<qvl_intcontrol>(new qvl_intcontrol(false, false));
    channel_box_->set_x2(channel_box_width);
    channel_box_->min_value = 1;
    qvl_clip_host* host = qvl_clip_host::registered();
    // At least one channel is offered, even without a host or with a device that reports none, so
    // the maximum cannot fall below the minimum of 1.
    channel_box_->max_value = std::max(1, host ? host->audio_channel_count() : 1);
    channel_box_->step = 1;
    channel_box_->link_to(self, link_channel);
    volume_slider_ = qvl_ptr<qvl_slider>(new qvl_slider);
    volume_slider_->set_bbox(0, 0, list_width, 1);
    volume_slider_->horizontal = true;
    volume_slider_->link_to(self, link_volume);
    // The last two calls fill in the current state and skip controls that do not exist, so they
    // have to come after all of them are made.
    select_media_in_panel();
    refresh_audio_controls();
}

void qvl_clip::select_media_in_panel()
{
    // Does nothing without a medium, for a kind that has no drop-down, or before the panel is
    // built, so it can be called at any of these times. Selections in the other drop-downs are
    // left as they are.
    const int choice = media_ ? media_choice_of_kind(media_->get_kind()) : -1;
    if (choice >= 0 && media_choices_[static_cast<size_t>(choice)])
        media_choices_[static_cast<size_t>(choice)]->set_selection_by_text(media_->file_name);
}

void qvl_clip::refresh_audio_controls()
{
    if (!channel_box_ || !volume_slider_)
        return;
    // The channel is stored counting from 0 and shown counting from 1: a stored 0 reads as channel
    // 1. on_panel_value takes the 1 off again.
    channel_box_->set_value(audio_channel_.load() + 1);
    volume_slider_->set_value(static_cast<float>(volume_));
}

void qvl_clip::rebuild_effect_chain()
{
    // The first slot goes in whatever it holds, so the chain has at least one entry. The later
    // slots are skipped when set to no effect: A, no effect, B, no effect gives the chain A, B.
    std::vector<wxString> chain{effect_selectors_[0]->get_selection_text()};
    for (size_t i = 1; i < effect_selectors_.size(); ++i) {
        const wxString name = effect_selectors_[i]->get_selection_text();
        if (name != qvl_effectsmanager::no_effect)
            chain.push_back(name);
    }
    effect_chain_ = chain;
}

// ---- Reactions to the controls ----

void qvl_clip::on_panel_value(int link_id, int state)
{
    // The tests below are not exclusive, and each control reacts to its own kind of event: the
    // channel to a changed value, the volume while its slider is dragged, and the remaining ones
    // to the release of the button.
    if (link_id == link_channel && state == qvl_intcontrol::value_changed_state && channel_box_)
        audio_channel_ = channel_box_->get_int_value() - 1;
    if (link_id == link_panel_choice && panel_open()) {
        // Must come before the rectangle is stored, as panel_ is empty until the first opening. On
        // later events it returns at once.
        build_panel();
        panel_->store_screen_rect();
        // The clip whose settings are open is drawn over the other clips.
        if (qvl_clip_host* host = qvl_clip_host::registered())
            host->touch_clip(qvl_ptr<qvl_clip>(this));
    }
    if (state == qvl_mouse::drag && link_id == link_volume && volume_slider_)
        set_volume(volume_slider_->get_value());
    if (state == qvl_mouse::release)
        on_panel_release(link_id);
}

void qvl_clip::on_panel_release(int link_id)
{
    switch (link_id) {
    case link_speed:
    case link_keyin:
    case link_keyout:
        value_box_->set_target(get_control(link_id));
        return;
    case link_position_bar:
        // The position is edited through position_ and not through the bar itself, which is what
        // get_control would return, so this case stands apart from the three above.
        value_box_->set_target(position_);
        return;
    case link_media_tab:
    case link_effects_tab:
        // The page is remembered as the link id of its tab, and draw_settings_panel compares it
        // with the same ids to colour the tabs and pick the page.
        panel_page_ = link_id;
        return;
    case link_open:
        open_media_dialog();
        return;
    case link_delete:
        give_back_when_unused();
        return;
    case link_minimize:
        minimize();
        return;
    case link_reload:
        reload_media();
        return;
    case link_add:
        put_on_new_layer();
        return;
    default:
        break;
    }
    if (link_id >= link_first_effect_selector && link_id < link_first_effect_selector + 4 && panel_) {
        // The selected slot is also the one whose parameters draw_effects_page shows under the
        // selectors. The chain is rebuilt after a click on a mere label too, which yields the same
        // chain if no selector has changed.
        selected_effect_slot_ = link_id - link_first_effect_selector;
        rebuild_effect_chain();
    }
    if (link_id >= link_video_choice && link_id <= link_text_choice && panel_) {
        const wxString name = media_choices_[static_cast<size_t>(link_id - link_video_choice)]->get_selection_text();
        // With nothing selected or without a media manager the clip is given a null medium instead
        // of keeping the one it had.
        set_media(the_media_manager && !name.empty() ? the_media_manager->open_media(name, false, false) : nullptr);
    }
}

void qvl_clip::open_media_dialog()
{
    wxFileDialog dialog(the_main_window(), _("Open Media"), "", "", "", wxFD_OPEN | wxFD_MULTIPLE);
    // The call blocks until the dialog is closed. Cancelling leaves the medium untouched, and of
    // several chosen files the first one is loaded.
    if (dialog.ShowModal() != wxID_OK)
        return;
    wxArrayString paths;
    dialog.GetPaths(paths);
    if (!paths.empty())
        load_media(paths[0], false);
}

void qvl_clip::reload_media()
{
    if (media_ && the_media_manager)
        set_media(the_media_manager->reload_media(media_->file_name));
}

void qvl_clip::put_on_new_layer()
{
    if (qvl_clip_host* host = qvl_clip_host::registered())
        host->put_on_active_track(qvl_ptr<qvl_clip>(this), true);
}

void qvl_clip::give_back_when_unused()
{
    // A clip that is still on a layer stays in the pool, and the request is dropped without a
    // message. Both the delete button and a drag over the beat panel come through here, so the
    // rule holds for both.
    if (layers_.empty())
        if (qvl_clip_host* host = qvl_clip_host::registered())
            host->release_clip(qvl_ptr<qvl_clip>(this));
}

// ---- Placement ----

void qvl_clip::minimize()
{
    // A clip on several layers is placed by the first one in the set. An empty pointer asks the
    // host for the place of a free clip.
    const qvl_ptr<qvl_layer> layer = layers_.empty() ? qvl_ptr<qvl_layer>() : *layers_.begin();
    double x = 0;
    double y = 0;
    // Without a host or an editor the clip shrinks where it stands, at its current live position.
    if (qvl_clip_host* host = qvl_clip_host::registered(); host && host->clip_position(layer, x, y)) {
        live_translation_x = static_cast<float>(x);
        live_translation_y = static_cast<float>(y);
    }
    // Each clip has two placements: the live one, which follows a drag, and the settled one in
    // scale and translation. Setting both at once makes the box, drawn at the live one, agree with
    // the controls and previews, drawn at the settled one.
    scale = live_scale = minimized_scale;
    update_layer_label(true, false);
    translation_x = live_translation_x;
    translation_y = live_translation_y;
}

void qvl_clip::maximize()
{
    // The exact comparison works because minimize assigns this very constant and the clamp in drag
    // returns it unchanged at its lower end. A clip of any size between is left alone.
    if (live_scale != minimized_scale)
        return;
    set_translation(maximized_x, maximized_y);
    scale = live_scale = largest_scale;
    if (qvl_clip_host* host = qvl_clip_host::registered())
        host->touch_clip(qvl_ptr<qvl_clip>(this));
}

void qvl_clip::update_label()
{
    set_label(_("Clip: '+' creates a Layer"));
    if (media_ && media_->get_kind() == media_kind_text)
        set_label(_("Text media. Doubleclick media to change text"));
}

void qvl_clip::update_layer_label(bool small, bool snap)
{
    if (!small) {
        update_label();
        return;
    }
    // Comes before the test for a medium, so a small clip without one still snaps. With these
    // factors x = 2.5 goes down to 3 / 1.5 = 2 and y = 1.2 goes up to 3 / 2 = 1.5.
    if (snap) {
        live_translation_x = std::floor(snap_x * live_translation_x) / snap_x;
        live_translation_y = std::ceil(snap_y * live_translation_y) / snap_y;
    }
    if (!media_)
        return;
    wxString label = wxFileName(media_->file_name).GetFullName() + " / layer: ";
    qvl_clip_host* host = qvl_clip_host::registered();
    // The host counts stack positions from 0, the label from 1. A clip at positions 0 and 2 ends
    // in "layer: 1 3 "; one on no layer, or without a host, shows no number.
    for (const qvl_ptr<qvl_layer>& layer : layers_) {
        if (layer && host)
            label += wxString::Format("%d ", host->stack_position(layer) + 1);
    }
    set_label(label);
}

void qvl_clip::set_title(const wxString& text)
{
    title_button_->set_text(text);
}

wxString qvl_clip::get_title_text() const
{
    return title_button_->get_text();
}

// ---- Mouse ----

void qvl_clip::on_mouse(qvl_mouseevent& event)
{
    // The widget's own handling runs first, then the linked widget is told the link id and the
    // event's state, then the clip reacts, and at the end the medium gets the event whatever its
    // kind.
    qvl_widget::on_mouse(event);
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0, static_cast<float>(event.state)});
    switch (event.state) {
    case qvl_mouse::press:
        press(event);
        break;
    case qvl_mouse::release:
        release(event);
        break;
    case qvl_mouse::double_click:
        minimize();
        break;
    case qvl_mouse::leave:
        set_title(wxString());
        hover_highlight_ = 0;
        break;
    case qvl_mouse::move:
        // Heights grow upwards here, so y2 is the top edge. For a box from 200 to 300 a pointer at
        // 280 is 20 below the top, within the 25 of the band, and lights it; one at 270 does not.
        hover_highlight_ = event.y2 - static_cast<float>(event.y) <= top_band * (event.y2 - event.y1) ? hover_highlight : 0;
        break;
    case qvl_mouse::drag:
        drag(event);
        break;
    default:
        break;
    }
    pass_to_medium(event);
}

namespace {

// Where the point lies between a and b, 0..1; 0 for an empty span.
float fraction_between(float v, float a, float b)
{
    return b > a ? std::clamp((v - a) / (b - a), 0.0f, 1.0f) : 0.0f;
}

// The nearest widget at the pointer other than the clip. The registry looks
// for it behind the first hit, as widgets that move with the pointer lie
// under it; a clip held inside the editor may lie elsewhere.
qvl_ptr<qvl_widget> widget_under_pointer(const qvl_clip& clip, const qvl_mouseevent& event)
{
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    if (!registry)
        return qvl_ptr<qvl_widget>();
    for (const int id : hit_test(static_cast<float>(event.x), static_cast<float>(event.y))) {
        // A negative id stands for no widget, and an id may have none registered under it; both
        // are passed over in favour of the next hit.
        qvl_widget* widget = id < 0 ? nullptr : registry->find_widget(static_cast<uint32_t>(id));
        if (widget && widget != &clip)
            return qvl_ptr<qvl_widget>(widget);
    }
    return qvl_ptr<qvl_widget>();
}

} // namespace

void qvl_clip::press(const qvl_mouseevent& event)
{
    // These values stay fixed for the whole drag. drag works out each new place from them rather
    // than from the previous step, so neither rounding nor snapping adds up along the way.
    press_x_ = static_cast<float>(event.x);
    press_y_ = static_cast<float>(event.y);
    press_scale_ = scale;
    press_translation_x_ = translation_x;
    press_translation_y_ = translation_y;
    // The grabbed point as a share of the box, so that it can be found again at another scale: 150
    // in a box from 100 to 300 is 0.25.
    press_relative_x_ = fraction_between(static_cast<float>(event.x), event.x1, event.x2);
    press_relative_y_ = fraction_between(static_cast<float>(event.y), event.y1, event.y2);
    if (qvl_clip_host* host = qvl_clip_host::registered())
        host->touch_clip(qvl_ptr<qvl_clip>(this));
}

// Dropped on another widget the clip goes back to where it was; dropped on
// a layer it plays on a new layer of the active track.
void qvl_clip::release(const qvl_mouseevent& event)
{
    const qvl_ptr<qvl_widget> under = widget_under_pointer(*this, event);
    // Empty space counts as a clip, which like the editor is a place where the clip may simply
    // stay.
    const int kind = under ? under->get_type() : qvl_kind_clip;
    if (under && under.get() != this && kind != qvl_kind_clip && kind != qvl_kind_editor) {
        // Taking the live placement back from the settled one undoes the drag, and the copy
        // further down then changes nothing. The clip is put on the track after this, when it is
        // already back in place.
        live_scale = scale;
        live_translation_x = translation_x;
        live_translation_y = translation_y;
        if (kind == qvl_kind_layer || kind == qvl_kind_layermanager) {
            if (qvl_clip_host* host = qvl_clip_host::registered())
                host->put_on_active_track(qvl_ptr<qvl_clip>(this), false);
        }
    }
    // The drag becomes permanent here. The settings panel's rectangle has to be stored afterwards,
    // because the panel hangs on the settled placement.
    scale = live_scale;
    translation_x = live_translation_x;
    translation_y = live_translation_y;
    press_x_ = press_y_ = 0;
    if (panel_open() && panel_)
        panel_->store_screen_rect();
}

// Over the beat panel a clip that no layer shows is given back; elsewhere
// it follows the pointer over the whole canvas (onto the layers and the
// tracks too), smaller the higher it is.
void qvl_clip::drag(const qvl_mouseevent& event)
{
    const qvl_ptr<qvl_widget> under = widget_under_pointer(*this, event);
    // The return applies even if a layer keeps the clip from being given back; the clip then stops
    // following the pointer while it is over that panel.
    if (under && under->get_type() == qvl_kind_linksunten) {
        give_back_when_unused();
        return;
    }
    const float x = std::floor(std::clamp(static_cast<float>(event.x), 0.0f, static_cast<float>(event.canvas_width)));
    const float y = std::floor(std::clamp(static_cast<float>(event.y), 0.0f, static_cast<float>(event.canvas_height)));
    // At least 1, here and for the width, so an empty canvas cannot cause a division by zero.
    const float height = static_cast<float>(std::max(event.canvas_height, 1));
    const float units = static_cast<float>(std::max(event.canvas_width, 1)) / gui_units_wide;
    live_scale = std::clamp((-scale_by_height * y + height) / height * scale_range, minimized_scale, largest_scale);
    // The last term keeps the grabbed point under the pointer while the scale changes. For a box 2
    // wide that starts at 0, held in the middle and shrunk from 1 to 0.5, it adds 2 * 0.5 * 0.5 =
    // 0.5 units to the right.
    live_translation_x = (x - press_x_) / units + press_translation_x_ +
                         get_width() * press_relative_x_ * (press_scale_ - live_scale);
    live_translation_y = (y - press_y_) / units + press_translation_y_ +
                         get_height() * press_relative_y_ * (press_scale_ - live_scale);
    // Needs the new scale and the new translation, as it may snap the latter. From
    // smallest_full_scale up the clip moves freely and keeps its general hint; below, it snaps and
    // names its layers.
    update_layer_label(live_scale < smallest_full_scale, true);
}

void qvl_clip::pass_to_medium(const qvl_mouseevent& event) const
{
    if (!media_)
        return;
    const float u = fraction_between(static_cast<float>(event.x), event.x1, event.x2);
    // Not clamped, unlike the horizontal share, so the medium receives values a little below 0 and
    // above 1 near the box's edges.
    const float v = event.y2 > event.y1 ? (static_cast<float>(event.y) - event.y1) / (event.y2 - event.y1) : 0;
    media_->edit(event.state, u, (v - medium_y_offset) * medium_y_scale);
}

// ---- Drawing ----

void qvl_clip::draw_outline_coloured()
{
    qvl_clip_host* host = qvl_clip_host::registered();
    gl_set_color(host && host->on_active_layer(*this) ? colour_highlight : colour_outline);
    draw_outline();
}

void qvl_clip::draw()
{
    // Drawn at the live placement, while the buttons, the previews and the panel use the settled
    // one. During a drag the box therefore moves ahead and the rest follows on release.
    glPushMatrix();
    glTranslatef(live_translation_x, live_translation_y, 0);
    glScalef(live_scale, live_scale, 1);
    gl_set_color(colour_panel);
    qvl_widget::draw();
    if (hover_highlight_ > 0) {
        glTranslatef(0, 0, qvl_depth_step);
        glColor4f(colour_highlight.r, colour_highlight.g, colour_highlight.b, hover_highlight_ * top_band);
        glRectf(box_.x1, box_.y2 - top_band * get_height(), box_.x2, box_.y2);
    }
    glTranslatef(0, 0, qvl_depth_step);
    draw_outline_coloured();
    glPopMatrix();
}

void qvl_clip::draw_buttons()
{
    // The same threshold as in draw_panel, so a small clip loses its buttons and its controls
    // together.
    if (scale < smallest_full_scale)
        return;
    glPushMatrix();
    glTranslatef(translation_x, translation_y, 0);
    glScalef(scale, scale, 1);
    glTranslatef(box_.x2 - buttons_from_right, box_.y2 - buttons_below_top, 0);
    glScalef(buttons_scale, buttons_scale, 1);
    for (qvl_widget* button : {static_cast<qvl_widget*>(minimize_button_.get()),
                               static_cast<qvl_widget*>(delete_button_.get()),
                               static_cast<qvl_widget*>(add_button_.get())}) {
        // Each face in the control grey: an icon leaves its own colour
        // current, and a face in it hid the next button's icon.
        gl_set_color(colour_control);
        button->draw();
        glTranslatef(buttons_spacing, 0, 0);
    }
    glPopMatrix();
}

// Rendering binds framebuffers of its own; the drawing goes on in the
// caller's.
void qvl_clip::draw_preview()
{
    // A picture is rendered here just while no output texture exists; afterwards the existing one
    // is shown as it is.
    if (!glIsTexture(output_texture_)) {
        const qvl_fbo_guard bound_framebuffer(false);
        update_and_render();
    }
    draw_fitted(output_texture_, output_preview_height);
}

void qvl_clip::draw_preview_texture()
{
    if (!has_texture()) {
        const qvl_fbo_guard bound_framebuffer(false);
        update_preview();
    }
    // Asked a second time because the update may still not have produced a picture.
    if (has_texture())
        draw_fitted(texture(), grid_preview_height);
}

// The texture centred in the box at most w wide and h high (w the box's
// width), keeping to the box's height for a picture higher than wide.
void qvl_clip::draw_fitted(GLuint texture, float height_per_width)
{
    // The width divides the aspect below, so a medium whose size is still zero is not drawn.
    if (!media_ || !glIsTexture(texture) || media_->picture_width() == 0)
        return;
    const float aspect = static_cast<float>(media_->picture_height()) / static_cast<float>(media_->picture_width());
    const float half_box_w = get_width() / 2;
    const float half_box_h = get_height() / 2;
    const float bw = get_width() / 2;
    const float bh = height_per_width * get_width() / 2;
    // All four limits are half sizes. In a box 4 by 3 with a height factor of 0.75, a 1920 by 1080
    // picture gets halves of 2 and 1.125, so 4 by 2.25. One twice as high as wide gets 0.75 and
    // 1.5, so 1.5 by 3.
    const float half_w = aspect > 1 ? std::min(bw, half_box_h / aspect) : std::min(bw, half_box_w);
    const float half_h = aspect > 1 ? std::min(bh, half_box_h) : std::min(bh, aspect * half_box_w);
    const float cx = (box_.x1 + box_.x2) / 2;
    const float cy = (box_.y1 + box_.y2) / 2;
    glPushMatrix();
    // Saves the texture switch, the bound texture and the colour, so that the widgets drawn next
    // without a texture are not affected.
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glTranslatef(translation_x, translation_y, 0);
    glScalef(scale, scale, 1);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(cx - half_w, cy - half_h);
    // The picture may fill just part of its texture, so the far corners use the medium's extents
    // instead of 1.
    glTexCoord2f(media_->extent_u, 0);
    glVertex2f(cx + half_w, cy - half_h);
    glTexCoord2f(media_->extent_u, media_->extent_v);
    glVertex2f(cx + half_w, cy + half_h);
    glTexCoord2f(0, media_->extent_v);
    glVertex2f(cx - half_w, cy + half_h);
    glEnd();
    glPopAttrib();
    glPopMatrix();
}

void qvl_clip::draw_panel()
{
    if (scale < smallest_full_scale)
        return;
    // One running depth goes by reference through the strip, the title, the opener and the
    // settings panel, so each lies in front of the earlier ones. Their order here is their
    // stacking order.
    float depth = 0;
    glPushMatrix();
    glTranslatef(translation_x, translation_y, 0);
    glScalef(scale, scale, 1);
    draw_strip(depth);
    if (!get_title_text().empty()) {
        gl_set_color(colour_control);
        draw_at(*title_button_, box_.x1, box_.y2 - title_below_top, 1, 1, depth);
    }
    gl_set_color(colour_control);
    draw_at(*panel_choice_, box_.x2, panel_choice_y, 1, 1, depth);
    if (panel_open())
        draw_settings_panel(depth);
    glPopMatrix();
    // Chosen after the drawing, so a new title appears on the next frame. update_hint_title reads
    // the medium without testing it, hence the condition.
    if (media_)
        update_hint_title();
}

// The skin bar, the outline, the row of controls and the value box.
void qvl_clip::draw_strip(float& depth)
{
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(0, bar_y, depth);
    glScalef(get_width(), bar_height, 1);
    const float mode = mode_->get_value();
    if (the_skin && (mode == 0 || mode == 1))
        the_skin->draw_bar_a();
    else if (the_skin)
        the_skin->draw_bar_b();
    glPopMatrix();
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(0, 0, depth);
    draw_outline_coloured();
    glPopMatrix();
    float x = 0;
    for (qvl_widget* control : {static_cast<qvl_widget*>(keyin_.get()), static_cast<qvl_widget*>(keyout_.get()),
                                static_cast<qvl_widget*>(position_bar_.get()), static_cast<qvl_widget*>(speed_.get()),
                                static_cast<qvl_widget*>(mode_.get()), static_cast<qvl_widget*>(play_button_.get())}) {
        gl_set_color(colour_control);
        draw_at(*control, x, 0, control_width, control_height, depth);
        x += control_width;
    }
    draw_at(*value_box_, value_box_x, value_box_y, value_box_scale_x, value_box_scale_y, depth);
}

void qvl_clip::draw_settings_panel(float& depth)
{
    // Covers a panel that is open before on_panel_value has built it; everything below relies on
    // its controls.
    build_panel();
    depth += qvl_depth_step;
    glPushMatrix();
    // Right of the control that opens it, which hangs off the clip's lower
    // right corner.
    glTranslatef(box_.x2 + panel_choice_->get_width() + panel_gap, 0, depth);
    panel_->draw();
    panel_->begin_clip();
    // The origin moves to the top left corner, so both pages run downwards through negative y.
    glTranslatef(panel_->get_box().x1, panel_->get_box().y2, qvl_depth_step);
    glScalef(content_scale, content_scale, 1);
    // The panel's height is 4 / 0.25 = 16 page units, so a scroll value of 0.5 lifts the content
    // by 8. It is applied after the scaling and so has to be given in page units.
    glTranslatef(0, panel_->get_scroll_position().first * panel_height / content_scale, 0);
    float tab_depth = 0;
    const float tab_y = -media_tab_->get_height();
    gl_set_color(panel_page_ == link_media_tab ? colour_panel_active : colour_control);
    draw_at(*media_tab_, 0, tab_y, 1, 1, tab_depth);
    gl_set_color(panel_page_ == link_effects_tab ? colour_panel_active : colour_control);
    draw_at(*effects_tab_, media_tab_->get_width() + tab_gap, tab_y, 1, 1, tab_depth);
    glTranslatef(0, tab_y - row_gap, 0);
    if (panel_page_ == link_media_tab)
        draw_media_page(tab_depth);
    else
        draw_effects_page(tab_depth);
    panel_->end_clip();
    glPopMatrix();
}

// Top down from the origin: the open button, the five drop-downs (each one
// only while the one above it is closed), the information lines, reload and
// the audio controls.
void qvl_clip::draw_media_page(float& depth)
{
    // y is the bottom edge of the row being drawn, which is why a widget's own height is taken off
    // before it is placed.
    float y = -open_button_->get_height();
    gl_set_color(colour_control);
    draw_at(*open_button_, 0, y, 1, 1, depth);
    for (size_t i = 0; i < media_choices_.size(); ++i) {
        y -= section_height;
        draw_text_in(wxGetTranslation(media_section_titles[i]),
                     text_row(0, y + media_choices_[i]->get_height() + title_gap));
        gl_set_color(colour_control);
        draw_at(*media_choices_[i], 0, y, 1, 1, depth);
        // An open list needs the room of all that follows, so the rest of the page is left out
        // until it closes.
        if (media_choices_[i]->is_open())
            return;
    }
    if (!media_)
        return;
    y -= row_gap;
    glPushMatrix();
    glTranslatef(0, y, 0);
    // The matrix was already moved to the old y, so lowering y here affects only the rows after
    // the information lines.
    y -= draw_media_info();
    glPopMatrix();
    if (media_->reloads_on_access()) {
        gl_set_color(colour_control);
        draw_at(*reload_button_, 0, y, 1, 1, depth);
        y -= row_gap;
    }
    if (!media_->has_audio())
        return;
    draw_text_in(_("ASIO Audio Support"), text_row(0, y));
    y -= row_gap;
    draw_text_in(_("Index Channel:"), text_row(0, y));
    y -= row_gap;
    gl_set_color(colour_control);
    draw_at(*channel_box_, 0, y, 1, 1, depth);
    y -= row_gap;
    draw_text_in(_("Clip Audio Volume:"), text_row(0, y));
    y -= row_gap;
    gl_set_color(colour_control);
    draw_at(*volume_slider_, 0, y, 1, 1, depth);
    y -= row_gap;
    draw_at(*cascading_fade_, 0, y, 1, 1, depth);
    draw_text_in(_("Cascading Fade"), text_row(cascading_fade_->get_width() + tab_gap, y));
}

float qvl_clip::draw_media_info()
{
    // The lines are kept between frames and made anew when the clip has a different medium.
    // Changes within the same medium, such as its frame count, do not renew them.
    if (info_medium_ != media_)
        rebuild_media_info();
    float y = 0;
    float depth = 0;
    for (const qvl_ptr<qvl_textbutton>& line : info_lines_) {
        gl_set_color(colour_control);
        draw_at(*line, 0, y, 1, 1, depth);
        y -= row_gap * line->get_height();
    }
    // Returned as a positive height for the caller to subtract: three lines of height 1 give 3.3.
    return -y;
}

void qvl_clip::rebuild_media_info()
{
    for (const qvl_ptr<qvl_textbutton>& line : info_lines_)
        qvl_widgetregistry::give_back(line);
    info_lines_.clear();
    info_medium_ = media_;
    if (!media_)
        return;
    std::vector<wxString> texts{media_->file_name,
                                wxString::Format("Size:%ux%u", media_->picture_width(), media_->picture_height())};
    // A medium without a frame time gets no length line, which also keeps the division valid. For
    // 100 frames of 40 ms the line reads "Length:100/25.000000fps".
    if (media_->ms_per_frame > 0)
        texts.push_back(wxString::Format("Length:%u/%ffps", media_->frame_count.load(), 1000.0 / media_->ms_per_frame));
    for (const wxString& text : texts) {
        qvl_ptr<qvl_textbutton> line(new qvl_textbutton);
        line->set_text(text);
        line->set_x2(list_width);
        info_lines_.push_back(line);
    }
}

// Each slot's label and selector, down to the first open selector; then
// the controls of the selected slot's effect.
void qvl_clip::draw_effects_page(float& depth)
{
    float y = 0;
    for (size_t i = 0; i < effect_selectors_.size(); ++i) {
        y -= slot_height;
        gl_set_color(static_cast<int>(i) == selected_effect_slot_ ? colour_panel_active : colour_control);
        draw_at(*effect_labels_[i], 0, y, 1, 1, depth);
        gl_set_color(colour_control);
        draw_at(*effect_selectors_[i], selector_offset, y, 1, 1, depth);
        if (effect_selectors_[i]->is_open())
            return;
    }
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    const wxString name = effect_selectors_[static_cast<size_t>(selected_effect_slot_)]->get_selection_text();
    if (!effects || name.empty())
        return;
    const qvl_ptr<qvl_widget> self(this);
    const int count = effects->param_count(name);
    for (int k = 0; k < count; ++k) {
        const qvl_ptr<qvl_widget> param = effects->param_widget(name, self, k);
        // A parameter without a widget takes up no room, so the next one moves up into its place.
        if (!param)
            continue;
        y -= param->get_height() + param_gap;
        gl_set_color(colour_control);
        draw_at(*param, 0, y, 1, 1, depth);
    }
}

// ---- Hint title ----

wxString qvl_clip::time_code(double frame, double ms_per_frame)
{
    // Both values are cut to whole numbers. Frame 130 at 40 ms is 5200 ms, with 25 frames to the
    // second and 130 % 25 = 5, so the result is "00:00:05:05". A frame time under 1 ms gives an
    // empty text, and one over 1000 ms shows 00 as the frame.
    const int64_t n = static_cast<int64_t>(frame);
    const int64_t f = static_cast<int64_t>(ms_per_frame);
    if (f <= 0)
        return wxString();
    const int64_t frames_per_second = 1000 / f;
    const int64_t within = frames_per_second > 0 ? n % frames_per_second : 0;
    return wxTimeSpan::Milliseconds(wxLongLong(n * f)).Format("%H:%M:%S") + ":" +
           wxString::Format("%02lld", static_cast<long long>(within));
}

void qvl_clip::update_hint_title()
{
    const double ms = media_->ms_per_frame;
    const double frames = media_->frame_count;
    if (position_bar_->is_mouse_inside()) {
        const double frame = state_.current_frame;
        set_title(time_code(frame, ms) + title_separator + wxString::Format("Frame %d", static_cast<int>(frame)));
    } else if (keyout_->is_mouse_inside()) {
        // Scaled to the last frame's index: with 250 frames a slider at 1 gives 249.
        const double frame = (frames - 1) * slider(keyout_);
        set_title(time_code(frame, ms) + title_separator + wxString::Format("KeyOut %f", frame));
    } else if (keyin_->is_mouse_inside()) {
        const double frame = frames * slider(keyin_);
        set_title(time_code(frame, ms) + title_separator + wxString::Format("KeyIn %f", frame));
    } else if (mode_->is_mouse_inside()) {
        set_title("Play " + mode_->get_label());
    } else if (is_mouse_inside()) {
        set_title(media_->get_display_name());
    } else if (speed_->is_mouse_inside()) {
        set_title(wxString::Format("Speed %.2f", get_speed()));
    } else {
        // An empty title also keeps draw_panel from drawing the title button at all.
        set_title(wxString());
    }
}
