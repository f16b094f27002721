/*
 * Implements a preload clip: a clip kept ready in a place of the bank, which fires by putting
 * copies of itself on the editor's tracks. Its buttons report through on_linked_value, which leads
 * to place_in_mode; that has the editor copy the clip, adds the copy to the chosen track and slot
 * and gives the new layer the settings held in own_layer_. The layers placed by Trigger, Flipflop
 * and Once are remembered so that a later release or the end of the medium can take them off
 * again. Media pass through set_media, which marks the small picture as pending until
 * update_preview has rendered it.
 */
#include "mixer/qvl_preloadclip.h"

#include "core/qvl_fbo_guard.h"
#include "core/qvl_messagebox.h"
#include "core/qvl_palette.h"
#include "core/qvl_shell.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_playbutton.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <tuple>

namespace {

// Reduced output: the width at most this many pixels.
// A stopped oneshot of at most this many frames offers its speed back.
const uint32_t short_medium_frames = 124;
// Compares with >= rather than ==, so a clip whose progress steps past its end between two checks
// still meets the condition.
const char* const end_of_once = "(progress_as_ms)>=(end_as_ms)";

// The small controls in two rows along the bottom, each row 0.66 of a
// 1/5.25 of the width high: Add, Once and Trigger side by side in the
// lower row; the title, Flipflop and the delete button above them, the two
// buttons a 1/5.25 of the width wide each.
const float small_button_share = 5.25f;
const float small_button_height = 0.66f;
// Serves both as the gap between neighbouring controls and as the distance to the clip's edge, in
// the clip's own units.
const float small_margin = 0.02f;
const int firing_captions = 3;
const int icon_buttons = 2;
// The captions of Add, Once and Trigger are small enough to fit three to
// the width of a place in the grid.
const int firing_caption_size = 9;
const int centred = 1;
// The strong tone covers the upper half of a filled clip; the faint one is laid over it again from
// one small button width above the middle.
const qvl_color highlight_strong{0.5f, 0.5f, 0.5f, 0.25f};
const qvl_color highlight_faint{0.5f, 0.5f, 0.5f, 0.05f};

// The opened view: the close button at the top right, the strip and the
// settings panel at the clip's own scale (the panel right of the clip), the
// name, the information lines and the placement choices below the clip at
// 0.3 of its scale, one row each, the layer's controls right of the clip
// and of the control that opens its settings panel.
const float close_button_margin = 0.25f;
const float opened_text_scale = 0.3f;
// Widths and heights of the rows below the clip are given before opened_text_scale applies: 13
// here comes out as 3.9 of the clip's units, and a choice 7 wide as 2.1.
const float name_field_width = 13;
const float opened_row_height = 1;
const float name_field_drop = 1.1f;
const float choices_gap = 0.1f;
const float layer_gap = 0.05f;
const int choice_rows = 3;
const float layer_choice_width = 7;
const float track_choice_width = 7;

// The placement lists shared by every preload clip.
wxArrayString& layer_items()
{
    // A static inside the function is built at the first call and lives until the program ends, so
    // the pointers handed to the choices stay valid for every clip.
    static wxArrayString items;
    return items;
}

wxArrayString& track_items()
{
    static wxArrayString items;
    return items;
}

// Draws the widget shifted by x and y, one depth step beyond the last one. The raised depth goes
// back to the caller through the reference, so a row of calls stacks its widgets without two
// sharing a depth; the matrix itself is restored.
void draw_shifted(qvl_widget& widget, float x, float y, float& depth)
{
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(x, y, depth);
    widget.draw();
    glPopMatrix();
}

// Like draw_shifted, but for a button with its frame, and it sets the control colour itself, so
// callers need not do so before each button.
void draw_framed_at(qvl_button& button, float x, float y, float& depth)
{
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(x, y, depth);
    gl_set_color(colour_control);
    button.draw_framed();
    glPopMatrix();
}

// Draws at depth 0 of the current matrix, so the caller has to translate to the wanted depth
// first.
void fill_rect(const qvl_color& colour, float x1, float y1, float x2, float y2)
{
    glColor4f(colour.r, colour.g, colour.b, colour.a);
    glRectf(x1, y1, x2, y2);
}

} // namespace

// title_ is built from number_, and members are initialised in the order of their declaration, so
// number_ has to stay declared before title_.
qvl_preloadclip::qvl_preloadclip(int number)
    : clear_button_(new qvl_deletebutton), close_button_(new qvl_textbutton),
      number_(wxString::Format("%d", number)), title_("Preload " + number_), add_(new qvl_textbutton),
      once_(new qvl_textbutton), trigger_(new qvl_textbutton), flipflop_(new qvl_playbutton),
      name_field_(new qvl_editabletextbutton), title_field_(new qvl_textbutton), layer_choice_(new qvl_choice2),
      track_choice_(new qvl_choice2), own_layer_(new qvl_layer)
{
    const qvl_ptr<qvl_widget> self(this);
    // Has to run before the loop below, which hands the shared lists to the choices.
    build_item_lists();
    const std::tuple<qvl_ptr<qvl_choice2>, wxArrayString*, wxString, float> choices[] = {
        {layer_choice_, &layer_items(), _("Place this Preload on Layer .."), layer_choice_width},
        {track_choice_, &track_items(), _("Place this Preload on Track .."), track_choice_width}};
    for (const auto& [choice, items, label, width] : choices) {
        choice->set_items(items);
        choice->set_label(label);
        choice->set_visible_rows(choice_rows);
        choice->set_x2(width);
    }
    title_field_->set_text(title_);
    clear_button_->link_to(self, link_clear);
    name_field_->link_to(self, link_name_field);
    const std::tuple<qvl_ptr<qvl_textbutton>, wxString> captioned[] = {
        {add_, _("Add")}, {once_, _("Once")}, {trigger_, _("Trigger")}};
    for (const auto& [button, caption] : captioned) {
        button->set_text(caption);
        button->font_size = firing_caption_size;
        button->alignment = centred;
    }
    // These labels stay untranslated, unlike the captions above, because add_firing_button makes
    // them part of the button's name, which thus does not change with the language.
    add_firing_button("Add", add_, link_place_add, number);
    add_firing_button("Once", once_, link_place_once, number);
    add_firing_button("Trigger", trigger_, link_place_trigger, number);
    add_firing_button("Flipflop", flipflop_, link_place_flipflop, number);
    // The clip's own layer holds this clip itself, not a copy. It is never put on a track here; it
    // keeps the layer settings that place_in_mode copies to each layer it places.
    own_layer_->set_clip(qvl_ptr<qvl_clip>(this));
    update_label();
}

qvl_preloadclip::~qvl_preloadclip()
{
    // Leave the medium's consumers first: its loader thread calls this
    // clip's own overrides until then.
    qvl_clip::set_media(nullptr);
    // The controls have different types, so each is converted to a plain widget pointer for the
    // list.
    for (const qvl_ptr<qvl_widget>& control :
         {qvl_ptr<qvl_widget>(clear_button_), qvl_ptr<qvl_widget>(close_button_), qvl_ptr<qvl_widget>(add_),
          qvl_ptr<qvl_widget>(once_), qvl_ptr<qvl_widget>(trigger_), qvl_ptr<qvl_widget>(flipflop_),
          qvl_ptr<qvl_widget>(name_field_), qvl_ptr<qvl_widget>(title_field_), qvl_ptr<qvl_widget>(layer_choice_),
          qvl_ptr<qvl_widget>(track_choice_), qvl_ptr<qvl_widget>(own_layer_)})
        qvl_widgetregistry::give_back(control);
}

// "Track " entries cover the tracks that exist when the first preload clip
// is made.
void qvl_preloadclip::build_item_lists()
{
    // The lists are shared, so the second and later clips must not append the same entries again.
    if (!layer_items().empty() || !track_items().empty())
        return;
    // Entry 0 has to stay "First Free" here and "Active Track" below: chosen_slot and chosen_track
    // treat selection 0 as the special case and take 1 off any other.
    layer_items().Add(_("First Free"));
    for (int i = 1; i <= listed_layer_slots; ++i)
        layer_items().Add(_("Layer ") + wxString::Format("%d", i));
    track_items().Add(_("Active Track"));
    const qvl_trackmanager* manager = qvl_trackmanager::instance();
    // Without a track manager the list keeps just "Active Track", and since it is then no longer
    // empty, later clips do not complete it.
    for (int i = 1; manager && i <= manager->track_count(); ++i)
        track_items().Add(_("Track ") + wxString::Format("%d", i));
}

void qvl_preloadclip::add_firing_button(const wxString& label, const qvl_ptr<qvl_button>& button, int link,
                                        int number)
{
    // The link number comes back as link_id in on_linked_value, which picks the action by it.
    button->link_to(qvl_ptr<qvl_widget>(this), link);
    add_child(label, button);
    // For preload 3 and the label "Add" the name becomes "/qvl/preload/3/Add".
    button->set_name(wxString::Format("/qvl/preload/%d/", number) + label);
}

// ---- Firing ----

qvl_ptr<qvl_layer> qvl_preloadclip::place()
{
    return place_in_mode(mode_plain);
}

int qvl_preloadclip::chosen_track() const
{
    // The list counts tracks from 1 behind its first entry, the manager from 0: "Track 1" is
    // selection 1 and gives track 0.
    const int selection = track_choice_->get_selection();
    return selection == 0 ? qvl_trackmanager::active_track_marker : selection - 1;
}

int qvl_preloadclip::chosen_slot() const
{
    // Same shift as in chosen_track: "Layer 3" is selection 3 and gives slot 2, while selection 0
    // gives no_slot.
    const int selection = layer_choice_->get_selection();
    return selection == 0 ? qvl_track::no_slot : selection - 1;
}

// A chosen slot replaces the layer it holds, so only "First Free" needs a
// free slot, and it is looked for on the chosen track.
qvl_ptr<qvl_layer> qvl_preloadclip::place_in_mode(int mode)
{
    // An empty result means that nothing was placed: no medium, no manager or editor, no free
    // slot, or a layer the manager did not add.
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    qvl_editor* editor = qvl_editor::instance();
    if (!get_media() || !manager || !editor)
        return qvl_ptr<qvl_layer>();
    // Tested before the copy is made, so a full track does not cost a clip copy that would be
    // released at once.
    if (chosen_slot() == qvl_track::no_slot && manager->free_layer_slots(chosen_track()) == 0)
        return qvl_ptr<qvl_layer>();
    const qvl_ptr<qvl_preloadclip> self(this);
    const qvl_ptr<qvl_layer> layer = add_to_chosen_layer(editor->create_clip_copy(self));
    // The result is stored before it is checked, so a failed placement leaves an empty layer here
    // and the next press tries again instead of taking the clip for placed.
    if (mode == mode_trigger) {
        trigger_layer_ = layer;
        trigger_track_ = manager->active_track();
    } else if (mode == mode_flipflop) {
        flipflop_layer_ = layer;
        flipflop_track_ = manager->active_track();
    }
    if (!layer)
        return layer;
    layer->copy_settings_from(*own_layer_);
    layer->set_preloadclip(self);
    // A layer at stack position 0 appears at once; only layers above it fade in.
    if (layer->stack_position() > 0)
        layer->fade_in(qvl_layer::no_position);
    return layer;
}

// Takes over the fresh copy: it ends up in the new layer, or is given back to the editor when no
// layer was added. Both instances are used unchecked, so callers have to test them first, as
// place_in_mode does.
qvl_ptr<qvl_layer> qvl_preloadclip::add_to_chosen_layer(const qvl_ptr<qvl_clip>& copy)
{
    const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->add_layer(copy, chosen_track(), chosen_slot());
    if (!layer)
        qvl_editor::instance()->release_clip(copy);
    return layer;
}

// Takes the layer remembered for the mode off the track remembered with it. Plain placements are
// not remembered, so mode_plain does nothing.
void qvl_preloadclip::remove_placed(int mode)
{
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (!manager)
        return;
    if (mode == mode_trigger)
        manager->detach_layer(trigger_track_, trigger_layer_);
    else if (mode == mode_flipflop)
        manager->detach_layer(flipflop_track_, flipflop_layer_);
}

qvl_ptr<qvl_layer> qvl_preloadclip::trigger()
{
    // A layer that is still placed is returned as it is, so calling this twice does not place a
    // second one. The result is empty when the placement failed.
    if (!trigger_layer_)
        place_in_mode(mode_trigger);
    return trigger_layer_;
}

qvl_ptr<qvl_layer> qvl_preloadclip::place_on_layer(const qvl_ptr<qvl_layer>& layer)
{
    qvl_editor* editor = qvl_editor::instance();
    if (!layer || !editor)
        return place();
    // Only the clip is exchanged: unlike in place_in_mode, the layer does not receive the settings
    // of own_layer_.
    layer->set_clip(editor->create_clip_copy(qvl_ptr<qvl_clip>(this)));
    return layer;
}

// Each Once placement watches its own clip's end.
void qvl_preloadclip::place_once()
{
    const qvl_ptr<qvl_layer> layer = place_in_mode(mode_flipflop);
    if (!layer || !layer->get_clip())
        return;
    // The condition goes on the placed copy, not on this preload, but reports here as
    // link_once_ended, which runs remove_ended_once_layers.
    layer->get_clip()->add_condition(end_of_once, qvl_ptr<qvl_widget>(this), link_once_ended);
    once_layers_.emplace_back(layer, flipflop_track_);
}

// The message does not tell which clip ended, so all remembered Once placements are checked and
// several can go in one pass.
void qvl_preloadclip::remove_ended_once_layers()
{
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    for (auto entry = once_layers_.begin(); entry != once_layers_.end();) {
        // A copy of the pointer, since erase below destroys the entry it came from.
        const qvl_ptr<qvl_layer> layer = entry->first;
        const bool ended = layer && layer->get_clip() && layer->get_clip()->reached_end();
        if (ended && manager)
            manager->detach_layer(entry->second, layer);
        // An entry goes when its clip has ended or its layer pointer has become empty. erase
        // returns the entry after the removed one, so the loop steps on only when nothing was
        // erased.
        entry = !layer || ended ? once_layers_.erase(entry) : entry + 1;
    }
}

// ---- Controls and mouse ----

void qvl_preloadclip::on_linked_value(const qvl_linkmessage& message)
{
    // Link messages carry their numbers as floats, so state and link number are turned back into
    // integers before they are compared.
    const int state = static_cast<int>(message.state);
    const bool released = state == qvl_mouse::release;
    switch (static_cast<int>(message.link_id)) {
    case link_place_add:
        if (released)
            place_in_mode(mode_plain);
        return;
    case link_place_once:
        if (released)
            place_once();
        return;
    case link_place_trigger:
        // Trigger holds the layer for as long as the button is down: the press places it, the
        // release removes it. A press while a trigger layer exists places no second one.
        if (state == qvl_mouse::press && !trigger_layer_)
            place_in_mode(mode_trigger);
        else if (released)
            remove_placed(mode_trigger);
        return;
    case link_place_flipflop:
        // Flipflop acts on the release alone and takes turns: a remembered layer is removed,
        // otherwise a new one is placed.
        if (released && flipflop_track_ && flipflop_layer_)
            remove_placed(mode_flipflop);
        else if (released)
            place_in_mode(mode_flipflop);
        return;
    case link_clear:
        if (released)
            ask_to_clear();
        return;
    case link_once_ended:
        remove_ended_once_layers();
        return;
    case link_name_field:
        if (state == qvl_link_caption_changed)
            rename();
        return;
    default:
        qvl_clip::on_linked_value(message);
        return;
    }
}

void qvl_preloadclip::ask_to_clear()
{
    qvl_messagebox box(the_main_window(), _("Clear preload?"), _("Clear preload?"), wxYES_NO);
    if (box.ShowModal() == wxID_YES)
        reset();
}

// Takes over the text typed into the name field. comment_ is what get_title prefers to the file
// name, and it can be kept without a medium too.
void qvl_preloadclip::rename()
{
    const wxString text = name_field_->get_text();
    if (!get_media()) {
        comment_ = text;
        return;
    }
    const wxString name = get_media()->get_display_name();
    if (text.empty()) {
        name_field_->set_text(name);
        comment_ = name;
    } else {
        // A text equal to the medium's display name is no comment of its own, so comment_ stays
        // empty and get_title goes on to the file name.
        comment_ = text == name ? wxString() : text;
    }
}

// A release over another widget is a drop, and the kind of that widget decides what happens: the
// medium is removed, the clip is triggered, or its settings are copied to another preload. Any
// other event goes to the link target and then to the medium.
void qvl_preloadclip::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const qvl_ptr<qvl_widget> under = registry ? registry->hover() : qvl_ptr<qvl_widget>();
    if (event.state == qvl_mouse::release && under && under.get() != this) {
        qvl_ptr<qvl_widget> target = under;
        switch (under->get_type()) {
        case qvl_kind_linksunten:
            set_media(nullptr);
            break;
        case qvl_kind_layermanager:
            trigger();
            break;
        case qvl_kind_preloadbutton:
            // The button stands for the preload clip that is its parent, so the drop goes on as
            // one on that clip. The parent may be missing, hence the test of target in the next
            // case.
            target = under->get_parent();
            [[fallthrough]];
        case qvl_kind_preloadclip:
            if (target && target.get() != this && target->get_type() == qvl_kind_preloadclip)
                copy_into(dynamic_cast<qvl_preloadclip&>(*target));
            break;
        default:
            break;
        }
        // A drop ends here even over a widget of another kind, so neither the place nor the medium
        // sees the release.
        return;
    }
    // Tells the link target of the event under this clip's link number, with the mouse state in
    // the last field, where on_linked_value reads it.
    if (const qvl_ptr<qvl_widget> place = get_link_target())
        place->on_linked_value({static_cast<float>(get_link_id()), 0, static_cast<float>(event.state)});
    pass_to_medium(event);
}

void qvl_preloadclip::copy_into(qvl_preloadclip& target) const
{
    target.copy_settings_from(*this);
    // With Shift held the target keeps its own layer settings and its placement choices; only the
    // clip's settings are copied.
    if (wxGetKeyState(WXK_SHIFT))
        return;
    target.own_layer_->copy_settings_from(*own_layer_);
    target.track_choice_->set_selection(track_choice_->get_selection());
    target.layer_choice_->set_selection(layer_choice_->get_selection());
}

// ---- Medium ----

void qvl_preloadclip::load_media(const wxString& name, bool ask)
{
    // Without a question, a clip that holds a medium is reset before the new one goes in. With
    // one, the answer alone decides, and No keeps the settings for the new medium.
    bool fresh = get_media() != nullptr;
    if (ask) {
        qvl_messagebox box(nullptr, _("Reset clip?"), _("Reset clip?"), wxYES_NO);
        fresh = box.ShowModal() == wxID_YES;
    }
    if (fresh)
        reset();
    // Without a media manager this sets no medium, which empties the clip.
    set_media(the_media_manager ? the_media_manager->open_media(name, false, false) : nullptr);
}

// A new medium gives the preload's layer its pixel rectangle.
void qvl_preloadclip::set_media(qvl_cached_media* media)
{
    // Has to be taken before the base class stores the new medium, after which the two would be
    // equal.
    const bool changed = media != get_media();
    qvl_clip::set_media(media);
    if (changed) {
        own_layer_->reset_media_controls();
        drop_preview();
    }
    // Set even when the medium is the same, so the small picture is rendered again in either case.
    preview_pending_ = true;
    if (!media)
        return;
    name_field_->set_text(media->get_display_name());
    if (media->get_kind() == media_kind_live)
        set_mode_by_name("loop");
}

void qvl_preloadclip::update_label()
{
    set_label(_("Preload Clip: Click to Open Settings"));
}

void qvl_preloadclip::reset()
{
    // Selection 0 puts the clip back to "Active Track" and "First Free".
    init();
    own_layer_->reset();
    track_choice_->set_selection(0);
    layer_choice_->set_selection(0);
}

bool qvl_preloadclip::list_needed_chunks(std::vector<int64_t>& starts, int)
{
    // Passes 1 on whatever the caller asked for, which is why the second parameter has no name.
    return qvl_clip::list_needed_chunks(starts, 1);
}

// ---- Name and description ----

bool qvl_preloadclip::get_title(wxString& title) const
{
    // The operator's comment comes first, then the file's name with its extension but without
    // folders. With neither, the result is false and title is left untouched.
    if (!comment_.empty()) {
        title = comment_;
        return true;
    }
    if (!get_media())
        return false;
    title = wxFileName(get_media()->file_name).GetFullName();
    return true;
}

void qvl_preloadclip::save_description(TiXmlElement& element)
{
    // The choices are stored as list positions, so changing the order of the list entries would
    // change what existing preload files mean.
    element.SetAttribute("track_placement_index", track_choice_->get_selection());
    element.SetAttribute("layer_placement_index", layer_choice_->get_selection());
    // Texts are UTF-8 whatever the locale.
    if (!comment_.empty())
        element.SetAttribute("comment", comment_.utf8_string());
    own_layer_->save_xml(element);
}

// Settings whose child element or attribute is missing keep their present value, and a null
// element changes nothing.
void qvl_preloadclip::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    if (const TiXmlElement* clip = element->FirstChildElement("Clip"))
        qvl_clip::load_xml(clip, load_offset);
    if (const TiXmlElement* layer = element->FirstChildElement("Layer"))
        own_layer_->load_xml(layer, load_offset);
    // Shared by both queries, and used only after a successful one, so the first value cannot slip
    // into the second choice.
    int index = 0;
    if (element->QueryIntAttribute("track_placement_index", &index) == TIXML_SUCCESS)
        track_choice_->set_selection(index);
    if (element->QueryIntAttribute("layer_placement_index", &index) == TIXML_SUCCESS)
        layer_choice_->set_selection(index);
    // Read after the clip, because set_media writes the medium's display name into the name field,
    // and a stored comment has to replace it there.
    const char* comment = element->Attribute("comment");
    comment_ = qvl_text_of_bytes(comment);
    if (!comment_.empty())
        name_field_->set_text(comment_);
}

// ---- Preview ----

void qvl_preloadclip::update_preview()
{
    if (!get_media())
        return;
    qvl_clip::update_preview();
    // No texture or the black one means that no picture has arrived yet, so the preview stays
    // pending and draw_small tries again at its next draw.
    const GLuint output = output_texture();
    preview_pending_ = output == 0 || output == black_texture;
    // Once the picture is there, the small view needs nothing more from the medium, so the clip
    // leaves its consumers.
    if (!preview_pending_)
        get_media()->release_consumer(this);
}

void qvl_preloadclip::open_preview()
{
    rewind();
    previewing_ = true;
}

void qvl_preloadclip::close_preview()
{
    previewing_ = false;
    // The opened view may have left another picture in the output, so the small view has to render
    // its own again.
    preview_pending_ = true;
    qvl_cached_media* media = get_media();
    if (!media)
        return;
    media->release_consumer(this);
    // The question comes only for a oneshot clip that stands still and has at most 124 frames; any
    // other clip closes without one.
    if (get_mode_name() != "oneshot" || media->frame_count > short_medium_frames || get_speed() != 0)
        return;
    const int answer = wxMessageBox(_("This clip is stopped (oneshot mode?). It will not play. Do you want to reset "
                                      "the speed?"),
                                    _("Reset Speed"), wxYES_NO);
    // The speed control runs from 0 to 1 for speeds from -5 to 5: a speed of 5 gives (5 + 5) / 10
    // = 1, and -5 gives 0.
    if (answer == wxYES)
        get_control(link_speed)->set_value(static_cast<float>((get_speed_at_stop() + 5) / 10));
}

// ---- Drawing ----

void qvl_preloadclip::draw_small()
{
    // The small view shows a still picture from the key-in point, so a position that has moved
    // away from it, or a changed key-in, leads to a rewind.
    if (get_media() && get_position() != get_control(link_keyin)->get_value())
        rewind();
    if (preview_pending_) {
        // The guard ends with this block, so the rendering of the preview is over before the
        // grid's own drawing below.
        const qvl_fbo_guard bound_framebuffer(false);
        update_preview();
    }
    glPushMatrix();
    qvl_clip::draw();
    glTranslatef(0, 0, qvl_depth_step);
    draw_preview_texture();
    glTranslatef(0, 0, qvl_depth_step);
    draw_small_controls();
    glPopMatrix();
}

// Sizes follow from the width. At a width of 5.25, d is 1 and h is 0.66, so the lower row starts
// 0.02 above the bottom edge and the upper row at 0.70.
void qvl_preloadclip::draw_small_controls()
{
    const qvl_floatrect& box = get_box();
    const float w = get_width();
    const float d = w / small_button_share;
    const float h = small_button_height * d;
    const float lower_y = box.y1 + small_margin;
    const float upper_y = lower_y + h + small_margin;
    float depth = 0;
    // One margin is taken off first because three buttons need four gaps: at a width of 5.25 a
    // step is 1.743 and a button 1.723, and the last one ends 0.02 before the right edge.
    const float step = (w - small_margin) / firing_captions;
    float x = box.x1 + small_margin;
    for (qvl_button* button : {static_cast<qvl_button*>(add_.get()), static_cast<qvl_button*>(once_.get()),
                               static_cast<qvl_button*>(trigger_.get())}) {
        button->set_bbox(0, 0, step - small_margin, h);
        draw_framed_at(*button, x, lower_y, depth);
        x += step;
    }
    // Counted back from the right edge, so the delete button too ends one margin before it; the
    // title then gets what is left of the row.
    const float icons_x = box.x2 - icon_buttons * (d + small_margin);
    x = icons_x;
    for (qvl_button* button :
         {static_cast<qvl_button*>(flipflop_.get()), static_cast<qvl_button*>(clear_button_.get())}) {
        button->set_bbox(0, 0, d, h);
        draw_framed_at(*button, x, upper_y, depth);
        x += d + small_margin;
    }
    if (get_media()) {
        depth += qvl_depth_step;
        glPushMatrix();
        glTranslatef(0, 0, depth);
        const float middle = (box.y1 + box.y2) / 2;
        fill_rect(highlight_strong, box.x1, middle, box.x2, box.y2);
        fill_rect(highlight_faint, box.x1, middle + d, box.x2, box.y2);
        glPopMatrix();
    }
    // Two margins come off, one before the title and one between it and Flipflop.
    title_field_->set_bbox(0, 0, icons_x - box.x1 - 2 * small_margin, h);
    name_field_->set_bbox(box.x1, box.y1, box.x2, d);
    gl_set_color(colour_control);
    draw_shifted(*title_field_, box.x1 + small_margin, upper_y, depth);
    gl_set_color(colour_control);
    // The field is one small button width high when the box starts at 0, and this shift puts it
    // against the clip's top edge.
    draw_shifted(*name_field_, 0, get_height() - d, depth);
}

void qvl_preloadclip::draw_opened()
{
    float depth = 0;
    if (get_media()) {
        {
            // As in draw_small, the guard covers the rendering alone and ends before the picture
            // is drawn.
            const qvl_fbo_guard bound_framebuffer(false);
            update_and_render();
        }
        draw_preview();
    }
    gl_set_color(colour_control);
    depth += qvl_depth_step;
    glPushMatrix();
    // Measured from twice the clip's width, since the settings panel lies right of the clip: the
    // button's right edge stops 0.25 before that line.
    glTranslatef(2 * get_width() - close_button_->get_width() - close_button_margin,
                 close_button_->get_height() + get_height(), depth);
    close_button_->draw_framed();
    glPopMatrix();
    draw_panel();
    glPushMatrix();
    // From here to the matching glPopMatrix all lengths are in the reduced scale: a row of 1.1
    // moves down by 0.33 of the clip's units.
    glScalef(opened_text_scale, opened_text_scale, 1);
    name_field_->set_bbox(0, 0, name_field_width, opened_row_height);
    const float row = name_field_drop * opened_row_height;
    glTranslatef(0, -row, 0);
    gl_set_color(colour_control);
    draw_shifted(*name_field_, 0, 0, depth);
    glTranslatef(0, -row, 0);
    const float info_height = draw_media_info();
    // The row added back is the one moved down for the first information line. With an info_height
    // of 1.1, the choices' upper edge ends up 0.1 below that line, and a greater height pushes
    // them further down.
    glTranslatef(0, row - info_height - (choices_gap + track_choice_->get_height()), 0);
    gl_set_color(colour_control);
    draw_shifted(*track_choice_, 0, 0, depth);
    gl_set_color(colour_control);
    draw_shifted(*layer_choice_, track_choice_->get_width() + choices_gap, 0, depth);
    glPopMatrix();
    // The open settings panel takes the space right of the clip, so the layer's controls are drawn
    // only while it is closed.
    if (get_media() && !panel_open()) {
        glPushMatrix();
        glTranslatef(get_width() + get_control(link_panel_choice)->get_width() + layer_gap, get_height(), depth);
        draw_own_layer();
        glPopMatrix();
    }
}

void qvl_preloadclip::draw_own_layer()
{
    own_layer_->draw();
}
