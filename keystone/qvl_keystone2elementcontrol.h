#pragma once
// The keystone editor's side page "Element": mesh precision ("Grade"),
// pivot grid size ("Pivots"), rotation and scale of the selected elements
// at once. A setting is edited only when all selected elements share it;
// elements that are gone are passed over. Main thread only.
#include "keystone/qvl_keystone2element.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_widget.h"

#include <vector>

class qvl_keystone2elementcontrol : public qvl_widget {
public:
    enum control_link : int { link_grade = 10000, link_pivots = 10001, link_rotation = 10002, link_scale = 10003 };
    // The control's rotation is in tenths of a degree: the element's
    // frotation (units of 10 degrees) times 100.
    static constexpr int rotation_per_unit = 100;

    qvl_keystone2elementcontrol();
    ~qvl_keystone2elementcontrol() override = default;

    int get_type() const override { return qvl_kind_keystone2elementcontrol; }
    void draw() override;
    // A changed value of the four controls is applied.
    void on_linked_value(const qvl_linkmessage& message) override;

    // Takes over the selected elements and shows what they share; nothing
    // changes. An empty list keeps the controls as they are.
    virtual void set_elements(const std::vector<qvl_ptr<qvl_keystone2element>>& selected);
    // Writes the four settings into the elements that share them.
    void apply_values();
    // Forgets the elements (the keystone file does so before it replaces
    // them).
    void clear_elements() { elements.clear(); }

    const std::vector<qvl_ptr<qvl_keystone2element>>& get_elements() const { return elements; }
    qvl_intcontrol& grade() { return grade_field; }
    qvl_intcontrol& pivots() { return pivots_field; }
    qvl_intcontrol& rotation() { return rotation_field; }
    qvl_intcontrol& scale() { return scale_field; }

private:
    std::vector<qvl_ptr<qvl_keystone2element>> elements;
    qvl_intcontrol grade_field{false, false};
    qvl_intcontrol pivots_field{false, false};
    qvl_intcontrol rotation_field{false, false};
    qvl_intcontrol scale_field{false, false};
    bool applying = true;
    std::vector<qvl_ptr<qvl_keystone2element>> precision_list;
    std::vector<qvl_ptr<qvl_keystone2element>> pivots_list;
    std::vector<qvl_ptr<qvl_keystone2element>> rotation_list;
    std::vector<qvl_ptr<qvl_keystone2element>> scale_list;
    int recorded_scale = 100;
    int recorded_precision = 0;
    int recorded_pivots = 0;
    double recorded_rotation = 0;
};
