// How a playlist cell looks: in the page's grid, and as the property
// controls of its type in the playlist's property panel.
#include "playlist/qvl_playlistitem.h"

#include "core/qvl_fbo_guard.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadclip.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_filenamebutton.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_texturedbutton.h"

#include <GL/glew.h>
#include <wx/filename.h>
#include <wx/intl.h>

namespace {

const qvl_color panel_control_colour{0.35f, 0.35f, 0.35f, 1};
const qvl_color fired_colour{0.75f, 0.75f, 0.75f, 1};
const qvl_color drop_marker_colour{0.75f, 0.75f, 0.75f, 1};
const qvl_color progress_colour{1, 1, 0, 1};
// The progress bar is this share of the cell's height.
const float progress_height_share = 0.1f;

// The names that types 2 to 10 show.
const char* const type_names[] = {
    wxTRANSLATE("Fade Clip"),      wxTRANSLATE("Auto step"),      wxTRANSLATE("Clear Clip"),
    wxTRANSLATE("IO Command"),     wxTRANSLATE("Load Keystone"),  wxTRANSLATE("Time Condition"),
    wxTRANSLATE("Date Condition"), wxTRANSLATE("Send DMX"),       wxTRANSLATE("Send MIDI"),
};

// Layout of the property panel: rows of labels and controls from the upper
// left corner (0.25, H - 1.25) downwards.
const float layout_margin = 0.25f;
const float first_row_drop = 1.25f;
// Counted from the middle of the panel. The left column starts at the margin and is half the panel
// wide, so it ends 0.25 past the middle; with a width of 20 it spans 0.25 to 10.25 and the right
// column spans 10.5 to 19.75.
const float right_column_gap = 0.5f;
const float row_space = 0.25f;
const float condition_row_space = 0.125f;
// Three rows high, the preview stays below the five rows of the modes.
const float preview_rows = 3;
// Width over height: with a drop-down 1 high the preview is 3 high and about 5.33 wide.
const float preview_aspect = 16.0f / 9.0f;

// A drawing cursor built on the OpenGL matrix stack. Between start() and end() the stack holds two
// extra matrices: the caller's, and on top of it the start of the current row. label() and
// control() draw at the cursor and move it right by the width used, so parts of a row follow one
// another without positions of their own. Each start() needs its end(), or the stack stays two
// deeper.
class panel_layout {
public:
    panel_layout(qvl_playlistcontrols& controls, float width, float height)
        : c(controls), w(width), h(height)
    {
    }

    // Rows start at (x, y); the layout's matrix is kept until end().
    void start(float x, float y)
    {
        // The first push keeps the caller's matrix, the second keeps the row's start after the
        // move to (x, y).
        glPushMatrix();
        glTranslatef(x, y, 0);
        glPushMatrix();
    }
    void end()
    {
        // The first pop drops the current row, the second brings back the caller's matrix.
        glPopMatrix();
        glPopMatrix();
    }
    // Back to the start of the row, then down by the height.
    void next_row(float height)
    {
        // The pop undoes the moves to the right, and the new push makes the lowered position the
        // next row's start. Heights therefore add up: after two rows of 1 the cursor is 2 below
        // the start, and the depth of the stack has not changed.
        glPopMatrix();
        glTranslatef(0, -height, 0);
        glPushMatrix();
    }

    // One shared button draws the labels in turn, so its text and right edge are set again each
    // time. It keeps the last width, so its width must not be read as that of another label.
    void label(const wxString& text, float width)
    {
        qvl_textbutton& button = *c.label_button;
        button.set_text(text);
        button.set_x2(width);
        gl_set_color(panel_control_colour);
        button.draw_framed();
        glTranslatef(width, 0, 0);
    }
    // Expects the control's width to be final: a control that is resized must get its set_x2()
    // before this call, as the cursor moves by that width.
    void control(qvl_button& control)
    {
        gl_set_color(panel_control_colour);
        control.draw_framed();
        glTranslatef(control.get_width(), 0, 0);
    }

    qvl_playlistcontrols& c;
    const float w;
    const float h;
};

// The medium may be null; then only the row with the file name is left out. The rows show what the
// shared controls hold, not the cell's fields.
void draw_trigger_left(panel_layout& l, const qvl_cached_media* medium)
{
    qvl_playlistcontrols& c = l.c;
    // The label takes what the index control leaves of half the panel: with a width of 20 and a
    // control 3 wide it gets 7, and the pair fills the column of 10.
    const float l1 = l.w / 2 - c.preload_index_control->get_width();
    l.start(layout_margin, l.h - first_row_drop);
    l.label(_("Text or media"), l1);
    l.control(*c.text_or_media_choice);
    if (!c.text_or_media_choice->is_open()) {
        l.next_row(c.text_or_media_choice->get_height());
        // Entry 0 of the drop-down is the media source, the others are text. Both casts go to the
        // common base, as the conditional operator needs one type for its two branches.
        qvl_button& source = c.text_or_media_choice->get_selection() != 0
                                 ? static_cast<qvl_button&>(*c.title_text_button)
                                 : static_cast<qvl_button&>(*c.preload_index_control);
        l.label(c.text_or_media_choice->get_selection() != 0 ? _("Text") : _("Preload Index"), l1);
        l.control(source);
        l.next_row(source.get_height());
        l.label(_("Fade in (ms)"), l1);
        l.control(*c.fade_in_control);
        l.next_row(c.fade_in_control->get_height());
        l.label(_("Fade out (ms)"), l1);
        l.control(*c.fade_out_control);
        l.next_row(c.fade_out_control->get_height());
        // The check has a width of its own, so the label is measured against it rather than l1 to
        // end the row at half the panel's width.
        l.label(_("Clear on end"), l.w / 2 - c.clear_on_end_check->get_width());
        l.control(*c.clear_on_end_check);
        if (medium) {
            l.next_row(c.fade_in_control->get_height());
            l.label(wxFileName(medium->file_name).GetFullName(), l.w / 2);
        }
    }
    l.end();
}

// Each mode's label above its drop-down: beside them, the labels were cut in
// a narrow main window. The repeat count keeps its label beside it.
void draw_trigger_right(panel_layout& l, const wxString& trigger_mode)
{
    qvl_playlistcontrols& c = l.c;
    // What remains between the column's start and the right margin: half the panel less 0.75, so
    // 9.25 for a width of 20.
    const float column = l.w / 2 - right_column_gap - layout_margin;
    const float label_height = c.label_button->get_height();
    l.start(l.w / 2 + right_column_gap, l.h - first_row_drop);
    l.label(_("Item trigger mode"), column);
    l.next_row(label_height);
    l.control(*c.trigger_mode_choice);
    // An open drop-down suppresses the rows that would come after it, so they are not drawn where
    // its list unfolds. The same test on the play mode below holds back the repeat count.
    if (!c.trigger_mode_choice->is_open()) {
        l.next_row(c.trigger_mode_choice->get_height());
        l.label(_("Clip play mode"), column);
        l.next_row(label_height);
        l.control(*c.play_mode_choice);
        if (!c.play_mode_choice->is_open() &&
            (trigger_mode == qvl_playlistitem::mode_auto || trigger_mode == qvl_playlistitem::mode_default)) {
            // The repeat count is offered in the auto and default trigger modes only. The test
            // reads the mode passed in from the cell, while the drop-down shows the shared
            // control's selection.
            l.next_row(c.play_mode_choice->get_height());
            l.label(_("Repeat Count"), column - c.repeat_control->get_width());
            l.control(*c.repeat_control);
        }
    }
    l.end();
}

// The preload clip's preview at the panel's lower right corner, 16:9.
void draw_preview(panel_layout& l, qvl_preloadclip& preload, const qvl_cached_media& medium)
{
    qvl_texturedbutton& preview = *l.c.preview_button;
    const float height = preview_rows * l.c.play_mode_choice->get_height();
    const float width = height * preview_aspect;
    preview.set_bbox(0, 0, width, height);
    // A preview is made only when the clip has no texture yet; later draws reuse it. The guard
    // lives until the end of this block, so it is gone again before the preview is drawn.
    if (!preload.has_texture()) {
        const qvl_fbo_guard bound_framebuffer(false);
        preload.update_preview();
    }
    glPushMatrix();
    // The right edge ends at the margin, while the lower edge sits at 0 without one.
    glTranslatef(l.w - layout_margin - width, 0, 0);
    gl_set_color(panel_control_colour);
    preview.draw_texture(preload.texture(), medium.extent_u, medium.extent_v);
    glPopMatrix();
}

// Only the name and the preview need the preload place: the rest stays
// editable when the index names no place.
void draw_trigger(panel_layout& l, const qvl_playlistitem& cell)
{
    const qvl_ptr<qvl_preloadclip> preload = cell.preload_clip();
    // Null both when the index names no place and when the place holds no media. The raw pointer
    // comes from the clip, so the local preload is kept for the whole function.
    qvl_cached_media* medium = preload ? preload->get_media() : nullptr;
    draw_trigger_left(l, medium);
    draw_trigger_right(l, cell.clip_trigger_mode);
    if (medium)
        draw_preview(l, *preload, *medium);
}

// One label across the panel, for the types that have no property to edit.
void draw_label_only(panel_layout& l, const wxString& text)
{
    l.start(layout_margin, l.h - first_row_drop);
    l.label(text, l.w - 2 * layout_margin);
    l.end();
}

// The width is set first because both the cursor and the label below take it from the button.
void draw_io_command(panel_layout& l)
{
    qvl_editabletextbutton& button = *l.c.io_command_button;
    button.set_x2(l.w - 2 * layout_margin);
    l.start(layout_margin, l.h - first_row_drop);
    l.control(button);
    l.next_row(button.get_height());
    l.label(_("I/O command: Doubleclick above and enter eg. Keyboard (space)"), button.get_width());
    l.end();
}

// The file button gives up the width of the clear button, so the two together, and the label under
// them, span the panel between its margins.
void draw_keystone(panel_layout& l)
{
    qvl_filenamebutton& file = *l.c.keystone_file_button;
    qvl_deletebutton& clear = *l.c.keystone_clear_button;
    file.set_x2(l.w - 2 * layout_margin - clear.get_width());
    l.start(layout_margin, l.h - first_row_drop);
    l.control(file);
    l.control(clear);
    l.next_row(file.get_height());
    l.label(_("This cel loads a keystone file"), file.get_width() + clear.get_width());
    l.end();
}

// A single row: each label is as wide as the channel control, and the value control follows with
// its own width.
void draw_dmx(panel_layout& l)
{
    qvl_playlistcontrols& c = l.c;
    const float width = c.dmx_channel_control->get_width();
    l.start(layout_margin, l.h - first_row_drop);
    l.label(_("DMX Channel:"), width);
    l.control(*c.dmx_channel_control);
    l.label(_("DMX Value:"), width);
    l.control(*c.dmx_value_control);
    l.end();
}

void draw_midi(panel_layout& l)
{
    qvl_playlistcontrols& c = l.c;
    const float width = c.midi_device_control->get_width();
    l.start(layout_margin, l.h - first_row_drop);
    // The pairs only borrow the controls, which stay owned by the shared set. The order here is
    // the order on the screen.
    const std::pair<wxString, qvl_intcontrol*> parts[] = {
        {_("Device:"), c.midi_device_control.get()},
        {_("Channel:"), c.midi_channel_control.get()},
        {_("Value:"), c.midi_value_control.get()},
    };
    // The three controls are equally wide.
    for (const auto& [text, control] : parts) {
        l.label(text, width);
        l.control(*control);
    }
    l.end();
}

// Three rows: the duration, the target value as a slider over the full width, and the check for
// clearing afterwards.
void draw_fade(panel_layout& l)
{
    qvl_playlistcontrols& c = l.c;
    qvl_intcontrol& time = *c.fade_target_time_control;
    qvl_slider_ext& slider = *c.fade_target_value_slider;
    const float inner = l.w - 2 * layout_margin;
    l.start(layout_margin, l.h - first_row_drop);
    l.label(_("Fade duration time (in ms)"), inner - time.get_width());
    l.control(time);
    l.next_row(row_space + time.get_height());
    slider.set_x2(inner);
    // The slider is drawn by its own draw() and not through control(), so the colour is set here
    // and the cursor stays put; the next row starts from the left in either case.
    gl_set_color(panel_control_colour);
    slider.draw();
    l.next_row(row_space + slider.get_height());
    l.label(_("Clear after fade"), inner - c.clear_after_fade_check->get_width());
    l.control(*c.clear_after_fade_check);
    l.end();
}

// Uses the same time control as the fade, and so the same field of the cell: what is a duration
// there is the delay here, which progress() measures against.
void draw_auto_step(panel_layout& l)
{
    qvl_intcontrol& time = *l.c.fade_target_time_control;
    l.start(layout_margin, l.h - first_row_drop);
    l.label(_("Auto advance after ( ms )"), l.w - 2 * layout_margin - time.get_width());
    l.control(time);
    l.end();
}

// One row reads as a sentence: the switch, the time or date, the direction, and the target of the
// jump. The target is a name or an amount, depending on the caller's flag.
void draw_condition(panel_layout& l, bool time_condition, bool jump_to_name)
{
    qvl_playlistcontrols& c = l.c;
    l.start(layout_margin, l.h - first_row_drop);
    l.control(*c.cond_switch_choice);
    l.control(time_condition ? *c.cond_time_button : *c.cond_date_button);
    l.control(*c.cond_backforth_choice);
    if (jump_to_name)
        l.control(*c.cond_jump_name_button);
    else
        l.control(*c.cond_jump_amount_control);
    // The amount control sets the row's height even when the name button was drawn in its place.
    l.next_row(condition_row_space + c.cond_jump_amount_control->get_height());
    if (!c.cond_switch_choice->is_open() && !c.cond_backforth_choice->is_open())
        l.label(time_condition ? _("This cel is a time-based condition") : _("This cel is a date-based condition"),
                l.w - 2 * layout_margin);
    l.end();
}

} // namespace

// ---- In the grid ----

void qvl_playlistitem::update_caption()
{
    // Text wins whenever the source is anything but media, with a fixed caption if the title is
    // empty. For media the clip's title is used, and "Trigger Clip" stands in when there is no
    // clip, no title or an empty one. An empty cell keeps the caption it has.
    if (type == type_trigger) {
        wxString title;
        if (preload_trigger_text_or_media != source_media)
            set_text(preload_title_text_string.empty() ? _("Trigger Text") : preload_title_text_string);
        else if (const qvl_ptr<qvl_preloadclip> preload = preload_clip();
                 preload && preload->get_title(title) && !title.empty())
            set_text(title);
        else
            set_text(_("Trigger Clip"));
    } else if (type >= type_fade && type <= type_midi) {
        // The index counts from the fade type, so type 4 reads entry 2, "Clear Clip". The table
        // must keep the order of the type values. Its entries are only marked for translation and
        // are translated here.
        set_text(wxGetTranslation(type_names[type - type_fade]));
    }
}

// The part of the auto step's delay that has passed, or the position of the
// clip on the cell's layer; 0 for none.
float qvl_playlistitem::progress() const
{
    // With a delay of 4000 ms, 1000 ms after the start give 0.25. The delay must be above 0 as it
    // is the divisor, and the casts keep the division from being cut to whole numbers.
    if (type == type_auto_step && auto_step_started_ms > 0 && fade_target_time > 0)
        return static_cast<float>(global_clock - auto_step_started_ms) / static_cast<float>(fade_target_time);
    if (type == type_trigger && layer && layer->get_clip())
        return layer->get_clip()->get_position();
    return 0;
}

// The caption is worked out anew at every draw, before the button draws it, so an edit or a new
// clip title shows without being announced.
void qvl_playlistitem::draw_cell()
{
    update_caption();
    // Waiting comes before fired, and the fired mark is cleared only when it has been shown: it
    // lights the cell for one draw, and is held back while the cell waits. In neither case no
    // colour is set and the caller's stays in force.
    if (waiting) {
        gl_set_color(pulsing_color(panel_control_colour));
    } else if (condition_fired) {
        gl_set_color(fired_colour);
        condition_fired = false;
    }
    qvl_textbutton::draw();
    glPushMatrix();
    // The bar and the outline lie a depth step away from the button's face, so they do not compete
    // with it at equal depth.
    glTranslatef(0, 0, qvl_depth_step);
    // Grows from the left along the lower edge: in a cell 10 wide and 5 high, a progress of 0.25
    // gives a bar 2.5 wide and 0.5 high.
    if (const float p = progress(); p > 0) {
        gl_set_color(progress_colour);
        glRectf(box_.x1, box_.y1, box_.x1 + get_width() * p, box_.y1 + get_height() * progress_height_share);
    }
    // The mark is set by the cell being dragged, in its on_mouse(), and taken back here once the
    // pointer has left this cell. The depth test is off for the outline and is turned on again
    // only if it was on before.
    if (drop_marker) {
        const bool depth_test = glIsEnabled(GL_DEPTH_TEST);
        glDisable(GL_DEPTH_TEST);
        gl_set_color(drop_marker_colour);
        draw_outline();
        if (!is_mouse_inside())
            drop_marker = false;
        if (depth_test)
            glEnable(GL_DEPTH_TEST);
    }
    glPopMatrix();
}

// ---- In the property panel ----

void qvl_playlistitem::draw_panel()
{
    // Types outside the range draw nothing, which leaves the default case below to MIDI.
    if (type < type_none || type > type_midi)
        return;
    // The controls are shared by the cells, so bind_panel() must have filled them from this cell
    // for the panel to show its values.
    panel_layout layout(qvl_playlistcontrols::get(), get_width(), get_height());
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    switch (type) {
    case type_none:
        draw_label_only(layout, _("Select cel action by right-clicking it"));
        break;
    case type_trigger:
        draw_trigger(layout, *this);
        break;
    case type_fade:
        draw_fade(layout);
        break;
    case type_auto_step:
        draw_auto_step(layout);
        break;
    case type_clear:
        draw_label_only(layout, _("This cel will clear running clips in this column"));
        break;
    case type_io_command:
        draw_io_command(layout);
        break;
    case type_keystone:
        draw_keystone(layout);
        break;
    case type_time_condition:
    case type_date_condition:
        // A condition that goes to a named place shows the name button, the other directions show
        // the amount.
        draw_condition(layout, type == type_time_condition, is_token(cond_backforth_token, token_go_to));
        break;
    case type_dmx:
        draw_dmx(layout);
        break;
    default:
        draw_midi(layout);
        break;
    }
    glPopMatrix();
}
