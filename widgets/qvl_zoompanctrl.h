#pragma once
// One pad to scale and shift a view: pressing in the lower half of the pad
// and moving the pointer up or down zooms, pressing in the upper half and
// moving it pans, for as long as the button is held and the faster the
// farther the pointer is from the press point; a percent field beside the
// pad shows the scale and takes typed values; a double click resets. The
// owner applies the view with apply_transform.
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_widget.h"

#include <cstdint>

class qvl_zoompanctrl : public qvl_widget {
public:
    qvl_zoompanctrl();
    ~qvl_zoompanctrl() override = default;

    int get_type() const override { return qvl_kind_zoompanctrl; }
    // Forwards the event to the link target; a press chooses zoom (lower
    // half) or pan (upper half), a double click resets.
    void on_mouse(qvl_mouseevent& event) override;
    // The percent field, the pad, and the zoom or pan of this frame while
    // the pad is held.
    void draw() override;
    // The percent field's reports set the scale.
    void on_linked_value(const qvl_linkmessage& message) override;

    // Multiplies the model-view by the scale, then by the translation (with
    // z = 1).
    void apply_transform() const;
    // No translation, scale 1 (100 %).
    void reset();

    double get_pan_x() const { return pan_x; }
    double get_pan_y() const { return pan_y; }
    double get_scale() const { return scale_x; }
    qvl_intcontrol& get_percent_control() { return percent_control; }

private:
    void zoom_or_pan();

    double pan_x = 0;
    double pan_y = 0;
    double scale_x = 1;
    double scale_y = 1;
    int32_t press_x = 0;
    int32_t press_y = 0;
    bool zoom_mode = false;
    qvl_intcontrol percent_control{false, false};
};
