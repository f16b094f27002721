/*
 * Shows the chosen item in a label and the items in a set of row buttons, all linked back to this
 * widget by id. The rows form a window on the caller's array that starts at first_visible; while
 * the list is open, each drawing derives that start from the scroll bar. Releasing on a row stores
 * the selection, updates the caption, closes the list and then tells the link target. The array
 * must be set before a selection is made or loaded, since indexes are checked against it.
 */
#include "widgets/qvl_choice2.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_utils.h"
#include "widgets/qvl_icondraw.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace {

// Created on first use, so a drop-down built during static initialisation finds it ready.
std::set<qvl_choice2*>& all_choices()
{
    static std::set<qvl_choice2*> choices;
    return choices;
}

const qvl_color grey = ui_palette[4];
const float list_depth = 1;
const float scroll_width = 0.9f;
// The arrow's square, in the label's height: its side, and how far it stays
// from the right and bottom edges.
const float arrow_side = 0.6f;
const float arrow_right = 0.2f;
const float arrow_bottom = 0.2f;
const float odd_row_shade = 0.95f;
const float wheel_rows = 2;
// Below 1 a value counts hundredths; the small addition keeps a value such as
// 0.53, whose nearest double lies just below, on its own item.
const double hundredths_tolerance = 0.001;

// The item that a fraction of a saved list of items names (truncated
// toward zero); no_item for a value that is no number or lies beyond the
// integers.
const int no_item = -1;

int item_of_fraction(double place)
{
    // The range is checked before the cast, which is undefined for values an int can't hold.
    // Comparisons with not-a-number are false and end in no_item; -0.5 passes and becomes 0.
    return place > -1 && place < INT_MAX ? static_cast<int>(place) : no_item;
}

qvl_color scaled(const qvl_color& c, float factor, float alpha)
{
    return {c.r * factor, c.g * factor, c.b * factor, alpha};
}

} // namespace

qvl_choice2::qvl_choice2()
{
    box_.x2 = 8;
    box_.y2 = 1;
    // One unit less than the box, which leaves room for the arrow.
    label.set_x2(7);
    // The label shares its id with the first row, so its events are handled as those of row 0.
    label.link_to(qvl_ptr<qvl_widget>(this), first_row_link);
    scroll.link_to(qvl_ptr<qvl_widget>(this), scroll_link);
    all_choices().insert(this);
}

qvl_choice2::~qvl_choice2()
{
    // Deletes the row buttons, which are made with new. This still asks the item array for its
    // count, so the array must outlive the drop-down or be unset before.
    set_visible_rows(0);
    all_choices().erase(this);
}

void qvl_choice2::refresh_all()
{
    // Only the row texts are renewed; captions and selections stay as they are.
    for (qvl_choice2* choice : all_choices())
        choice->update_rows();
}

// ---- Items and selection ----

void qvl_choice2::set_items(wxArrayString* texts)
{
    items = texts;
    if (!items) {
        set_visible_rows(0);
        return;
    }
    // An empty array skips this reset and also leaves the old caption in the label.
    if (item_count() > 0) {
        selection = 0;
        first_visible = 0;
    }
    update_caption();
    update_rows();
    // 1 is the top of the list: draw_list() turns it into first_visible 0.
    scroll.set_value(1);
    scroll.set_page(visible_rows, item_count());
}

void qvl_choice2::select(int index)
{
    // Both must match, because the list can be scrolled away from the selected item; selecting it
    // again then brings it back to the first row.
    if (index == selection && index == static_cast<int>(first_visible))
        return;
    selection = index;
    first_visible = static_cast<float>(index);
    update_rows();
    update_caption();
}

void qvl_choice2::set_selection(int index)
{
    // An index outside the items is ignored, where set_value() would move it to the nearest end.
    // The link target isn't told.
    if (index >= 0 && index < item_count())
        select(index);
}

void qvl_choice2::set_selection_by_text(const wxString& text)
{
    if (!items)
        return;
    // Case matters, and among equal texts the first one is found.
    const int index = items->Index(text, true);
    if (index != wxNOT_FOUND)
        set_selection(index);
}

void qvl_choice2::set_value(float value)
{
    if (item_count() == 0 || std::isnan(value))
        return;
    // 0.05 becomes 5 and so index 4; 3.7 becomes 3 and so index 2; 0 ends at index 0 through the
    // limit below. Limiting happens before the cast, so huge values are fine too.
    const double number = value < 1 ? std::floor(100.0 * value + hundredths_tolerance) : std::trunc(value);
    select(static_cast<int>(std::clamp(number - 1, 0.0, static_cast<double>(item_count() - 1))));
    // The widget's version is called, not the button's, which would send the target a message of
    // its own. The selection is already in place when the target hears.
    qvl_widget::set_value(value);
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0, qvl_mouse::release});
}

void qvl_choice2::update_caption()
{
    if (selection >= 0 && selection < item_count())
        label.set_text((*items)[static_cast<size_t>(selection)]);
}

void qvl_choice2::update_rows()
{
    for (size_t i = 0; i < rows.size(); ++i) {
        const int index = static_cast<int>(i) + static_cast<int>(first_visible);
        if (index >= 0 && index < item_count())
            rows[i]->set_text((*items)[static_cast<size_t>(index)]);
        else
            rows[i]->clear_text();
    }
}

// ---- Layout ----

void qvl_choice2::set_x2(float x2)
{
    box_.x2 = x2;
    label.set_x2(x2 - 1);
    // Builds the rows anew, because their width is set only when they are created.
    set_visible_rows(visible_rows);
}

void qvl_choice2::set_visible_rows(int n)
{
    if (item_count() == 0) {
        open = show_scroll = false;
        selection = 0;
        first_visible = 0;
        visible_rows = 0;
    }
    while (!rows.empty()) {
        // The row objects are replaced on each call, so a reference taken from row() doesn't
        // survive it.
        delete rows.back().get();
        rows.pop_back();
    }
    visible_rows = n;
    // 5 rows for 20 items need the bar, 5 rows for 5 items don't. An empty list also counts as
    // needing it.
    show_scroll = item_count() == 0 || (n > 0 && n < item_count());
    for (int i = 0; i < n; ++i) {
        auto* row = new qvl_textbutton;
        row->set_shade(0);
        row->link_to(qvl_ptr<qvl_widget>(this), first_row_link + i);
        // The bar takes the last unit of the width, so the rows stop short of it.
        row->set_x2(show_scroll ? box_.x2 - 1 : box_.x2);
        rows.emplace_back(row);
    }
    if (item_count() > 0) {
        if (show_scroll)
            scroll.set_page(n, item_count());
        update_rows();
    }
    // One unit of height for each row, directly below the box.
    scroll.set_bbox(box_.x2 - scroll_width, box_.y1 - static_cast<float>(n), box_.x2, box_.y1);
}

// ---- Mouse ----

void qvl_choice2::on_mouse(qvl_mouseevent& event)
{
    // Skips the button's handling, so a click on the drop-down itself sends no link message and
    // sets no pressed state.
    qvl_widget::on_mouse(event);
    if (event.state == qvl_mouse::release) {
        list_rect[0] = list_rect[1] = list_rect[2] = 0;
        if (!get_active_flag())
            return;
        if (!open) {
            row_chosen = false;
            reopen_row = static_cast<int>(first_visible);
            open = true;
        } else {
            // Closing without a choice undoes any scrolling; after a choice the chosen item must
            // stay first, so nothing is restored.
            if (!row_chosen) {
                first_visible = static_cast<float>(reopen_row);
                update_rows();
            }
            open = false;
        }
    } else if (event.state == qvl_mouse::press_elsewhere && open) {
        // Where the press was, not where the pointer is by now.
        const bool inside = event.x >= list_rect[0] && event.x <= list_rect[2] && event.y >= list_rect[1] &&
                            event.y <= list_rect[3];
        // A press inside leaves the list open, so that the release can still reach a row.
        if (!inside)
            open = false;
    }
}

void qvl_choice2::on_linked_value(const qvl_linkmessage& message)
{
    const int link_id = static_cast<int>(message.link_id);
    // The scroll bar's id 0 lies below the row ids and drops out here. The label can send even
    // when there are no rows, hence the check for that.
    if (rows.empty() || link_id < first_row_link || link_id >= visible_rows + first_row_link)
        return;
    const int row_index = link_id - first_row_link;
    const wxString caption = rows[static_cast<size_t>(row_index)]->get_text();
    if (caption.empty())
        return;
    const int state = static_cast<int>(message.state);
    if (state == qvl_mouse::move) {
        hover_text = caption;
    } else if (state == qvl_mouse::leave) {
        hover_text.clear();
    } else if (state == qvl_mouse::release) {
        // With item 5 in the first row, a release on row 2 selects item 7, which then moves to the
        // first row. A fraction does no harm: 5.4 + 2 cuts to 7, the item that row showed.
        first_visible += static_cast<float>(row_index);
        selection = static_cast<int>(first_visible);
        update_caption();
        update_rows();
        row_chosen = true;
        open = false;
    }
    // Sent last, so a target that asks for the selection gets the new one. Presses, moves and
    // leaves are passed on as well.
    if (const qvl_ptr<qvl_widget> target = get_link_target())
        target->on_linked_value({static_cast<float>(get_link_id()), 0, message.state});
}

void qvl_choice2::on_wheel(const wxMouseEvent& event)
{
    // The wheel acts only while the pointer is on a row or label of an open list whose caption has
    // at least two characters.
    if (event.GetWheelRotation() == 0 || !open || hover_text.length() < 2)
        return;
    // For 20 items the step is 0.1 of the bar, which draw_list() turns into 2 rows. Turning the
    // wheel up raises the value and so moves toward the first item.
    const float step = wheel_rows / static_cast<float>(item_count());
    scroll.set_value(scroll.get_value() + (event.GetWheelRotation() > 0 ? step : -step));
}

// ---- Drawing ----

void qvl_choice2::draw()
{
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(grey);
    qvl_button::draw();
    // The colour is set again before each part because the drawing calls change it.
    gl_set_color(grey);
    qvl_button::draw_outline();

    glTranslatef(0, 0, qvl_depth_step);
    const float w = box_.x2 - box_.x1;
    const float h = box_.y2 - box_.y1;
    // In a box of 8 by 1 the square runs from 7.2 to 7.8 across and from 0.2 to 0.8 up.
    const qvl_floatrect arrow{w - arrow_right * h - arrow_side * h, arrow_bottom * h, w - arrow_right * h,
                              (arrow_bottom + arrow_side) * h};
    gl_set_color(grey);
    draw_icon(icon_black, arrow, [this, &arrow] {
        if (open)
            draw_icon_triangles(arrow, {{0, 1}, {1, 1}, {0.5, 1.0 / 6}});
        else
            draw_icon_triangles(arrow, {{1, 1}, {0, 0.5}, {1, 0}});
    });

    glTranslatef(0, 0, qvl_depth_step);
    label.set_active_flag(get_active_flag());
    gl_set_color(grey);
    label.draw_framed();
    glTranslatef(0, 0, qvl_depth_step);
    if (open && get_active_flag() && visible_rows != 1) {
        // The registry may run the drawing later, when this drop-down could be gone; the pointer
        // is then null and nothing is drawn.
        const qvl_ptr<qvl_choice2> self(this);
        const auto draw_open_list = [self] {
            if (self)
                self->draw_list(grey);
        };
        if (qvl_widgetregistry* registry = qvl_widgetregistry::instance())
            registry->draw_on_top(draw_open_list);
        else
            draw_open_list();
    }
    // Takes back the four steps forward made above.
    glTranslatef(0, 0, -4 * qvl_depth_step);
}

void qvl_choice2::draw_list(const qvl_color& colour)
{
    if (item_count() > 0) {
        // The bar decides the first row while the list is open: at 0.75 with 20 items it is item
        // 5.
        first_visible = (1 - scroll.get_value()) * static_cast<float>(item_count());
        update_rows();
    }
    glTranslatef(0, 0, list_depth);
    // Starts from the drop-down's own rectangle and grows by each row drawn, so on_mouse() can
    // tell a press in the list from one outside.
    copy_screen_rect(list_rect);
    glPushMatrix();
    for (size_t i = 0; i < rows.size(); ++i) {
        glTranslatef(0, -1, 0);
        // Starting with the first row, every other one is 5 percent darker, its alpha reduced
        // alike.
        gl_set_color(i % 2 == 0 ? scaled(colour, odd_row_shade, odd_row_shade * colour.a) : colour);
        rows[i]->draw();
        const qvl_floatrect r = rows[i]->get_screen_rect();
        list_rect[0] = std::min({list_rect[0], r.x1, r.x2});
        list_rect[1] = std::min({list_rect[1], r.y1, r.y2});
        list_rect[2] = std::max({list_rect[2], r.x1, r.x2});
        list_rect[3] = std::max({list_rect[3], r.y1, r.y2});
    }
    // Back to the drop-down's own origin, in which the scroll bar's box was set.
    glPopMatrix();
    if (show_scroll) {
        gl_set_color(colour);
        scroll.draw();
    }
}

// ---- XML ----

void qvl_choice2::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("Choice2");
    element.SetAttribute("value", selection);
    qvl_widget::save_xml(element);
    // TinyXML inserts a copy, so the element must be complete by now.
    parent.InsertEndChild(element);
}

void qvl_choice2::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    int elements = 0;
    if (element->QueryIntAttribute("elements", &elements) != TIXML_SUCCESS)
        elements = 0;
    int index = 0;
    if (elements > 0) {
        double fraction = 0;
        const char* text = element->Attribute("value");
        // 20 elements with the value 0.25 give item 5. Without a readable value the index stays 0.
        if (text && parse_xml_double(text, fraction))
            index = item_of_fraction(elements * fraction);
    } else {
        element->QueryIntAttribute("value", &index);
    }
    // no_item and indexes beyond the current items change nothing, so the earlier selection stays.
    set_selection(index);
    qvl_widget::load_xml(element->FirstChildElement("InnerWidget"), load_offset);
}
