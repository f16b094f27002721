/*
 * Shows the layers of the active track as a column of previews beside the active layer's panel,
 * and turns clicks, drops and values into changes of that track. No track is stored here: each use
 * asks the track manager again, so drawing copes with a missing track while selecting or dropping
 * a layer throws. The previews and "Create Patch" report through link ids, and a preview's id
 * minus link_first_preview is its slot. The track manager has to exist before this widget is
 * built, because the list of track counts is filled once, in the constructor.
 */
#include "mixer/qvl_layermanager.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_matrix_guard.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_layerpreviewbutton.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

const qvl_color panel_grey{0.15f, 0.15f, 0.15f, 1};
const qvl_color outline_grey{0.75f, 0.75f, 0.75f, 1};
const qvl_color bracket_grey{0.35f, 0.35f, 0.35f, 1};
const qvl_color active_red{0.3f, 0, 0, 1};
// Wide enough for "Create Patch" and "1 Track" in the smallest main window
// the layout is made for (1024 pixels).
const float create_patch_width = 8;
const float track_count_width = 6.5f;
const float track_count_gap = 0.05f;
// The previews' column starts this far left of the right edge; each preview
// sits this far right of and above its bracket, this much of the column wide.
const float preview_column_offset = 1.5f;
const float preview_left = 0.05f;
const float preview_bottom = 0.025f;
// With preview_left this leaves 0.05 free on both sides of a bracket one unit wide: 0.05 + 0.9 =
// 0.95.
const float preview_width = 0.9f;
// A row's Chain toggle: its corner left of the preview's right edge and above
// its bottom, and its scale.
const float chain_toggle_left = 0.3f;
const float chain_toggle_bottom = 0.1f;
const float chain_toggle_scale = 0.2f;
// The active layer's panel starts this far inside the top left corner and
// keeps as far from the previews.
const float panel_inset = 0.05f;
// Without an active layer, "Create Patch" and the track count are drawn this
// far below the top at this scale, or smaller to fit.
const float create_patch_drop = 0.3f;
const float create_patch_scale = 0.25f;

// Throws when there is no manager or no active track, so callers can use the result unchecked. The
// reference does not keep the track alive; use it at once and don't store it.
qvl_track& active_track()
{
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    const qvl_ptr<qvl_track> track = manager ? manager->active_track() : qvl_ptr<qvl_track>();
    if (!track)
        throw std::runtime_error("Null pointer");
    return *track;
}

// The part of a power-of-two texture that the rendered picture fills. A 1280 x 720 picture in a
// 2048 x 1024 texture gives u = 0.625 and v of about 0.703; drawing up to 1 would show the unused
// border too.
void render_texcoord_extent(float& u, float& v)
{
    int width = 1, height = 1;
    current_render_size(width, height);
    u = static_cast<float>(width) / next_pow2_float(static_cast<uint32_t>(width));
    v = static_cast<float>(height) / next_pow2_float(static_cast<uint32_t>(height));
}

} // namespace

qvl_layermanager::qvl_layermanager()
{
    set_label(_("Layermanager"));
    const qvl_ptr<qvl_widget> self(this);
    for (int i = 0; i < max_layers(); ++i) {
        qvl_ptr<qvl_layerpreviewbutton>& preview = previews_[static_cast<size_t>(i)];
        preview = qvl_ptr<qvl_layerpreviewbutton>(new qvl_layerpreviewbutton);
        if (!preview)
            throw std::runtime_error("Null pointer");
        // Consecutive ids let on_linked_value get the slot back by subtraction, so the ids from
        // link_first_preview up to the number of layers must stay free of other uses.
        preview->link_to(self, link_first_preview + i);
        preview->set_label(_("Layer Preview Button"));
    }
    create_patch_ = qvl_ptr<qvl_textbutton>(new qvl_textbutton);
    create_patch_->set_text(_("Create Patch"));
    create_patch_->link_to(self, link_create_patch);
    create_patch_->set_x2(create_patch_width);
    const int tracks = qvl_trackmanager::instance() ? qvl_trackmanager::instance()->track_count() : 0;
    // Entry j stands for j + 1 tracks: "1 Track", "2 Tracks" and so on. on_linked_value relies on
    // this order when it adds 1 to the selection.
    for (int j = 0; j < tracks; ++j)
        track_count_names_.Add(wxString::Format("%d ", j + 1) + _("Track") + (j > 0 ? "s" : ""));
    track_count_ = qvl_ptr<qvl_choice2>(new qvl_choice2);
    track_count_->set_x2(track_count_width);
    track_count_->set_items(&track_count_names_);
    track_count_->set_visible_rows(std::max(tracks, 1));
    instance_ = this;
}

qvl_layermanager::~qvl_layermanager()
{
    // If another manager has registered itself since, its entry stays.
    if (instance_ == this)
        instance_ = nullptr;
    for (auto preview = previews_.rbegin(); preview != previews_.rend(); ++preview)
        qvl_widgetregistry::give_back(*preview);
    // The list was given the address of track_count_names_, a member that dies with this object,
    // so it is detached before the widget is given back.
    if (track_count_)
        track_count_->set_items(nullptr);
    qvl_widgetregistry::give_back(track_count_);
    qvl_widgetregistry::give_back(create_patch_);
}

// ---- Input ----

void qvl_layermanager::on_linked_value(const qvl_linkmessage& message)
{
    if (static_cast<int>(message.state) != qvl_mouse::release)
        return;
    const int id = static_cast<int>(message.link_id);
    if (id == link_create_patch) {
        if (qvl_set* set = qvl_set::instance())
            set->create_patch(track_count_->get_selection() + 1);
        return;
    }
    if (id >= link_first_preview && id < link_first_preview + max_layers())
        drop_preview(id - link_first_preview);
}

// A drop onto any other preview, the first one too, exchanges the layers.
void qvl_layermanager::drop_preview(int slot)
{
    qvl_track& track = active_track();
    // Comes before the look at the drop target, so a plain click, or a drop on nothing, still
    // selects the slot.
    track.set_active_layer(slot);
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const qvl_ptr<qvl_widget> target = registry ? registry->hover() : qvl_ptr<qvl_widget>();
    if (!target)
        return;
    if (target->get_type() == qvl_kind_layerpreviewbutton) {
        const auto found = std::find(previews_.begin(), previews_.end(), target);
        // If the pointer is still over the preview where the drag began, both slots passed to
        // swap_layers are equal.
        if (found != previews_.end())
            track.swap_layers(slot, static_cast<int>(found - previews_.begin()));
    } else if (target->get_type() == qvl_kind_linksunten) {
        track.delete_layer_at(slot);
    }
}

void qvl_layermanager::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    if (event.state != qvl_mouse::release)
        return;
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const qvl_ptr<qvl_widget> target = registry ? registry->hover() : qvl_ptr<qvl_widget>();
    if (!target || target.get() == this)
        return;
    if ((target->get_type() == qvl_kind_patch || target->get_type() == qvl_kind_set) && qvl_set::instance())
        qvl_set::instance()->create_patch_from_keys();
}

// Accepts two notations: from 1 up, x is a slot number counted from 1; below 1 it is a fraction of
// the column. With eight layers 3 gives slot 2, and 0.3 gives 2.4, cut to slot 2. Negative values
// end at slot 0, large ones at the last slot.
int qvl_layermanager::slot_of_value(float x)
{
    // std::clamp would pass NaN through, and converting that to int is undefined.
    if (std::isnan(x))
        return 0;
    const float slot = x >= 1 ? x - 1 : x * static_cast<float>(max_layers());
    return static_cast<int>(std::clamp(slot, 0.0f, static_cast<float>(max_layers() - 1)));
}

void qvl_layermanager::set_value(float x)
{
    const int slot = slot_of_value(x);
    active_track().set_active_layer(slot);
    // Stores the middle of the slot's eighth instead of x. Slot 7 becomes 0.9375, still below 1,
    // so with eight layers slot_of_value reads it as a fraction and returns 7 again.
    qvl_widget::set_value((static_cast<float>(slot) + 0.5f) * 0.125f);
}

// ---- Drawing ----

void qvl_layermanager::draw()
{
    qvl_matrix_guard matrices;
    gl_set_color(panel_grey);
    qvl_widget::draw();
    glPushMatrix();
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(outline_grey);
    draw_outline();
    glPopMatrix();
    draw_previews();
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    const qvl_ptr<qvl_track> track = manager ? manager->active_track() : qvl_ptr<qvl_track>();
    glPushMatrix();
    if (track && track->active_layer()) {
        glTranslatef(box_.x1 + panel_inset, box_.y2 - panel_inset, 2 * qvl_depth_step);
        track->draw_active_layer();
    } else {
        // Centred in the room the active layer's panel would take, and
        // smaller where that is narrow: the drop-down ends inside it.
        const float room = active_panel_room().top_width;
        // The row is 8 + 0.05 + 6.5 = 14.55 units wide, which takes 3.6375 at the normal scale. A
        // room of 2.91 lowers the scale to 0.2, and the centring offset below becomes 0.
        const float scale = std::min(create_patch_scale, room / create_patch_row_width());
        glTranslatef(box_.x1 + panel_inset + (room - scale * create_patch_row_width()) / 2,
                     box_.y2 - create_patch_drop, 2 * qvl_depth_step);
        glScalef(scale, scale, 1);
        draw_create_patch();
    }
    glPopMatrix();
}

// Each slot's bracket; a slot whose layer has a clip also shows the clip as
// the layer places it and, at the preview's lower right, the layer's Chain
// toggle.
void qvl_layermanager::draw_previews()
{
    qvl_trackmanager* manager = qvl_trackmanager::instance();
    const qvl_ptr<qvl_track> track = manager ? manager->active_track() : qvl_ptr<qvl_track>();
    float u = 1, v = 1;
    render_texcoord_extent(u, v);
    glPushMatrix();
    glTranslatef(box_.x2 - preview_column_offset, box_.y1, qvl_depth_step);
    for (int i = 0; i < max_layers(); ++i) {
        // Adds up over the loop, outside the inner push and pop, so slot i sits i + 1 rows above
        // the bottom edge and slot 0 is lowest. It must run before the continue, or an empty slot
        // would pull the later ones down.
        glTranslatef(0, preview_row_height(), 0);
        gl_set_color(bracket_grey);
        glBegin(GL_LINE_STRIP);
        glVertex2f(0, 0.1f);
        glVertex2f(0, 0);
        glVertex2f(1, 0);
        glVertex2f(1, 0.1f);
        glEnd();
        const qvl_ptr<qvl_layer> layer = track ? track->layer_at(i) : qvl_ptr<qvl_layer>();
        if (!layer || !layer->get_clip())
            continue;
        // A layer was found, so track is not null here.
        gl_set_color(i == track->active_layer_index() ? active_red : bracket_grey);
        glPushMatrix();
        glTranslatef(preview_left, preview_bottom, 0);
        glScalef(preview_width, preview_height(), 1);
        qvl_layerpreviewbutton& preview = *previews_[static_cast<size_t>(i)];
        if (layer->bind_clip_texture())
            preview.draw_bound_texture(u, v);
        else
            preview.draw_texture(0, u, v);
        // Binding the clip set this unit's texture matrix, which would otherwise distort whatever
        // is textured next. The switch back to the modelview matrix has to precede the translation
        // and the glPopMatrix below.
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glTranslatef(preview.get_box().x2 - chain_toggle_left, preview.get_box().y1 + chain_toggle_bottom,
                     qvl_depth_step);
        glScalef(chain_toggle_scale, chain_toggle_scale, 1);
        gl_set_color(bracket_grey);
        layer->draw_chain_toggle();
        glPopMatrix();
    }
    glPopMatrix();
}

void qvl_layermanager::draw_create_patch()
{
    gl_set_color(bracket_grey);
    create_patch_->draw_framed();
    glPushMatrix();
    glTranslatef(create_patch_->get_box().x2 + track_count_gap, 0, 0);
    track_count_->draw();
    glPopMatrix();
}

// Mirrors the layout in draw_create_patch, with both boxes starting at x = 0; a change to one
// needs the same change in the other.
float qvl_layermanager::create_patch_row_width() const
{
    return create_patch_->get_box().x2 + track_count_gap + track_count_->get_box().x2;
}

qvl_layermanager::panel_room qvl_layermanager::active_panel_room() const
{
    // The last slot's bracket lies max_layers() rows up, and its preview starts preview_bottom
    // above that.
    const float top_preview_top = max_layers() * preview_row_height() + preview_bottom + preview_height();
    // Filled by position, so the order must match the struct's fields. For a width of 10, the room
    // beside the previews is 10 - 1.5 - 0.1 = 8.4 and the room above them 9.9.
    return {get_height(), get_width() - preview_column_offset - 2 * panel_inset, get_width() - 2 * panel_inset,
            get_height() - top_preview_top - 2 * panel_inset};
}
