#pragma once
// A button with two states, off (0) and on (1), toggled by a click: the check
// boxes of the editor's panels. Choices joined into a group behave like radio
// buttons: switching one on switches the others off. A single choice draws a
// cross when on, a grouped one a filled square. Its element is "Choice".
#include "widgets/qvl_button.h"

#include <functional>
#include <initializer_list>
#include <vector>

class qvl_choice : public virtual qvl_button {
public:
    qvl_choice();

    // A release toggles the value (exactly 0 becomes 1, anything above 0
    // becomes 0); the link target hears of the click once, with the value
    // after the toggle.
    void on_mouse(qvl_mouseevent& event) override;
    // The face; when on, a cross (single) or a filled square (grouped).
    void draw() override;
    int get_type() const override { return qvl_kind_choice; }
    // Stores the value as a button does; a value above 0.5 switches the other
    // members of the group off. Members that are gone are passed over.
    void set_value(float value) override;
    void save_xml(TiXmlElement& parent) override;
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;

    // Every listed choice joins the group of all the others.
    static void make_group(std::initializer_list<qvl_choice*> choices);
    bool is_grouped() const { return !group.empty(); }

protected:
    // Runs the action with the link target detached, so it hears nothing.
    void with_link_detached(const std::function<void()>& action);

private:
    std::vector<qvl_ptr<qvl_choice>> group;
};
