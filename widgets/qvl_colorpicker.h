#pragma once
// The colour control of the toolkit: a panel that edits one RGBA colour
// through red, green, blue and alpha sliders, hue, saturation and value
// sliders, a brightness slider applied to a picked base colour, the system's
// colour dialog (double click) and an eyedropper (drag from the picker over
// any pixel of the window). Compact, it shows a hue wheel, a swatch and the
// brightness slider; open (the disclosure choice in its header), the seven
// slider rows. Every change ends in a notification of the link target with
// colour_changed_state.
#include "core/qvl_color.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_openpanelchoice.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_textbutton.h"

#include <GL/glew.h>

#include <array>

class qvl_colorpicker : public qvl_button {
public:
    static constexpr int colour_changed_state = 14;
    // Link ids of the sliders.
    enum : int {
        link_red = 0,
        link_green = 1,
        link_blue = 2,
        link_alpha = 3,
        link_brightness = 4,
        link_hue = 5,
        link_saturation = 6,
        link_value = 7,
    };

    qvl_colorpicker();
    ~qvl_colorpicker() override = default;

    int get_type() const override { return qvl_kind_colorpicker; }
    // A double click opens the colour dialog, a drag picks the colour under
    // the pointer, a release tells the link target.
    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;
    // Slider changes recompute the colour.
    void on_linked_value(const qvl_linkmessage& message) override;
    // The caption shows the label.
    void set_label(const wxString& text) override;
    // Appends "ColorPicker" with the four components and the "Button" child.
    void save_xml(TiXmlElement& parent) override;
    // Reads the components (a missing one reads 0) and the widget data; the
    // sliders stay where they are.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;

    // Stores the colour, moves the sliders to it and tells the link target.
    void set_color(float r, float g, float b, float a);
    // Red, green, blue and 1 as alpha.
    qvl_color get_color() const;
    float get_alpha() const { return alpha; }
    // The slider of the name ("red", "green", "blue", "alpha", "hue",
    // "saturation", "value"; exactly); empty for any other name.
    qvl_ptr<qvl_widget> find_component(const wxString& name);
    // The name that find_component knows the slider by; empty for any widget
    // that is none of the picker's sliders.
    wxString component_name(const qvl_widget* slider) const;

    qvl_slider& get_brightness_slider() { return brightness_slider; }
    void set_base_color(const qvl_color& color) { base_color = color; }
    bool is_open() const { return panel_choice.get_value() > 0.5f; }
    qvl_openpanelchoice& get_panel_choice() { return panel_choice; }

private:
    // The sliders that find_component names: red, green, blue, alpha, hue,
    // saturation and value.
    static constexpr size_t component_count = 7;
    struct component {
        const char* name;
        const qvl_slider_ext* slider;
    };
    std::array<component, component_count> components() const;

    void pick_from_screen(const qvl_mouseevent& event);
    void run_colour_dialog();
    void from_brightness();
    void from_sliders(int link_id);
    void notify_link_target();
    void draw_header(bool with_swatch);
    void draw_open();
    void draw_compact();
    void draw_hue_wheel();

    qvl_button swatch;
    qvl_textbutton caption_button;
    qvl_slider_ext red_slider;
    qvl_slider_ext blue_slider;
    qvl_slider_ext green_slider;
    qvl_slider_ext hue_slider;
    qvl_slider_ext saturation_slider;
    qvl_slider_ext value_slider;
    qvl_slider_ext alpha_slider;
    qvl_slider brightness_slider;
    qvl_openpanelchoice panel_choice;
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
    qvl_color base_color;

    // One for every picker: set while a picker recomputes its colour, so
    // that the sliders it moves do not start another recomputation.
    static inline bool recompute_guard = false;
    static inline GLuint hue_wheel_list = 0;
};
