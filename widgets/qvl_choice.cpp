/*
 * Adds a two-state value and group exclusion to the button. A click toggles the value with the
 * link detached and then lets the button report the event, so the target gets one message.
 * Whatever switches a choice on, be it a click, a caller or a loaded document, passes through
 * set_value, which switches the group's other members off.
 */
#include "widgets/qvl_choice.h"

#include "core/qvl_gldraw.h"

#include <algorithm>
#include <cmath>

namespace {

const float mark_inset = 0.2f;
const float on_threshold = 0.5f;

} // namespace

qvl_choice::qvl_choice()
{
    set_value(0);
}

void qvl_choice::with_link_detached(const std::function<void()>& action)
{
    const qvl_ptr<qvl_widget> target = get_link_target();
    const int link_id = get_link_id();
    // The target and id are saved first because this call replaces the link; the same id is put
    // back with the target afterwards.
    link_to(qvl_ptr<qvl_widget>(), link_id);
    action();
    link_to(target, link_id);
}

void qvl_choice::on_mouse(qvl_mouseevent& event)
{
    with_link_detached([&] {
        // 0 gives |trunc(-1)| = 1, 1 gives 0, and 0.3 gives |trunc(-0.7)| = 0.
        if (event.state == qvl_mouse::release)
            set_value(static_cast<float>(std::fabs(std::trunc(static_cast<double>(get_value()) - 1))));
    });
    qvl_button::on_mouse(event);
}

void qvl_choice::set_value(float value)
{
    qvl_button::set_value(value);
    // Switching off leaves the others alone, so a group can have no member on.
    if (get_value() <= on_threshold)
        return;
    for (const qvl_ptr<qvl_choice>& member : group) {
        // The button's version is called by name: a member's own set_value would start on its
        // group in turn. The members' link targets still hear of the change.
        if (member)
            member->qvl_button::set_value(get_value() > on_threshold ? 0.0f : 1.0f);
    }
}

void qvl_choice::make_group(std::initializer_list<qvl_choice*> choices)
{
    for (qvl_choice* choice : choices) {
        for (qvl_choice* other : choices) {
            // Leaving a choice out of its own group keeps it from switching itself off. Of three
            // choices A, B and C, A holds B and C.
            if (other != choice)
                choice->group.emplace_back(other);
        }
    }
}

void qvl_choice::draw()
{
    qvl_button::draw();
    if (get_value() <= on_threshold)
        return;
    glTranslatef(0, 0, qvl_depth_step);
    // A fifth of the shorter side, so a box of 8 by 1 gets a margin of 0.2 all round.
    const float d = mark_inset * std::min(box_.x2 - box_.x1, box_.y2 - box_.y1);
    if (!group.empty()) {
        gl_set_color(ui_palette[5]);
        glRectf(box_.x1 + d, box_.y1 + d, box_.x2 - d, box_.y2 - d);
    } else {
        gl_set_color(ui_palette[7]);
        glEnable(GL_LINE_SMOOTH);
        glBegin(GL_LINES);
        glVertex2f(box_.x1 + d, box_.y1 + d);
        glVertex2f(box_.x2 - d, box_.y2 - d);
        glVertex2f(box_.x1 + d, box_.y2 - d);
        glVertex2f(box_.x2 - d, box_.y1 + d);
        glEnd();
        glDisable(GL_LINE_SMOOTH);
    }
    glTranslatef(0, 0, -qvl_depth_step);
}

void qvl_choice::save_xml(TiXmlElement& parent)
{
    save_value_element(parent, "Choice");
}

void qvl_choice::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    // Loading an "on" value switches the other members off, so in a group the last one loaded as
    // on wins.
    qvl_button::load_xml(element, load_offset);
}
