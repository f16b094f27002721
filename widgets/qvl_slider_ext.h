#pragma once
// The laid-out value control of layers, effects, the output stage and
// playlist cells: a caption, a bar and a spin control bound to the bar, side
// by side (0.4, 0.35 and 0.25 of the width). The bar takes values at once.
#include "widgets/qvl_layerslider.h"
#include "widgets/qvl_spinctrl.h"

#include <wx/string.h>

class qvl_slider_ext : public qvl_layerslider {
public:
    qvl_slider_ext();

    // The total width, at least 10, shared out among the three parts.
    void set_x2(float x2) override;
    void set_y2(float y2) override;
    float get_width() const override;
    void draw() override;
    // Loads as a slider but keeps the layout its owner gave it.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;

    void set_caption(const wxString& text) { caption = text; }
    qvl_spinctrl& spin_control() { return spin; }

private:
    qvl_spinctrl spin;
    qvl_floatrect caption_box{0, 0, 8, 1};
    wxString caption;
};
