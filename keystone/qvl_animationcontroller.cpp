/*
 * Keeps a set of members it does not own, stores states in them and blends them as a position
 * moves. Control arrives in on_linked_value: buttons lead to store_states, set_animation_set or
 * show_set, while dragging the slider only changes the value. The blend happens in update, which
 * sends the slider's place through the curve and hands the result to the members. Changes that
 * enlarge the layout are made first, then judged by layout_takes and taken back when refused.
 * Member and controller point at each other, so both links have to change together.
 */
#include "keystone/qvl_animationcontroller.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_palette.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2_controls.h"
#include "keystone/qvl_keystone2pivot.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <tinyxml.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdlib>

namespace {

const char* const receiver_name = "/qvl/keystone_io_animator";
const qvl_floatrect controller_box{0, 0, 16, 2};
const float slider_width = 8;
const float spin_width = 8;
const float curve_width = 7;
// The title fills the top row between the open toggle and the curve.
const float title_width = 8;
const float button_width = 4;
const float open_height = 6;
const float closed_height = 1.2f;
const float closed_curve_height = 1;
const float row_step = 1.1f;
const qvl_color background{0.25f, 0.25f, 0.25f, 1};

// Yes to the question with the windowing library's box.
bool confirmed(const wxString& text, const wxString& caption)
{
    // No, Cancel and closing the box all count as a refusal.
    return wxMessageBox(text, caption, wxYES_NO | wxCANCEL | wxICON_EXCLAMATION) == wxYES;
}

} // namespace

qvl_animationcontroller::qvl_animationcontroller()
{
    set_bbox(controller_box.x1, controller_box.y1, controller_box.x2, controller_box.y2);
    const qvl_ptr<qvl_widget> self(this);
    title_button.set_text(_("(title)"));
    title_button.set_x2(title_width);
    set_up_text_button(set_button, _("Set Selection"), button_width, self, link_set_selection);
    set_up_text_button(show_button, _("Show"), button_width, self, link_show);
    set_up_text_button(state_1_button, _("State 1"), button_width, self, link_state_1);
    set_up_text_button(state_2_button, _("State 2"), button_width, self, link_state_2);
    position.set_bbox(0, 0, slider_width, 1);
    position.horizontal = true;
    position.link_to(self, link_position);
    spin.set_x2(spin_width);
    // The spin control works on the slider itself, so update sees its changes without a link of
    // its own.
    spin.set_target(qvl_ptr<qvl_widget>(&position));
    animation_curve.set_x2(curve_width);
    join_update_set();
    set_name(receiver_name);
}

qvl_animationcontroller::~qvl_animationcontroller()
{
    // Only the back pointers are reset here: remove_member would erase from the set while this
    // loop runs over it.
    for (qvl_animateablebase* member : set)
        member->set_controller(nullptr);
}

// ---- Members ----

void qvl_animationcontroller::add_member(qvl_animateablebase* member)
{
    if (std::find(set.begin(), set.end(), member) != set.end())
        return;
    // A member has one controller at a time. Left in the other set, it would lose its link to this
    // one when the other controller is destroyed, and would then not leave this set on its own
    // destruction.
    if (qvl_animationcontroller* other = member->get_controller(); other && other != this)
        other->remove_member(member);
    member->set_controller(this);
    set.push_back(member);
}

void qvl_animationcontroller::remove_member(qvl_animateablebase* member)
{
    // Also runs from the member's base destructor, when its derived part is already gone, so no
    // virtual method of the member may be called here. A member that is not in the set changes
    // nothing.
    set.erase(std::remove(set.begin(), set.end(), member), set.end());
    if (member->get_controller() == this)
        member->set_controller(nullptr);
}

void qvl_animationcontroller::set_animation_set()
{
    // Members already in the set stay in it with empty state lists; the selected pivots are added
    // behind them.
    if (!set.empty()) {
        if (!confirmed(_("Animation set not empty, do you want to change?"), _("Change animation set")))
            return;
        for (qvl_animateablebase* member : set)
            member->clear_states();
    }
    const std::vector<qvl_ptr<qvl_keystone2pivot>> selected = qvl_keystone2pivot::get_selected();
    if (selected.empty() && !confirmed(_("No pivots selected, are you sure?"), _("Set animation set")))
        return;
    for (const qvl_ptr<qvl_keystone2pivot>& pivot : selected)
        add_member(pivot.get());
    // The layout is judged with the new members in place, so they join first and leave again on a
    // refusal.
    if (layout_takes(_("Setting the animation set")))
        return;
    for (const qvl_ptr<qvl_keystone2pivot>& pivot : selected)
        remove_member(pivot.get());
}

// The states as they were are kept aside until the layout takes the new
// ones, and read back when it does not.
void qvl_animationcontroller::store_states(int index)
{
    std::vector<TiXmlElement> kept(set.size(), TiXmlElement("kept"));
    for (size_t i = 0; i < set.size(); ++i) {
        set[i]->save_states(kept[i]);
        // In a list kept by qvl_animateable, storing at index 1 while the list is empty fills
        // index 0 with the same state, so both states exist afterwards.
        set[i]->store_state(index);
    }
    if (layout_takes(index == 0 ? _("Storing state 1") : _("Storing state 2")))
        return;
    for (size_t i = 0; i < set.size(); ++i) {
        // load_states appends, so without clearing first the kept states would follow the refused
        // ones.
        set[i]->clear_states();
        set[i]->load_states(kept[i]);
    }
}

bool qvl_animationcontroller::layout_takes(const wxString& change) const
{
    // Without an editor, or when the editor uses another controller, there is no layout to ask and
    // the change stands.
    qvl_keystone2* keystone = qvl_keystone2::of_editor();
    return !keystone || &keystone->animation_controller() != this || keystone->growth_allowed(change);
}

void qvl_animationcontroller::show_set()
{
    qvl_pivot::drag_set().clear();
    for (qvl_animateablebase* member : set) {
        // A member that is no qvl_pivot is left out; an empty set leaves the drag set empty.
        if (auto* pivot = dynamic_cast<qvl_pivot*>(member))
            qvl_pivot::drag_set().insert(pivot);
    }
}

// ---- Position ----

void qvl_animationcontroller::set_value(float value)
{
    qvl_widget::set_value(value);
    // The slider gets what the base class kept, read back with get_value, so the two cannot differ
    // if the base alters the value.
    position.set_value(get_value());
}

void qvl_animationcontroller::update()
{
    qvl_widget::update();
    const auto [low, high] = position.get_range();
    // Maps the slider's 0..1 onto its range: with a range of 0 to 2, a value of 0.25 gives 0.5.
    const float at = static_cast<float>(position.get_value() * (high - low) + low);
    const float factor = static_cast<float>(animation_curve.evaluate(at));
    // Members are touched only when the position moves; a change of the curve or the set alone
    // waits for the next move. The initial -1 lets the first update at an ordinary position
    // through.
    if (at == last_position)
        return;
    last_position = at;
    // Runs over a copy, so a member that joins or leaves during apply_state does not invalidate
    // the loop.
    for (qvl_animateablebase* member : std::vector<qvl_animateablebase*>(set))
        member->apply_state(factor);
}

void qvl_animationcontroller::on_linked_value(const qvl_linkmessage& message)
{
    const int link = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    if (state == qvl_mouse::drag && link == link_position) {
        // Calls the base method because the override would write the value back into the slider
        // being dragged. The blend follows in update.
        qvl_widget::set_value(position.get_scaled_value());
        return;
    }
    // Buttons act on release, so holding or dragging one does not store states repeatedly.
    if (state != qvl_mouse::release)
        return;
    switch (link) {
    case link_state_1:
    case link_state_2:
        store_states(link == link_state_1 ? 0 : 1);
        break;
    case link_set_selection:
        set_animation_set();
        break;
    case link_show:
        show_set();
        break;
    default:
        break;
    }
}

// ---- Drawing ----

void qvl_animationcontroller::draw()
{
    const bool open = open_toggle.get_value() > 0.5f;
    // The top edge stays and the panel grows downwards: with y2 at 2, y1 is -4 when open and 0.8
    // when closed.
    box_.y1 = box_.y2 - (open ? open_height : closed_height);
    animation_curve.set_bbox(0, 0, curve_width, open ? open_height : closed_curve_height);
    glPushMatrix();
    gl_set_color(background);
    qvl_widget::draw();
    glTranslatef(0, box_.y2, qvl_depth_step);
    const auto row = [](qvl_widget& first, qvl_widget* second) {
        // The step down stands outside the push and pop, so it adds up from row to row, while the
        // sideways move to the second widget is dropped.
        glTranslatef(0, -row_step, qvl_depth_step);
        glPushMatrix();
        gl_set_color(colour_keystone_face);
        first.draw();
        if (second) {
            glTranslatef(first.get_width(), 0, 0);
            gl_set_color(colour_keystone_face);
            second->draw();
        }
        glPopMatrix();
    };
    glPushMatrix();
    glTranslatef(0, -1, 0);
    gl_set_color(colour_keystone_face);
    open_toggle.draw();
    glTranslatef(open_toggle.get_width(), 0, 0);
    gl_set_color(colour_keystone_face);
    title_button.draw();
    // Lines the curve's top up with the title row's: an open curve of height 6 starts 5 below the
    // row's base, a closed one of height 1 starts level with it.
    glTranslatef(title_button.get_width(), 1 - animation_curve.get_height(), 0);
    animation_curve.draw_curve(open);
    glPopMatrix();
    if (open) {
        // Four rows of 1.1 below the title's 1 end at 5.4, within the open height of 6.
        glTranslatef(0, -1, 0);
        row(set_button, &show_button);
        row(state_1_button, &state_2_button);
        row(position, nullptr);
        row(spin, nullptr);
    }
    glPopMatrix();
}

// ---- XML ----

void qvl_animationcontroller::save_xml(TiXmlElement& parent)
{
    TiXmlElement& saved = append_xml_element(parent, "AnimationController");
    saved.SetAttribute("animationtitle", title().utf8_string());
    animation_curve.save_xml(saved);
    for (qvl_animateablebase* member : set) {
        auto* widget = dynamic_cast<qvl_widget*>(member);
        // References are widget ids, so a member must also be a qvl_widget; any other ends the
        // save with this exception.
        if (!widget)
            throw "Null pointer";
        TiXmlElement& reference = append_xml_element(saved, "AnimateableRef");
        reference.SetAttribute("id", widget->get_name_or_id().utf8_string());
    }
}

void qvl_animationcontroller::load_xml(const TiXmlElement* parent, int64_t load_offset)
{
    const TiXmlElement* saved = parent ? parent->FirstChildElement("AnimationController") : nullptr;
    if (!saved)
        return;
    // Only members present before the load lose their states; those that join through the
    // references below keep what they have. Old members stay in the set.
    for (qvl_animateablebase* member : set)
        member->clear_states();
    const char* saved_title = saved->Attribute("animationtitle");
    title_button.set_text(qvl_text_of_bytes(saved_title));
    animation_curve.load_xml(saved, load_offset);
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    for (const TiXmlElement* reference = saved->FirstChildElement("AnimateableRef"); reference && registry;
         reference = reference->NextSiblingElement("AnimateableRef")) {
        const char* id = reference->Attribute("id");
        char* end = nullptr;
        const long long number = id ? std::strtoll(id, &end, 10) : 0;
        // The whole text must be a number: "12" is taken, while "12a", a name or an empty id is
        // skipped.
        if (!id || end == id || *end != '\0')
            continue;
        // The referenced widgets must be registered before this runs. An id that finds nothing, or
        // a widget without animation states, is passed over.
        const qvl_ptr<qvl_widget> found = registry->find_loaded(number, load_offset);
        if (auto* member = dynamic_cast<qvl_animateablebase*>(found.get()))
            add_member(member);
    }
}
