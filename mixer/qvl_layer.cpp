/*
 * Runs one mixer layer: it holds a clip, places it by slider values and draws its control panel.
 * The sliders and lists are themselves the state; mouse drags, handles, OSC, reset, undo and
 * loading write to them, and set_texture_matrix() reads them when bind_clip_texture() prepares the
 * clip's texture. Handle positions are derived, so code here that sets scale or translation calls
 * update_handles() afterwards, which also passes the settings on to a linked preload clip. Changes
 * of clip or blend mode are reported to the track manager. Without a clip the layer ignores
 * control messages, draws nothing and saves nothing.
 */
#include "mixer/qvl_layer.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_glstate.h"
#include "core/qvl_palette.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_mixer_clip_host.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_osclink.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_pivot.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <cmath>
#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <wx/regex.h>

#include <algorithm>
#include <cmath>

namespace {

// One sender shared by the layers, empty until set_feedback_sender() fills it. As a function
// static it exists on first use, whatever the order of static initialisation.
qvl_layer::feedback_sender& motorfader_sender()
{
    static qvl_layer::feedback_sender sender;
    return sender;
}

// Preload places beyond this are no places.
const float largest_place = 1e9f;
// The kind of load (qvl_pending_loads) that asks one layer, by its id, for
// another clip.
const char* const layer_load_kind = "layer ";

// The preload place (from 1) an argument names, a float by its whole part;
// 0 for any other argument.
int preload_place_of(const qvl_oscargument& argument)
{
    // An integer comes back as it is, also 0 or below, so the caller checks the range. A float of
    // 3.7 gives 3; NaN and sizes from 1e9 up fail the comparison and give 0, which keeps the cast
    // within what an int can hold.
    if (const int32_t* whole = std::get_if<int32_t>(&argument))
        return *whole;
    const float* number = std::get_if<float>(&argument);
    return number && std::fabs(*number) < largest_place ? static_cast<int>(*number) : 0;
}

// The floor for scale and stretch: set_texture_matrix() divides by both, so a slider at 0 must not
// arrive there as 0.
const float smallest_factor = 1e-7f;
// Fades below 101 milliseconds are skipped, both when a layer fades in and when it is deleted.
const int shortest_fade = 101;
const float handle_size = 0.125f;
// The panel's rows of controls are drawn at quarter scale, 1.25 of their
// units apart; parts side by side in a row keep gaps of their units.
const float part_scale = 0.25f;
// Works out at 0.3125 of the preview box's units, the step between rows drawn at part_scale.
const float row_height = 1.25f * part_scale;
const float list_gap = 0.5f;
// The Reset button's width: room for its caption in the smallest main window
// the layout is made for (1024 pixels).
const float reset_width = 3.25f;
const float field_gap = 0.25f;
const float manager_controls_gap = 0.2f;
// Room left above the box and below the lowest slider row.
const float panel_margin = 0.5f;
const int handle_pixels = 12;
// A preload clip's own layer spans this share of the editor's width.
const float preload_panel_share = 0.65f;

int layer_fade_time()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::layer_fade_in);
}

float pow2_float(float size)
{
    // Sizes below 1 are raised to 1 first: casting a negative float to an unsigned integer is
    // undefined, and callers divide by the result.
    return next_pow2_float(static_cast<uint32_t>(std::max(size, 1.0f)));
}

// The labels and link ids of the slider rows, in row order.
struct slider_row_layout {
    const char* label;
    int link;
    double range_min;
    double range_max;
};
// The constructor indexes this by position and the rest of the code uses slider_row, so the order
// has to follow that enum. The ranges go to set_range(); the placing code reads the slider values
// as fractions instead: rotation 0.5 gives 360 * 0.5 - 180 = 0 degrees, scale 0.2 gives 5 * 0.2 =
// 1.
const std::array<slider_row_layout, qvl_layer::slider_rows> slider_rows_layout{{
    {"Opacity", qvl_layer::link_opacity, 0, 1},
    {"TranslationX", qvl_layer::link_translation_x, -1, 1},
    {"TranslationY", qvl_layer::link_translation_y, -1, 1},
    {"Scale", qvl_layer::link_scale, 0, 500},
    {"ScaleXY", qvl_layer::link_scale_ratio, 0, 1},
    {"Rotation", qvl_layer::link_rotation, 0, 360},
}};

// The element names of the sliders in a Layer element, in saving order.
const std::pair<const char*, qvl_layer::slider_row> saved_sliders[] = {
    {"slider_opacity", qvl_layer::row_opacity},         {"slider_scale", qvl_layer::row_scale},
    {"slider_scaleratio", qvl_layer::row_scale_ratio},  {"slider_rotation", qvl_layer::row_rotation},
    {"slider_translationX", qvl_layer::row_translation_x}, {"slider_translationY", qvl_layer::row_translation_y},
};

// The labels of the pixel rectangle fields and their attributes in a Layer
// element.
const std::array<const char*, 4> rectangle_labels{"PX", "PY", "SX", "SY"};
// Same order as pixel_rectangle(): x, y, width, height. The names are written and read back, so
// after a renaming the values in older documents would count as missing and load as 0.
const std::array<const char*, 4> rectangle_attributes{"media_posx", "media_posy", "media_sizex", "media_sizey"};

int int_attribute(const TiXmlElement& element, const char* name, int missing)
{
    int value = missing;
    // An attribute that is there but holds no number also ends up as the fallback value.
    if (element.QueryIntAttribute(name, &value) != TIXML_SUCCESS)
        value = missing;
    return value;
}

wxArrayString to_array(const std::vector<wxString>& texts)
{
    wxArrayString array;
    for (const wxString& text : texts)
        array.Add(text);
    return array;
}

// The lists every layer's drop-downs show, built with the first layer.
wxArrayString& blend_names_array()
{
    // Filled once: if the first call comes before there is a track manager, the list stays empty
    // for the rest of the run. The static also keeps the address handed to set_items() valid.
    static wxArrayString names = to_array(qvl_trackmanager::instance() ? qvl_trackmanager::instance()->blend_names()
                                                                       : std::vector<wxString>());
    return names;
}

wxArrayString& scale_names_array()
{
    static wxArrayString names = to_array(qvl_layer::scale_mode_names());
    return names;
}

wxArrayString& repeat_names_array()
{
    // The position in this list is what set_wrap_mode() compares with repeat_x, repeat_y and
    // repeat_xy, so the order counts.
    static wxArrayString names = to_array({_("No rep"), _("X  rep"), _("Y  rep"), _("XY rep")});
    return names;
}

std::vector<wxString> build_scale_mode_names()
{
    // The four built-in modes stay in front, since applied_scale_mode() takes a selection past
    // scale_pixelwise as a preset and uses it as an index into this list. Empty lines among the
    // presets are skipped by the tokenizer.
    std::vector<wxString> names{_("fill"), _("aspect"), _("1:1"), _("pixelwise")};
    qvl_use<qvl_settings> settings;
    const wxString presets = settings->get(qvl_ranges::layer_positions);
    wxStringTokenizer lines(presets, "\n", wxTOKEN_STRTOK);
    while (lines.HasMoreTokens())
        names.push_back(lines.GetNextToken());
    return names;
}

} // namespace

qvl_layer::qvl_layer()
    : reset_button_(new qvl_textbutton), chain_(new qvl_choice), delete_button_(new qvl_deletebutton),
      right_handle_(new qvl_pivot(true)), left_handle_(new qvl_pivot(true))
{
    qvl_mixer_clip_host::register_host();
    set_label(_("layer - to remove, drag to deletion area"));
    set_bbox(0, 0, 4, 3);
    const qvl_ptr<qvl_widget> self(this);
    reset_button_->set_text(_("Reset"));
    reset_button_->set_x2(reset_width);
    add_child("Reset", reset_button_);
    // A link brings the control's messages to on_linked_value(). The repeat and scale lists and
    // the rectangle fields get none; their values are read when they are needed.
    reset_button_->link_to(self, link_reset);
    add_child("Chain", chain_);
    chain_->link_to(self, link_chain);
    delete_button_->set_bbox(0, 0, 0.25f, 0.25f);
    add_child("Delete", delete_button_);
    delete_button_->link_to(self, link_delete);
    for (size_t row = 0; row < sliders_.size(); ++row) {
        const slider_row_layout& row_layout = slider_rows_layout[row];
        sliders_[row] = qvl_ptr<qvl_slider_ext>(new qvl_slider_ext);
        add_child(row_layout.label, sliders_[row]);
        sliders_[row]->link_to(self, row_layout.link);
        sliders_[row]->set_range(row_layout.range_min, row_layout.range_max);
        // At quarter scale 16 units are 4, the width of the preview box.
        sliders_[row]->set_x2(16);
        sliders_[row]->set_caption(row_layout.label);
    }
    blend_list_ = qvl_ptr<qvl_choice2>(new qvl_choice2);
    blend_list_->set_items(&blend_names_array());
    blend_list_->set_visible_rows(4);
    blend_list_->set_x2(9.5f);
    add_child("Mode", blend_list_);
    blend_list_->link_to(self, link_blend_mode);
    repeat_list_ = qvl_ptr<qvl_choice2>(new qvl_choice2);
    repeat_list_->set_x2(6);
    repeat_list_->set_items(&repeat_names_array());
    repeat_list_->set_visible_rows(4);
    add_child("RepeatMode", repeat_list_);
    scale_list_ = qvl_ptr<qvl_choice2>(new qvl_choice2);
    scale_list_->set_x2(5);
    scale_list_->set_items(&scale_names_array());
    scale_list_->set_visible_rows(static_cast<int>(scale_names_array().GetCount()));
    add_child("ScaleMode", scale_list_);
    for (size_t i = 0; i < rectangle_fields_.size(); ++i) {
        rectangle_fields_[i] = qvl_ptr<qvl_intcontrol>(new qvl_intcontrol(false, false));
        rectangle_fields_[i]->set_x2(5.25f);
        rectangle_fields_[i]->caption_label = rectangle_labels[i];
        add_child(rectangle_labels[i], rectangle_fields_[i]);
    }
    // The right handle's box lies to the left of its position and the left handle's to the right,
    // so both reach inwards from the points update_handles() gives them.
    right_handle_->set_bbox(-handle_size, -handle_size, 0, 0);
    right_handle_->link_to(self, link_right_handle);
    left_handle_->set_bbox(0, -handle_size, handle_size, 0);
    left_handle_->link_to(self, link_left_handle);
    if (const qvl_trackmanager* manager = qvl_trackmanager::instance()) {
        qvl_use<qvl_settings> settings;
        const std::vector<wxString>& names = manager->blend_names();
        const wxString wanted = settings->get_string("/windows/misc/", "layer_blitmode",
                                                     names.empty() ? wxString() : names.front());
        blend_list_->set_selection_by_text(wanted);
    }
    // Taken after the default is selected, so the first poll_blend_mode() does not report that
    // default as a change.
    blend_mode_ = blend_list_->get_selection();
    // Comes last, as it writes to the sliders, lists, fields and handles made above.
    reset();
}

qvl_layer::~qvl_layer()
{
    // At teardown the preload or its controls may have gone before the
    // layer: nothing flows back then.
    try {
        // Hands over the final settings while the clip and the controls are still there. An
        // exception leaving a destructor would end the program, so it stops here.
        sync_to_preload();
    } catch (...) {
    }
    // Takes back the use announced by set_clip() or load_from_osc().
    if (clip_)
        clip_->set_used_by_layer(qvl_ptr<qvl_layer>(this), false);
    if (track_)
        track_->set_transform_member(qvl_ptr<qvl_layer>(this), false);
    for (const qvl_ptr<qvl_widget>& control :
         {qvl_ptr<qvl_widget>(reset_button_), qvl_ptr<qvl_widget>(chain_), qvl_ptr<qvl_widget>(delete_button_),
          qvl_ptr<qvl_widget>(right_handle_), qvl_ptr<qvl_widget>(left_handle_), qvl_ptr<qvl_widget>(blend_list_),
          qvl_ptr<qvl_widget>(scale_list_), qvl_ptr<qvl_widget>(repeat_list_)})
        qvl_widgetregistry::give_back(control);
    for (const qvl_ptr<qvl_slider_ext>& slider : sliders_)
        qvl_widgetregistry::give_back(slider);
    for (const qvl_ptr<qvl_intcontrol>& field : rectangle_fields_)
        qvl_widgetregistry::give_back(field);
}

// ---- Controls and mouse ----

void qvl_layer::on_linked_value(const qvl_linkmessage& message)
{
    if (!clip_)
        return;
    const int state = static_cast<int>(message.state);
    const bool released = state == qvl_mouse::release;
    switch (static_cast<int>(message.link_id)) {
    case link_reset:
        if (released)
            reset();
        break;
    case link_right_handle:
    case link_left_handle:
        // Scaling follows the handle during the drag as well as on release, while Reset, Delete
        // and the blend list wait for the release.
        if (released || state == qvl_mouse::drag)
            scale_by_handle(message.link_id == link_right_handle ? *right_handle_ : *left_handle_);
        break;
    case link_blend_mode:
        if (released && qvl_trackmanager::instance())
            qvl_trackmanager::instance()->mark_track_changed(track_);
        break;
    case link_delete:
        if (released)
            delete_after_fade();
        break;
    case link_delete_due:
        leave_track();
        break;
    default:
        break;
    }
    // Chain has no case of its own: its message, like a slider's, reaches the default and then
    // this step, where membership in the track's transform set follows the toggle. Above 0.5
    // counts as on. The test comes after the switch because a case above may have taken the layer
    // off its track.
    if (track_)
        track_->set_transform_member(qvl_ptr<qvl_layer>(this), chain_->get_value() > 0.5f);
}

// A short fade time takes the layer out at once; a longer one lets the
// opacity fall to 0 first, and a condition on the clock takes it out then.
void qvl_layer::delete_after_fade()
{
    const int fade = layer_fade_time();
    if (fade < shortest_fade) {
        leave_track();
        return;
    }
    // With the clock at 5000 and a fade of 800 the opacity runs down to 0, and the condition
    // "millis > 5800" brings link_delete_due to on_linked_value(), which calls leave_track().
    sliders_[row_opacity]->get_animation().start(3, static_cast<double>(global_clock), opacity(), 0, fade, 0);
    add_condition(wxString::Format("millis > %lld", static_cast<long long>(global_clock + fade)),
                  qvl_ptr<qvl_widget>(this), link_delete_due, true);
}

// The layer's own track, which need not be the active one any more.
void qvl_layer::leave_track()
{
    if (track_)
        track_->detach_layer(qvl_ptr<qvl_layer>(this));
}

void qvl_layer::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    if (!clip_)
        return;
    switch (event.state) {
    case qvl_mouse::press:
        // Pointer and translation at the press. The drag is computed from these rather than step
        // by step, so rounding does not pile up.
        drag_start_[0] = static_cast<float>(event.x);
        drag_start_[1] = static_cast<float>(event.y);
        drag_start_[2] = effective(row_translation_x);
        drag_start_[3] = effective(row_translation_y);
        break;
    case qvl_mouse::release: {
        const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
        const qvl_ptr<qvl_widget> under = registry ? registry->hover() : qvl_ptr<qvl_widget>();
        // Letting go over a widget of this kind takes the layer off its track; the layer itself
        // under the pointer does not count.
        if (under && under.get() != this && under->get_type() == qvl_kind_linksunten)
            leave_track();
        break;
    }
    case qvl_mouse::double_click:
        reset();
        break;
    case qvl_mouse::drag: {
        const qvl_floatrect screen = get_screen_rect();
        // At least 1, so a box without size cannot cause a division by zero.
        const float width = std::max(screen.x2 - screen.x1, 1.0f);
        const float height = std::max(screen.y2 - screen.y1, 1.0f);
        // A drag by a share of the width changes the slider by half that share, since 2 * value -
        // 1 turns it into a shift. From 0.5, a quarter of the width to the right gives 0.5 - 0.125
        // = 0.375, and update_handles() puts the centre at 0.5 + 0.25 = 0.75 of the width. The
        // minus is needed because raising texture coordinates moves the picture the other way.
        set_effective(row_translation_x, drag_start_[2] - 0.5f * (event.x - drag_start_[0]) / width);
        set_effective(row_translation_y, drag_start_[3] - 0.5f * (event.y - drag_start_[1]) / height);
        update_handles(true, true);
        break;
    }
    default:
        break;
    }
}

float qvl_layer::scale_factor() const
{
    // Slider 0.2 is factor 1, slider 1 is factor 5.
    return std::max(5 * effective(row_scale), smallest_factor);
}

void qvl_layer::scale_by_handle(const qvl_pivot& handle)
{
    const float width = get_width();
    // Works back from the handle's distance to the picture's centre. In a box 4 wide with
    // translation 0.5 the centre is 2; a handle at 3 gives 0.2 * 1 / 2 = 0.1, which is factor 0.5.
    // The distance has no sign, so pulling a handle across the centre does not make the scale
    // negative, and update_handles() then moves the opposite handle to match.
    const float centre = width * (0.5f - (2 * effective(row_translation_x) - 1));
    set_effective(row_scale, 0.2f * std::fabs(static_cast<float>(handle.get_position().x) - centre) / (0.5f * width));
    update_handles(true, true);
}

void qvl_layer::update_handles(bool horizontal, bool vertical)
{
    // Half the picture's size as a share of the box. With a box 4 wide, factor 1 and translation
    // 0.5, e is 0.5 and the handles stand at 0 and 4.
    const float e = 5 * effective(row_scale) < smallest_factor ? 5e-8f : 0.5f * scale_factor();
    const float width = get_width();
    const float centre = 0.5f - (2 * effective(row_translation_x) - 1);
    if (horizontal) {
        left_handle_->set_position((centre - e) * width, left_handle_->get_position().y);
        right_handle_->set_position((centre + e) * width, right_handle_->get_position().y);
    }
    if (vertical) {
        float y = get_height() * (0.5f - (2 * effective(row_translation_y) - 1) + e);
        // The height is held half a unit inside the box: with a box 3 high and factor 1 the upper
        // edge is at 3, and the handles go to 2.5. Horizontally they may leave the box, where
        // draw_handles() cuts them off.
        if (y > box_.y2 - 0.5f)
            y = box_.y2 - 0.5f;
        else if (y < box_.y1 + 0.5f)
            y = box_.y1 + 0.5f;
        left_handle_->set_position(left_handle_->get_position().x, y);
        right_handle_->set_position(right_handle_->get_position().x, y);
    }
    // Part of the handle update, so callers that change the placing need not pass it on to the
    // preload themselves.
    sync_to_preload();
}

// ---- OSC ----

bool qvl_layer::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    if (message.arguments.empty()) {
        qvl_widget::set_value(0.0f);
        return true;
    }
    // With a message_id the command word is the second argument, without one the first; for "load"
    // the file or place follows it.
    const size_t index = message_id.empty() ? 0 : 1;
    const std::string* word = index < message.arguments.size() ? std::get_if<std::string>(&message.arguments[index])
                                                               : nullptr;
    if (!word)
        return qvl_widget::on_osc(message, message_id);
    if (wxString::FromUTF8(*word).CmpNoCase("preview") == 0) {
        const qvl_cached_media* media = clip_ ? clip_->get_media() : nullptr;
        // The share of the texture that the picture fills: 640 pixels in a power of two of 1024
        // give 0.625. Without media the whole texture is reported.
        const double u = media ? media->picture_width() / pow2_float(static_cast<float>(media->picture_width())) : 1;
        const double v = media ? media->picture_height() / pow2_float(static_cast<float>(media->picture_height())) : 1;
        send_preview(message, message_id, u, v);
        return true;
    }
    // Unlike "preview", "load" has to match in its exact case; another word is returned as not
    // handled.
    if (*word != "load")
        return false;
    // Whether the sender may open the file is known only now.
    const std::string* name = index + 1 < message.arguments.size()
                                  ? std::get_if<std::string>(&message.arguments[index + 1])
                                  : nullptr;
    // A refused path still counts as handled, so the result is true although nothing is loaded.
    if (name && !qvl_osclink::admits_path(qvl_text_of_bytes(*name)))
        return true;
    // The callback may run after this call has returned, so it keeps its own copy of the message
    // and checks that the layer is still there. The layer's id in the key ties the request to this
    // layer.
    qvl_pending_loads::request(layer_load_kind + std::to_string(get_id()),
                               [layer = qvl_ptr<qvl_layer>(this), message, index] {
                                   if (layer)
                                       layer->load_from_osc(message, index + 1);
                               });
    return true;
}

// A file that the sender may not have opened, or that does not open (a
// pipe, a picture larger than a picture may be, ...), leaves the layer as it
// is (the refusal is reported). Otherwise the old clip goes first, so an
// argument that names nothing ("null", a place that is not there) leaves the
// layer empty.
void qvl_layer::load_from_osc(const qvl_oscmessage& message, size_t index)
{
    const std::string* name = index < message.arguments.size() ? std::get_if<std::string>(&message.arguments[index])
                                                               : nullptr;
    qvl_editor* editor = qvl_editor::instance();
    qvl_cached_media* media = nullptr;
    if (name && editor) {
        const wxString file = qvl_text_of_bytes(*name);
        // Opened ahead of the release further down; the early return only leaves the layer
        // untouched because of this order.
        media = the_media_manager ? the_media_manager->open_media(file, false, false) : nullptr;
        if (!media && !file.IsSameAs("null", false))
            return;
    }
    const qvl_ptr<qvl_layer> self(this);
    if (qvl_trackmanager* manager = qvl_trackmanager::instance())
        manager->mark_track_changed(track_);
    if (clip_)
        clip_->set_used_by_layer(self, false);
    clip_ = qvl_ptr<qvl_clip>();
    {
        qvl_use<qvl_settings> settings;
        // The repeat mode starts again from the settings, while the sliders, the scale mode and
        // the blend mode keep their values.
        select_repeat_mode(settings->get(qvl_ranges::repeat_mode));
    }
    if (!editor || index >= message.arguments.size())
        return;
    if (name) {
        if (media)
            clip_ = editor->create_clip_for_media(media);
    } else {
        // Places count from 1 in messages and from 0 in preload_clip(). The 0 that
        // preload_place_of() gives for other arguments fails the test, and the layer stays empty.
        const int place = preload_place_of(message.arguments[index]);
        if (place >= 1 && place <= editor->preload_bank().place_count())
            clip_ = editor->create_clip_copy(editor->preload_clip(place - 1));
    }
    if (clip_)
        clip_->set_used_by_layer(self, true);
}

// ---- Track and clip ----

void qvl_layer::set_track(const qvl_ptr<qvl_track>& track)
{
    track_ = track;
    for (const qvl_ptr<qvl_slider_ext>& slider : sliders_) {
        // The callback holds the track given here, not track_, so a change of track has to come
        // through set_track(), or the sliders would go on moving the old track's set. With a null
        // track it does nothing.
        slider->set_transform_follower([track](qvl_layerslider& moved) {
            if (track)
                track->sync_transform_set(moved, qvl_ptr<qvl_layer>(dynamic_cast<qvl_layer*>(moved.get_layer().get())));
        });
    }
}

void qvl_layer::set_clip(const qvl_ptr<qvl_clip>& clip)
{
    const qvl_ptr<qvl_layer> self(this);
    // The new clip first: a clip set again never finds itself without layers.
    if (clip)
        clip->set_used_by_layer(self, true);
    // Setting the same clip again must not release it, hence the comparison.
    if (clip_ && clip_ != clip)
        clip_->set_used_by_layer(self, false);
    clip_ = clip;
    // A preload clip turns the layer into a preload panel: panel_scale() then follows the editor's
    // width, and the delete button and the layer manager's controls are not drawn.
    preload_panel_ = clip && clip->get_type() == qvl_kind_preloadclip;
    if (preload_panel_)
        size_rows_for_preload_panel();
    if (qvl_trackmanager* manager = qvl_trackmanager::instance())
        manager->mark_track_changed(track_);
}

// The rows above the box span the preload clip's panel.
void qvl_layer::size_rows_for_preload_panel()
{
    // In a box 4 wide a field gets 4 units, so the four of them at quarter scale take 4 units plus
    // their gaps. The two lists below get 8, which makes 2 units apiece when drawn.
    for (const qvl_ptr<qvl_intcontrol>& field : rectangle_fields_)
        field->set_x2(get_width());
    repeat_list_->set_x2(2 * get_width());
    scale_list_->set_x2(2 * get_width());
}

void qvl_layer::set_preloadclip(const qvl_ptr<qvl_preloadclip>& owner)
{
    preloadclip_ = owner;
    send_motorfader_feedback();
}

void qvl_layer::sync_to_preload()
{
    if (!preloadclip_)
        return;
    qvl_use<qvl_settings> settings;
    if (settings->get_bool("/windows/misc/", "layer_affect_preload", true)) {
        const qvl_ptr<qvl_layer>& own = preloadclip_->own_layer();
        // Read before the copy, which overwrites it, and put back afterwards when the preload is
        // to keep its own opacity.
        const float own_opacity = own->opacity();
        // copy_settings_from() ends in update_handles() and so in sync_to_preload() of the
        // preload's own layer. That layer must not have a preload clip that leads back to itself,
        // or the calls would go round without end.
        own->copy_settings_from(*this);
        if (settings->get_bool("/windows/misc/", "layer_affect_preload_no_opacity", true))
            own->set_effective(row_opacity, own_opacity);
    }
    if (settings->get_bool("/windows/misc/", "clip_affect_preload", true) && clip_)
        preloadclip_->copy_settings_from(*clip_);
}

void qvl_layer::update_clip()
{
    if (clip_)
        clip_->update_and_render();
}

void qvl_layer::give_back_clip_passes()
{
    if (clip_)
        clip_->give_back_passes();
}

void qvl_layer::send_motorfader_feedback()
{
    // Stands ahead of the checks, so the clip is maximised even with feedback switched off.
    if (clip_)
        clip_->maximize();
    qvl_use<qvl_settings> settings;
    const feedback_sender& sender = motorfader_sender();
    if (!settings->get_bool("/io/midi/", "send_to_motorfader", false) || !sender)
        return;
    for (const qvl_ptr<qvl_slider_ext>& slider : sliders_)
        sender(slider, static_cast<float>(slider->raw_value()));
}

void qvl_layer::set_feedback_sender(feedback_sender sender)
{
    // Replaces the sender for the layers in common; an empty function turns the feedback off.
    motorfader_sender() = std::move(sender);
}

wxString qvl_layer::motorfader_address(const wxString& address)
{
    // "/layer/3/opacity" becomes "/layer/active/opacity"; a number of two digits, as in
    // "/layer/12/opacity", does not match and stays.
    static wxRegEx single_digit("/[0-9]/");
    wxString result = address;
    single_digit.ReplaceAll(&result, "/active/");
    return result;
}

void qvl_layer::touch_clip()
{
    if (clip_ && qvl_editor::instance())
        qvl_editor::instance()->touch_clip(clip_);
}

// ---- Placing ----

float qvl_layer::effective(slider_row row) const
{
    return sliders_[row]->get_value();
}

void qvl_layer::set_effective(slider_row row, float value)
{
    sliders_[row]->set_value(value);
}

int qvl_layer::blend_mode() const
{
    return blend_list_->get_selection();
}

void qvl_layer::select_blend_mode(int mode)
{
    blend_list_->set_selection(mode);
    // Read back from the list instead of taken from mode, so poll_blend_mode() later compares the
    // list with its own value and does not report this change a second time.
    blend_mode_ = blend_list_->get_selection();
    if (qvl_trackmanager* manager = qvl_trackmanager::instance())
        manager->mark_track_changed(track_);
}

// The plain selection, which may be a preset; applied_scale_mode() turns that into a mode for
// drawing.
int qvl_layer::get_scale_mode() const
{
    return scale_list_->get_selection();
}

void qvl_layer::select_scale_mode(int mode)
{
    scale_list_->set_selection(mode);
}

int qvl_layer::get_repeat_mode() const
{
    return repeat_list_->get_selection();
}

void qvl_layer::select_repeat_mode(int mode)
{
    repeat_list_->set_selection(mode);
}

void qvl_layer::fade_in(int milliseconds)
{
    // no_position stands for the fade time from the settings.
    const int fade = milliseconds == no_position ? layer_fade_time() : milliseconds;
    if (fade < shortest_fade)
        return;
    // The current opacity is where the fade ends, so it must be read before the slider is set to
    // 0.
    const float target = opacity();
    sliders_[row_opacity]->set_value(0);
    sliders_[row_opacity]->get_animation().start(3, static_cast<double>(global_clock), 0, target, fade, target);
}

void qvl_layer::poll_blend_mode()
{
    // Catches a selection made in the list itself or loaded from a document, which does not pass
    // through select_blend_mode(). blend_mode_ is the last value noted.
    if (blend_list_->get_selection() == blend_mode_)
        return;
    blend_mode_ = blend_list_->get_selection();
    if (qvl_trackmanager* manager = qvl_trackmanager::instance())
        manager->mark_track_changed(track_);
}

void qvl_layer::draw()
{
    if (!clip_)
        return;
    poll_blend_mode();
    glPushMatrix();
    const float scale = panel_scale();
    glScalef(scale, scale, 1);
    // The preview box's lower left corner, below the two rows above it.
    glTranslatef(0, -2 * row_height - box_.y2, 0);
    // Handed by reference through the parts, which add a step as they go, so later parts lie in
    // front of earlier ones.
    float depth = 0;
    draw_mode_rows(depth);
    draw_preview_box(depth);
    draw_control_rows(depth);
    glPopMatrix();
}

// The panel fills the layer manager's height (one unit without a manager)
// as far as it stays clear of the manager's previews.
float qvl_layer::panel_scale() const
{
    // For a box 3 high this is 3 + 8 * 0.3125 + 0.5 = 6 units. The box with two rows above and
    // seven below takes 5.8125 of them.
    const float units_high = get_height() + 8 * row_height + panel_margin;
    if (preload_panel_) {
        const qvl_editor* editor = qvl_editor::instance();
        return preload_panel_share * (editor ? editor->get_width() : 1) / units_high;
    }
    const qvl_layermanager* manager = qvl_layermanager::instance();
    if (!manager)
        return 1 / units_high;
    const qvl_layermanager::panel_room room = manager->active_panel_room();
    // The tightest of four limits wins: the full height, the width of the body, and the width and
    // height of the rows above the box. Room below zero then gives 0 instead of a mirrored panel.
    const float scale = std::min({room.height / units_high, room.body_width / body_width(),
                                  room.top_width / top_rows_width(*manager), room.top_height / (2 * row_height)});
    return std::max(scale, 0.0f);
}

// The box and the rows below it.
float qvl_layer::body_width() const
{
    // With the constructor's widths the box and the sliders come to 4, and the blend list ends at
    // 0.9375 + 0.25 * 9.5 = 3.3125, so the result is 4.
    return std::max({box_.x2, part_scale * sliders_.front()->get_width(),
                     blend_list_x() + part_scale * blend_list_->get_width()});
}

// The repeat and scale lists with the manager's controls, and the pixel
// rectangle fields, whether shown or not.
float qvl_layer::top_rows_width(const qvl_layermanager& manager) const
{
    // Four fields of 5.25 take 4 * 0.25 * 5.5 = 5.5 units. Counting them while hidden keeps the
    // panel's scale steady when "pixelwise" is chosen.
    float fields = 0;
    for (const qvl_ptr<qvl_intcontrol>& field : rectangle_fields_)
        fields += part_scale * (field->get_width() + field_gap);
    return std::max(manager_controls_x() + part_scale * manager.create_patch_row_width(), fields);
}

float qvl_layer::blend_list_x() const
{
    return part_scale * (reset_button_->get_width() + list_gap);
}

float qvl_layer::scale_list_x() const
{
    return part_scale * (repeat_list_->get_width() + list_gap);
}

float qvl_layer::manager_controls_x() const
{
    // With the constructor's widths: 0.25 * (6 + 0.5) + 0.25 * (5 + 0.2) = 2.925.
    return scale_list_x() + part_scale * (scale_list_->get_width() + manager_controls_gap);
}

// Draws one control at its own place and scale. The depth step stays with the caller while the
// matrix is restored, so a part is in front of the one before it but does not shift the next.
void qvl_layer::draw_part(qvl_widget& part, float x, float y, float scale, const qvl_color& colour, float& depth)
{
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(x, y, depth);
    glScalef(scale, scale, 1);
    gl_set_color(colour);
    part.draw();
    glPopMatrix();
}

// Above the box: the repeat and scale lists, then the pixel rectangle while
// "pixelwise" is selected.
void qvl_layer::draw_mode_rows(float& depth)
{
    // The upper of the two rows; the lower one, directly on the box, is for the rectangle fields.
    const float upper = box_.y2 + row_height;
    draw_part(*repeat_list_, 0, upper, part_scale, colour_control, depth);
    draw_part(*scale_list_, scale_list_x(), upper, part_scale, colour_control, depth);
    qvl_layermanager* manager = preload_panel_ ? nullptr : qvl_layermanager::instance();
    if (manager) {
        depth += qvl_depth_step;
        glPushMatrix();
        glTranslatef(manager_controls_x(), upper, depth);
        glScalef(part_scale, part_scale, 1);
        manager->draw_create_patch();
        glPopMatrix();
    }
    // Compared by translated text, so the caption must stay the same as in
    // build_scale_mode_names(). A preset has another text and leaves the fields hidden, although
    // applied_scale_mode() fills them.
    if (scale_list_->get_selection_text() != _("pixelwise"))
        return;
    float x = 0;
    for (const qvl_ptr<qvl_intcontrol>& field : rectangle_fields_) {
        draw_part(*field, x, box_.y2, part_scale, colour_control, depth);
        x += part_scale * (field->get_width() + field_gap);
    }
}

// The clip as the layer places it, fitted to the render's shape, dimmed
// by the opacity; black where the clip has no picture yet.
void qvl_layer::draw_preview_box(float& depth)
{
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(0, 0, depth);
    // The pop undoes the texture, blend and colour settings changed below. The model matrix is not
    // among these attributes and has its own push.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glActiveTexture(GL_TEXTURE0);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    gl_set_color(colour_black);
    qvl_widget::draw();
    if (bind_clip_texture()) {
        int render_width = 1;
        int render_height = 1;
        current_render_size(render_width, render_height);
        // Texture coordinates run up to the share of a power-of-two texture that the render fills;
        // set_texture_matrix() builds on the same measure.
        const float u = render_width / pow2_float(static_cast<float>(render_width));
        const float v = render_height / pow2_float(static_cast<float>(render_height));
        const float aspect = static_cast<float>(render_width) / static_cast<float>(render_height);
        // Fits the render's shape into the box: 1920 x 1080 in a box of 4 x 3 gives w = min(4, 3 *
        // 1.78) = 4 and h = 2.25, centred with 0.375 free above and below.
        const float w = std::min(get_width(), get_height() * aspect);
        const float h = w / aspect;
        const float x = box_.x1 + (get_width() - w) / 2;
        const float y = box_.y1 + (get_height() - h) / 2;
        // Multiplied into the texture, 0 turns it black while the opacity still applies.
        const float g = clip_->output_texture() != black_texture ? 1 : 0;
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glColor4f(g, g, g, opacity());
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(x, y, qvl_depth_step);
        glTexCoord2f(u, 0);
        glVertex3f(x + w, y, qvl_depth_step);
        glTexCoord2f(u, v);
        glVertex3f(x + w, y + h, qvl_depth_step);
        glTexCoord2f(0, v);
        glVertex3f(x, y + h, qvl_depth_step);
        glEnd();
        reset_texture_units();
    }
    glPopAttrib();
    glPopMatrix();
    // Drawn at scale 1, as its box is already just 0.25 units wide and high.
    if (!preload_panel_)
        draw_part(*delete_button_, box_.x2 - delete_button_->get_width(),
                  box_.y2 - delete_button_->get_height(), 1, colour_control, depth);
    depth += qvl_depth_step;
    glPushMatrix();
    glTranslatef(0, 0, depth);
    gl_set_color(colour_control);
    draw_outline();
    draw_handles();
    glPopMatrix();
}

// The handles as squares of 12 pixels, cut off at the box's edges.
void qvl_layer::draw_handles()
{
    const qvl_floatrect window = window_rect_of(box_);
    glPushAttrib(GL_SCISSOR_BIT);
    glEnable(GL_SCISSOR_TEST);
    // glScissor() wants the lower left corner and refuses negative sizes, while the two window
    // corners may come in either order; hence the minimum and the absolute difference.
    glScissor(static_cast<GLint>(std::min(window.x1, window.x2)), static_cast<GLint>(std::min(window.y1, window.y2)),
              static_cast<GLsizei>(std::fabs(window.x2 - window.x1)),
              static_cast<GLsizei>(std::fabs(window.y2 - window.y1)));
    left_handle_->draw_square(handle_pixels);
    right_handle_->draw_square(handle_pixels);
    glPopAttrib();
}

// Below the box: Reset and the blend list, then the slider rows.
void qvl_layer::draw_control_rows(float& depth)
{
    float y = box_.y1 - row_height;
    draw_part(*reset_button_, 0, y, part_scale, colour_control, depth);
    draw_part(*blend_list_, blend_list_x(), y, part_scale, colour_control, depth);
    for (const qvl_ptr<qvl_slider_ext>& slider : sliders_) {
        y -= row_height;
        draw_part(*slider, 0, y, part_scale, colour_control, depth);
    }
}

// draw() leaves this toggle out, so the caller places it. The outline goes one depth step in front
// to stay visible on it.
void qvl_layer::draw_chain_toggle()
{
    chain_->draw();
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    chain_->draw_outline();
    glPopMatrix();
}

const std::vector<wxString>& qvl_layer::scale_mode_names()
{
    // Built once, so presets changed in the settings appear after a restart.
    static const std::vector<wxString> names = build_scale_mode_names();
    return names;
}

bool qvl_layer::read_position_preset(const wxString& entry, std::array<int, 4>& rectangle)
{
    // For "0,0,640,480 /left" the part before the first slash gives x, y, width and height; the
    // rest is ignored here.
    wxString numbers = entry.BeforeFirst('/');
    // ToLong() fails when characters follow the number, so the space before the slash would cost
    // the last value.
    numbers.Trim(true);
    std::vector<int> found;
    wxStringTokenizer parts(numbers, ",", wxTOKEN_RET_EMPTY_ALL);
    while (parts.HasMoreTokens()) {
        long number = 0;
        if (parts.GetNextToken().ToLong(&number, 10))
            found.push_back(static_cast<int>(number));
    }
    // Parts that are no numbers were dropped above. With a count other than four the preset is
    // refused and rectangle stays untouched.
    if (found.size() != rectangle.size())
        return false;
    std::copy(found.begin(), found.end(), rectangle.begin());
    return true;
}

// Turns the selection into a mode that set_texture_matrix() knows. A readable preset writes its
// numbers into the pixel rectangle fields and counts as pixelwise, so values typed there are
// overwritten at the next bind while it is selected. An unreadable one is shown 1:1.
int qvl_layer::applied_scale_mode()
{
    const int mode = get_scale_mode();
    if (mode <= scale_pixelwise)
        return mode;
    std::array<int, 4> preset{};
    if (!read_position_preset(scale_mode_names()[static_cast<size_t>(mode)], preset))
        return scale_one_to_one;
    set_pixel_rectangle(preset);
    return scale_pixelwise;
}

void qvl_layer::set_wrap_mode() const
{
    // Acts on the texture bound at the time, so the binding has to come first. Without repeat,
    // coordinates outside the texture show the border colour instead of its stretched edge pixels.
    const int repeat = get_repeat_mode();
    const GLint repeat_s = repeat == repeat_x || repeat == repeat_xy ? GL_REPEAT : GL_CLAMP_TO_BORDER;
    const GLint repeat_t = repeat == repeat_y || repeat == repeat_xy ? GL_REPEAT : GL_CLAMP_TO_BORDER;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat_s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat_t);
}

// The texture matrix maps the render's texture coordinates onto the clip's
// texture: the picture centred in the render, scaled, rotated about its
// centre and moved.
void qvl_layer::set_texture_matrix(int mode)
{
    // The caller has checked that clip and media exist, bound the clip's texture and made the
    // texture matrix current.
    const qvl_cached_media& media = *clip_->get_media();
    const float w = static_cast<float>(media.picture_width());
    const float h = static_cast<float>(media.picture_height());
    const float u = w / pow2_float(w);
    const float v = h / pow2_float(h);
    int render_width = 1;
    int render_height = 1;
    current_render_size(render_width, render_height);
    float rx = static_cast<float>(render_width);
    float ry = static_cast<float>(render_height);
    const float px = pow2_float(rx);
    const float py = pow2_float(ry);
    // The render's shape against the picture's: above 1 the render is the wider one. 1920 x 1080
    // with a picture of 800 x 600 gives 1.78 / 1.33 = 1.33.
    const float q = (rx / ry) / (w / h);
    if (qvl_clip::renders_reduced(*clip_)) {
        const float divisor = qvl_clip::reduction_divisor(rx);
        rx /= divisor;
        ry /= divisor;
    }
    GLint tw = 1;
    GLint th = 1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    // Both factors are divided by below, so neither may be 0. Scale 0.2 gives s = 1. Ratio 0.5
    // gives k = 1, and 0.75 gives k = 1.5: a picture 1.5 times as wide and 1 / 1.5 as high.
    const float s = std::max(5 * effective(row_scale), smallest_factor);
    const float k = effective(row_scale_ratio) < smallest_factor ? 2 * smallest_factor : 2 * effective(row_scale_ratio);
    // Half the picture's size, measured in the render's power-of-two width and height: the pivot
    // for scaling and rotating.
    const float a = 0.5f * u / (px / tw);
    const float b = 0.5f * v / (py / th);
    // OpenGL multiplies from the right, so a coordinate passes through these calls from the last
    // to the first: centre and move, pivot to 0, fit, rotate, scale, stretch, pivot back, and
    // finally the change to the clip's own texture size. Swapping lines changes the placing.
    glScalef(px / tw, py / th, 1);
    glTranslatef(a, b, 0);
    glScalef(1 / k, k, 1);
    glScalef(1 / s, 1 / s, 1);
    // This scaling and its inverse after the rotation make the units square; without them a render
    // whose power-of-two sides differ would shear the picture as it turns.
    glScalef(py / px, 1, 1);
    glRotatef(360 * effective(row_rotation) - 180, 0, 0, 1);
    glScalef(px / py, 1, 1);
    const std::array<int, 4> rectangle = pixel_rectangle();
    const float x0 = static_cast<float>(rectangle[0]);
    const float y0 = static_cast<float>(rectangle[1]);
    const float sx = static_cast<float>(rectangle[2]);
    const float sy = static_cast<float>(rectangle[3]);
    if (mode == scale_fill)
        glScalef(w / rx, h / ry, 1);
    else if (mode == scale_aspect) {
        // Chosen so that the whole picture shows. In the example above f = 600 / 1080 = 0.556; the
        // picture becomes 800 / 0.556 = 1440 pixels wide and 240 stay free on either side.
        const float f = q > 1 ? h / ry : w / rx;
        glScalef(f, f, 1);
    } else if (mode == scale_pixelwise)
        glScalef(w / sx, h / sy, 1);
    glTranslatef(-a, -b, 0);
    glTranslatef(2 * effective(row_translation_x) - 1, 2 * effective(row_translation_y) - 1, 0);
    // Brings the rectangle's centre onto the picture's. A picture 800 wide with x0 = 100 and sx =
    // 400 is scaled by 2 and shifted by -(100 - 200) = 100 pixels, so render pixel 100 meets
    // picture pixel 0 and pixel 500 meets 800.
    if (mode == scale_pixelwise)
        glTranslatef(-(x0 + (sx - w) / 2) / px, -(y0 + (sy - h) / 2) / py, 0);
    else
        glTranslatef(-((rx - w) / 2) / px, -((ry - h) / 2) / py, 0);
}

bool qvl_layer::bind_clip_texture()
{
    // set_texture_matrix() needs the media for the picture's size. False tells the caller that
    // nothing was bound.
    if (!clip_ || !clip_->get_media() || !glIsTexture(clip_->output_texture()))
        return false;
    glBindTexture(GL_TEXTURE_2D, clip_->output_texture());
    // The caller's matrix mode stays current.
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // Wrap mode and texture size belong to the bound texture, so the binding above comes first.
    // applied_scale_mode() is evaluated before the matrix is built and may fill the rectangle it
    // reads. The texture matrix stays loaded on return, ready for the caller's drawing.
    set_wrap_mode();
    set_texture_matrix(applied_scale_mode());
    glMatrixMode(static_cast<GLenum>(mode));
    return true;
}

void qvl_layer::reset()
{
    qvl_use<qvl_settings> settings;
    const float opacity_value =
        static_cast<float>(settings->get(qvl_ranges::layer_fade_in_value));
    // The neutral placing: 0.5 means no rotation, no shift and no stretch, and 0.2 is scale 1. The
    // values also become the sliders' defaults. The blend mode is left alone.
    const std::pair<slider_row, float> defaults[] = {
        {row_opacity, opacity_value}, {row_rotation, 0.5f},    {row_translation_y, 0.5f},
        {row_translation_x, 0.5f},    {row_scale_ratio, 0.5f}, {row_scale, 0.2f},
    };
    for (const auto& [row, value] : defaults) {
        set_effective(row, value);
        sliders_[row]->set_default_value(value);
    }
    reset_media_controls();
    select_scale_mode(settings->get(qvl_ranges::scale_mode));
    select_repeat_mode(settings->get(qvl_ranges::repeat_mode));
    chain_->set_value(0);
    // Follows the sliders, since the handle positions are computed from them; the finished placing
    // then goes into the history.
    update_handles(true, true);
    push_state(qvl_ptr<qvl_widget>(this));
}

// Takes over placing, modes and pixel rectangle, but not the clip, the chain toggle or the
// position in the stack.
void qvl_layer::copy_settings_from(const qvl_layer& other)
{
    for (slider_row row : {row_rotation, row_translation_y, row_translation_x, row_opacity, row_scale, row_scale_ratio})
        set_effective(row, other.effective(row));
    select_blend_mode(other.blend_mode());
    select_scale_mode(other.get_scale_mode());
    select_repeat_mode(other.get_repeat_mode());
    set_pixel_rectangle(other.pixel_rectangle());
    update_handles(true, true);
    push_state(qvl_ptr<qvl_widget>(this));
}

// ---- History ----

void qvl_layer::on_release()
{
    push_state(qvl_ptr<qvl_widget>(this));
}

void qvl_layer::undo()
{
    step_back();
}

void qvl_layer::redo()
{
    step_forward();
}

qvl_layerstate qvl_layer::get_state()
{
    // A history step holds translation and scale; opacity, rotation, stretch and the lists are not
    // part of it. The values are given by position, so they must follow the field order of
    // qvl_layerstate.
    return {effective(row_translation_x), effective(row_translation_y), effective(row_scale)};
}

void qvl_layer::set_state(qvl_layerstate state)
{
    set_effective(row_scale, state.scale);
    set_effective(row_translation_x, state.translation_x);
    set_effective(row_translation_y, state.translation_y);
    update_handles(true, true);
}

// The fields reach a little past the larger of the render and the picture.
void qvl_layer::reset_media_controls()
{
    const qvl_cached_media* media = clip_ ? clip_->get_media() : nullptr;
    const int w = media ? static_cast<int>(media->picture_width()) : 0;
    const int h = media ? static_cast<int>(media->picture_height()) : 0;
    int render_width = 1;
    int render_height = 1;
    current_render_size(render_width, render_height);
    // With a render of 1920 x 1080 and a picture of 800 x 600 the position runs from -1920 to 1920
    // and from -1080 to 1080, the size up to 7680 and 4320.
    const int e = std::max(render_width, w);
    const int g = std::max(render_height, h);
    const std::array<std::pair<int, int>, 4> ranges{{{-e, e}, {-g, g}, {0, 4 * e}, {0, 4 * g}}};
    for (size_t i = 0; i < rectangle_fields_.size(); ++i) {
        rectangle_fields_[i]->min_value = ranges[i].first;
        rectangle_fields_[i]->max_value = ranges[i].second;
        rectangle_fields_[i]->step = 1;
    }
    // The picture at its own size; without media this is 0 x 0, which load_placement() takes as no
    // rectangle saved.
    set_pixel_rectangle({0, 0, w, h});
}

std::array<int, 4> qvl_layer::pixel_rectangle() const
{
    std::array<int, 4> rectangle{};
    for (size_t i = 0; i < rectangle.size(); ++i)
        rectangle[i] = rectangle_fields_[i]->get_int_value();
    return rectangle;
}

void qvl_layer::set_pixel_rectangle(const std::array<int, 4>& rectangle)
{
    for (size_t i = 0; i < rectangle.size(); ++i)
        rectangle_fields_[i]->set_value(static_cast<int32_t>(rectangle[i]));
}

void qvl_layer::update_preview()
{
    bind_clip_texture();
    if (clip_)
        render_into_preview(clip_->output_texture(), qvl_preview_side, qvl_preview_side);
}

// The texts have to match the names the constructor gives to add_child() for the sliders. Other
// link ids give an empty string.
wxString qvl_layer::synced_control_label(int link_id)
{
    switch (link_id) {
    case link_opacity:
        return "Opacity";
    case link_translation_x:
        return "TranslationX";
    case link_translation_y:
        return "TranslationY";
    case link_scale:
        return "Scale";
    case link_scale_ratio:
        return "ScaleXY";
    case link_rotation:
        return "Rotation";
    default:
        return wxString();
    }
}

// ---- Documents ----

void qvl_layer::save_xml(TiXmlElement& parent)
{
    if (!clip_)
        return;
    // The clip goes into the document ahead of its layer, because load_xml() looks it up by clipid
    // among the widgets loaded so far.
    clip_->save_xml(parent);
    TiXmlElement element("Layer");
    save_placement(element);
    for (const auto& [name, row] : saved_sliders) {
        TiXmlElement holder(name);
        sliders_[row]->save_xml(holder);
        element.InsertEndChild(holder);
    }
    TiXmlElement mode("listbox_mode");
    blend_list_->save_xml(mode);
    element.InsertEndChild(mode);
    qvl_widget::save_xml(element);
    parent.InsertEndChild(element);
}

void qvl_layer::save_placement(TiXmlElement& element) const
{
    // Padded to six digits, 42 as "000042", and read back as a decimal number. clip_ must be set
    // here, which save_xml() has checked.
    element.SetAttribute("clipid", wxString::Format("%.6d", static_cast<int>(clip_->get_id())).utf8_string());
    element.SetAttribute("positioninstack", stack_position_);
    element.SetAttribute("transformsetmember", chain_->get_value() > 0.5f ? 1 : 0);
    element.SetAttribute("enumerate_scalemode", get_scale_mode());
    element.SetAttribute("enumerate_repeatmode", get_repeat_mode());
    const std::array<int, 4> rectangle = pixel_rectangle();
    for (size_t i = 0; i < rectangle.size(); ++i)
        element.SetAttribute(rectangle_attributes[i], rectangle[i]);
}

void qvl_layer::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    qvl_widget::load_xml(element->FirstChildElement("InnerWidget"), load_offset);
    // The clip saved with the layer; the one it had before lets it go.
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const qvl_ptr<qvl_widget> loaded =
        registry ? registry->find_loaded(int_attribute(*element, "clipid", 0), load_offset) : qvl_ptr<qvl_widget>();
    // If the id finds nothing, or a widget of another kind, the layer keeps the clip it had.
    if (loaded && loaded->get_type() == qvl_kind_clip)
        set_clip(qvl_ptr<qvl_clip>(dynamic_cast<qvl_clip*>(loaded.get())));
    // Has to follow set_clip(), as it may take the rectangle from the new clip's picture size.
    load_placement(*element);
    for (const auto& [name, row] : saved_sliders) {
        if (const TiXmlElement* holder = element->FirstChildElement(name))
            sliders_[row]->load_xml(holder->FirstChildElement(), load_offset);
    }
    if (const TiXmlElement* mode = element->FirstChildElement("listbox_mode"))
        blend_list_->load_xml(mode->FirstChildElement(), load_offset);
    // Reports a loaded blend mode that differs from the previous one. The handles come after it,
    // once the sliders hold their loaded values.
    poll_blend_mode();
    update_handles(true, true);
    push_state(qvl_ptr<qvl_widget>(this));
}

void qvl_layer::load_placement(const TiXmlElement& element)
{
    stack_position_ = int_attribute(element, "positioninstack", no_position);
    chain_->set_value(static_cast<float>(int_attribute(element, "transformsetmember", 0)));
    select_scale_mode(int_attribute(element, "enumerate_scalemode", 0));
    select_repeat_mode(int_attribute(element, "enumerate_repeatmode", 0));
    std::array<int, 4> rectangle{};
    for (size_t i = 0; i < rectangle.size(); ++i)
        rectangle[i] = int_attribute(element, rectangle_attributes[i], 0);
    set_pixel_rectangle(rectangle);
    // A size of 0 x 0, whether saved or missing, is replaced by the picture's own.
    if (rectangle[2] == 0 && rectangle[3] == 0)
        reset_media_controls();
}

// ---- Values ----

void qvl_layer::collect_values(const wxString& prefix, std::map<wxString, float>& values) const
{
    if (!clip_)
        return;
    // With the prefix "a/" the keys are "a/opacity" and so on, and the clip adds its values under
    // "a/clip/". An entry that has the same key is overwritten; without a clip the map stays as it
    // was.
    values[prefix + "opacity"] = effective(row_opacity);
    values[prefix + "scale"] = effective(row_scale);
    values[prefix + "scalexy"] = effective(row_scale_ratio);
    values[prefix + "translationx"] = effective(row_translation_x);
    values[prefix + "translationy"] = effective(row_translation_y);
    values[prefix + "rotation"] = effective(row_rotation);
    values[prefix + "reset"] = reset_button_->get_value();
    clip_->collect_values(prefix + "clip/", values);
}
