#include "keystone/qvl_keystone2elementcontrol.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_palette.h"
#include "keystone/qvl_keystone2_controls.h"

#include <GL/glew.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

const qvl_floatrect element_control_box{0, 0, 19.5f, 6.25f};
const int lowest_rotation = -1800;
const int highest_rotation = 1800;
const int lowest_scale = 50;
const int highest_scale = 150;
const float gap = 0.1f;

using element_list = std::vector<qvl_ptr<qvl_keystone2element>>;

// Keeps the list while e shares the recorded value.
template <class Value>
void keep_if_shared(element_list& list, const qvl_ptr<qvl_keystone2element>& e, Value recorded, Value value)
{
    if (!list.empty() && recorded == value)
        list.push_back(e);
    else
        list.clear();
}

} // namespace

qvl_keystone2elementcontrol::qvl_keystone2elementcontrol()
{
    set_bbox(element_control_box.x1, element_control_box.y1, element_control_box.x2, element_control_box.y2);
    const qvl_ptr<qvl_widget> self(this);
    set_up_int_control(grade_field, _("Grade "), qvl_keystone2element::lowest_precision,
                       qvl_keystone2element::highest_precision, 0, self, link_grade);
    set_up_int_control(pivots_field, _("Pivots "), qvl_keystone2element::fewest_pivots,
                       qvl_keystone2element::most_pivots, 0, self, link_pivots);
    set_up_int_control(rotation_field, _("Rotation "), lowest_rotation, highest_rotation, 0, self, link_rotation);
    set_up_int_control(scale_field, _("Scale "), lowest_scale, highest_scale, 100, self, link_scale);
}

void qvl_keystone2elementcontrol::set_elements(const element_list& selected)
{
    precision_list.clear();
    pivots_list.clear();
    rotation_list.clear();
    scale_list.clear();
    elements.clear();
    std::copy_if(selected.begin(), selected.end(), std::back_inserter(elements),
                 [](const qvl_ptr<qvl_keystone2element>& e) { return static_cast<bool>(e); });
    if (elements.empty())
        return;
    applying = false;
    const qvl_ptr<qvl_keystone2element>& first = elements.front();
    precision_list = pivots_list = rotation_list = scale_list = {first};
    recorded_precision = first->iprecision;
    recorded_pivots = first->inumpivots;
    recorded_rotation = first->frotation;
    recorded_scale = first->iscale;
    for (size_t i = 1; i < elements.size(); ++i) {
        const qvl_ptr<qvl_keystone2element>& e = elements[i];
        keep_if_shared(precision_list, e, recorded_precision, static_cast<int>(e->iprecision));
        keep_if_shared(pivots_list, e, recorded_pivots, static_cast<int>(e->inumpivots));
        keep_if_shared(rotation_list, e, recorded_rotation, e->frotation);
        keep_if_shared(scale_list, e, recorded_scale, static_cast<int>(e->iscale));
    }
    grade_field.set_active_flag(!precision_list.empty());
    pivots_field.set_active_flag(!pivots_list.empty());
    rotation_field.set_active_flag(!rotation_list.empty());
    scale_field.set_active_flag(!scale_list.empty());
    if (!precision_list.empty())
        grade_field.set_value(recorded_precision);
    if (!pivots_list.empty())
        pivots_field.set_value(recorded_pivots);
    if (!rotation_list.empty())
        rotation_field.set_value(static_cast<int32_t>(std::lround(recorded_rotation * rotation_per_unit)));
    if (!scale_list.empty())
        scale_field.set_value(recorded_scale);
    applying = true;
}

void qvl_keystone2elementcontrol::apply_values()
{
    if (!applying)
        return;
    const auto each = [](const element_list& list, auto change) {
        for (const qvl_ptr<qvl_keystone2element>& e : list) {
            if (e)
                change(*e);
        }
    };
    if (grade_field.get_int_value() != recorded_precision) {
        recorded_precision = grade_field.get_int_value();
        each(precision_list, [&](qvl_keystone2element& e) { e.iprecision = recorded_precision; });
    }
    if (pivots_field.get_int_value() != recorded_pivots) {
        recorded_pivots = pivots_field.get_int_value();
        each(pivots_list, [&](qvl_keystone2element& e) {
            e.inumpivots = recorded_pivots;
            e.build_grid();
        });
    }
    each(rotation_list, [&](qvl_keystone2element& e) {
        e.frotation = rotation_field.get_int_value() * (1.0 / rotation_per_unit);
        e.apply_rotation();
    });
    each(scale_list, [&](qvl_keystone2element& e) {
        e.iscale = scale_field.get_int_value();
        e.apply_scale();
    });
}

void qvl_keystone2elementcontrol::on_linked_value(const qvl_linkmessage& message)
{
    const int link = static_cast<int>(message.link_id);
    if (static_cast<int>(message.state) != qvl_intcontrol::value_changed_state)
        return;
    if (link >= link_grade && link <= link_scale)
        apply_values();
}

void qvl_keystone2elementcontrol::draw()
{
    glPushMatrix();
    glTranslatef(gap, box_.y2 - gap, qvl_depth_step);
    gl_set_color(colour_keystone_face);
    for (qvl_intcontrol* field : {&pivots_field, &grade_field, &rotation_field, &scale_field}) {
        glTranslatef(0, -field->get_height() - gap, qvl_depth_step);
        field->draw();
    }
    glPopMatrix();
}
