#pragma once
// The plain slider: a bar that shows and sets one normalised value. A click
// enlarges it to its enlarged box; a press or drag inside the enlarged bar
// sets the value from the pointer; a double click resets it; after 4 seconds
// without the pointer it shrinks back. Releasing a drag with Shift over
// another slider or a scroll bar makes a route to it. Readers of the value see
// it mapped onto loval..hival. Its element is "Slider".
#include "widgets/qvl_widget.h"

class qvl_slider : public qvl_widget {
public:
    qvl_slider();

    int get_type() const override { return qvl_kind_slider; }
    // The edge of the box, the enlarged box and the normal box.
    void set_x2(float x2) override;
    void set_y2(float y2) override;
    // The box, the enlarged and the normal box: always expanded.
    void set_bbox(float x1, float y1, float x2, float y2) override;
    void arm_idle_timer() override { expand(); }
    void on_idle_timeout() override { collapse(); }
    bool is_expanded() const override;
    void on_mouse(qvl_mouseevent& event) override;
    // The owner sets the colour; the bar is lighter while expanded. A
    // horizontal slider under the pointer shows its value on a dark plate.
    void draw() override;
    void save_xml(TiXmlElement& parent) override;
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // loval + (hival - loval) x value.
    float get_value() const override;
    // Stores the value and tells the link target (state 4).
    void set_value(float value) override;

    // Arms the idle timer and takes the enlarged box, keeping the box it had.
    void expand();
    // Back to the normal box, unless that has no area.
    void collapse();
    void set_enlarged_box(const qvl_floatrect& box) { enlarged_box = box; }
    void set_output_range(float low, float high);

    bool horizontal = false;

protected:
    // Where the pointer lies along the slider, 0..1 in steps of 1/1000.
    static float pointer_fraction(const qvl_mouseevent& event);
    void notify_link_target(float value, int state);
    // While the pointer is over a horizontal slider: its value at the left
    // end, on a plate of its own.
    void draw_value();

    qvl_floatrect enlarged_box{0, -2, 1, 4};
    qvl_floatrect normal_box{0, 0, 0, 0};
    float loval = 0;
    float hival = 1;
};
