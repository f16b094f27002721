/*
 * Draws a panel over the lower part of the editor that folds to a strip or opens to show one of
 * three pictures. The choice widget in the header reports through its link to on_linked_value(),
 * which stores the selected index; the toggle beside it is asked for its state at each use. draw()
 * first fits the panel's box to the editor's, since the header, picture and facets are all placed
 * by that box, and then stacks the layers from back to front along z.
 */
#include "io/qvl_programmablemap.h"

#include "core/qvl_gldraw.h"
#include "mixer/qvl_editor.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_openpanelchoice.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/intl.h>

namespace {

// The panel's box inside the editor's box, in GUI units.
constexpr float map_left_margin = 0.5f;
constexpr float map_right_margin = 1;
constexpr float map_bottom_margin = 0.75f;
// The open panel reaches up to this share of the editor's height; folded it
// is a strip of this height.
constexpr float map_open_height_share = 0.4f;
constexpr float map_strip_height = 0.25f;
// The header sits this far above the box, scaled down to quarter units.
constexpr float header_gap = 0.05f;
constexpr float header_scale = 0.25f;
// In front of the editor, then one step per layer of the panel.
constexpr float map_in_front = 0.35f;
constexpr float map_depth_step = 0.01f;

const qvl_color header_grey{0.35f, 0.35f, 0.35f, 1};
const qvl_color map_background{0, 0, 0, 1};
const qvl_color picture_tint{1, 1, 1, 1};
const qvl_color map_outline{0.75f, 0.75f, 0.75f, 1};

// The order has to match the texts added in the constructor, because the row chosen there is the
// index of the picture: row 1 is "Midi" and shows "midimap".
const char* const map_names[] = {"keyboardmap", "midimap", "dmxmap"};

void depth_step()
{
    // The steps add up in the current matrix until draw() pops it. Open, the header lies at 0.36,
    // the background at 0.37, the picture at 0.38, the facets at 0.39 and the outline at 0.40;
    // folded, the outline follows the background at 0.38.
    glTranslatef(0, 0, map_depth_step);
}

} // namespace

qvl_programmablemap::qvl_programmablemap()
    : map_choice_(new qvl_choice2), open_toggle_(new qvl_openpanelchoice)
{
    for (const char* name : map_names)
        pictures_.push_back(std::make_unique<qvl_iomapskin>(name));
    item_texts_.Add(_("Keyboard"));
    item_texts_.Add(_("Midi"));
    item_texts_.Add(_("DMX"));
    // The choice is given the address of a member, which is why the destructor takes the items
    // away before it deletes the choice.
    map_choice_->set_items(&item_texts_);
    map_choice_->set_visible_rows(static_cast<int>(item_texts_.GetCount()));
    map_choice_->link_to(qvl_ptr<qvl_widget>(this), link_map_choice);
    set_label(_("Drag-Drop IO Programming Map"));
}

qvl_programmablemap::~qvl_programmablemap()
{
    while (!pictures_.empty())
        pictures_.pop_back();
    if (map_choice_) {
        map_choice_->set_items(nullptr);
        delete map_choice_.get();
    }
    if (open_toggle_)
        delete open_toggle_.get();
}

bool qvl_programmablemap::is_open() const
{
    return open_toggle_->get_value() > 0.5f;
}

// ---- Mouse and links ----

void qvl_programmablemap::on_mouse(qvl_mouseevent& event)
{
    // The base class handles the event first, so the value passed to the link target is the one
    // after it.
    qvl_widget::on_mouse(event);
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), get_value(), static_cast<float>(event.state)});
}

void qvl_programmablemap::on_linked_value(const qvl_linkmessage& message)
{
    // Link id and mouse state travel as floats and are cast back here. Only a release counts, so
    // the picture does not change while the button is still held.
    if (static_cast<int>(message.link_id) == link_map_choice && static_cast<int>(message.state) == qvl_mouse::release)
        selected_ = map_choice_->get_selection();
}

// ---- Drawing ----

void qvl_programmablemap::follow_editor_box()
{
    const qvl_floatrect& editor = qvl_editor::instance()->get_box();
    const float y1 = editor.y1 + map_bottom_margin;
    // For an editor box from (0, 0) to (16, 10) the panel spans 0.5 to 15 across and starts at
    // 0.75; its top is 1 when folded and 4 when open.
    const float y2 = is_open() ? map_open_height_share * (editor.y2 - editor.y1) : y1 + map_strip_height;
    set_bbox(editor.x1 + map_left_margin, y1, editor.x2 - map_right_margin, y2);
}

void qvl_programmablemap::draw_header()
{
    glPushMatrix();
    // Moving before scaling keeps the gap in GUI units; what follows is in units a quarter that
    // size.
    glTranslatef(box_.x1, box_.y2 + header_gap, 0);
    glScalef(header_scale, header_scale, 1);
    gl_set_color(header_grey);
    open_toggle_->draw();
    // Shifts by the toggle's own width, so that the choice stands directly to its right however
    // wide it is.
    glTranslatef(open_toggle_->get_box().x2 - open_toggle_->get_box().x1, 0, 0);
    // Set again because drawing the toggle may leave another current colour.
    gl_set_color(header_grey);
    map_choice_->draw();
    glPopMatrix();
}

void qvl_programmablemap::draw_picture()
{
    const GLuint texture = pictures_[static_cast<size_t>(selected_)]->texture();
    // Without a texture the picture is left out; the facets are still drawn over the background.
    if (texture == 0)
        return;
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    gl_set_color(picture_tint);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(box_.x1, box_.y1);
    glTexCoord2f(1, 0);
    glVertex2f(box_.x2, box_.y1);
    glTexCoord2f(1, 1);
    glVertex2f(box_.x2, box_.y2);
    glTexCoord2f(0, 1);
    glVertex2f(box_.x1, box_.y2);
    glEnd();
    // Unbinds the texture and turns texturing off, or the facets and the outline drawn next would
    // be textured as well.
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}

void qvl_programmablemap::draw_facets()
{
    glPushMatrix();
    glTranslatef(box_.x1, box_.y1, 0);
    // Maps the unit square onto the panel, so a facet point at (0.5, 0.5) lands in its middle
    // whatever the panel's size.
    glScalef(box_.x2 - box_.x1, box_.y2 - box_.y1, 1);
    gl_set_color(picture_tint);
    pictures_[static_cast<size_t>(selected_)]->draw_facets();
    glPopMatrix();
}

void qvl_programmablemap::draw()
{
    const qvl_editor* editor = qvl_editor::instance();
    // Returns before the matrix is pushed, so push and pop stay paired. follow_editor_box() uses
    // the editor without a test of its own and relies on this one.
    if (!editor || !editor->shows_io_map())
        return;
    glPushMatrix();
    follow_editor_box();
    glTranslatef(0, 0, map_in_front);
    depth_step();
    draw_header();
    depth_step();
    gl_set_color(map_background);
    qvl_widget::draw();
    if (is_open()) {
        depth_step();
        draw_picture();
        depth_step();
        draw_facets();
    }
    depth_step();
    gl_set_color(map_outline);
    qvl_widget::draw_outline();
    glPopMatrix();
}
