#pragma once
// A text button that toggles like a choice and shows its on state in the red
// of its owner's colour. Its element is "Choice".
#include "widgets/qvl_choice.h"
#include "widgets/qvl_textbutton.h"

class qvl_toggleabletextbutton : public qvl_textbutton, public qvl_choice {
public:
    // Toggles on a release as a choice does; the link target hears of each
    // event once, through the text button's handling.
    void on_mouse(qvl_mouseevent& event) override;
    // When on, green and blue of the current colour are dropped; then the
    // text button's drawing.
    void draw() override;
    int get_type() const override { return qvl_choice::get_type(); }
    void set_value(float value) override { qvl_choice::set_value(value); }
    void save_xml(TiXmlElement& parent) override { qvl_choice::save_xml(parent); }
    void load_xml(const TiXmlElement* element, int64_t load_offset) override
    {
        qvl_choice::load_xml(element, load_offset);
    }
};
