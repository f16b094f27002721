#pragma once
// The keystone editor's side page "Pivot": what the selected pivots have in
// common (texture coordinates u and v, position in output pixels, colour),
// on two pages "Pos" and "Color". Each coordinate is edited only when all
// selected pivots share it; an edit writes the edited property alone into
// the pivots that share it (the colour into all of them) and passes over
// pivots that are gone. Main thread only.
#include "core/qvl_color.h"
#include "keystone/qvl_keystone2pivot.h"
#include "widgets/qvl_button.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_colorpicker.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_spinctrl.h"
#include "widgets/qvl_textbutton.h"

#include <wx/arrstr.h>

#include <vector>

class qvl_keystone2pivotcontrol : public qvl_button {
public:
    enum control_link : int { link_u = 0, link_v = 1, link_spin = 2, link_pixel_x = 3, link_pixel_y = 4, link_colour = 5 };
    // Which coordinate button the spin control edits.
    enum edit_target : int { edit_u = 0, edit_v = 1 };
    // What an edit changes.
    enum property : int { property_u, property_v, property_colour, property_x, property_y };

    // The pixel controls' ranges come from the render size at this moment:
    // -10 % to 110 % of it.
    qvl_keystone2pivotcontrol();
    ~qvl_keystone2pivotcontrol() override = default;

    int get_type() const override { return qvl_kind_keystone2pivotcontrol; }
    void on_mouse(qvl_mouseevent& event) override { qvl_widget::on_mouse(event); }
    void draw() override;
    void on_linked_value(const qvl_linkmessage& message) override;

    // Takes over a selection: the common values are shown, nothing changes.
    void set_pivots(const std::vector<qvl_ptr<qvl_keystone2pivot>>& selected);
    // Writes the control's value of the property into the pivots that share it.
    void apply(property edited);

    const std::vector<qvl_ptr<qvl_keystone2pivot>>& u_pivots() const { return u_list; }
    const std::vector<qvl_ptr<qvl_keystone2pivot>>& v_pivots() const { return v_list; }
    const std::vector<qvl_ptr<qvl_keystone2pivot>>& x_pivots() const { return x_list; }
    const std::vector<qvl_ptr<qvl_keystone2pivot>>& y_pivots() const { return y_list; }
    const std::vector<qvl_ptr<qvl_keystone2pivot>>& colour_pivots() const { return colour_list; }
    qvl_intcontrol& pixel_x_control() { return pixel_x_field; }
    qvl_intcontrol& pixel_y_control() { return pixel_y_field; }
    qvl_textbutton& u_control() { return u_button; }
    qvl_textbutton& v_control() { return v_button; }
    qvl_colorpicker& colour_control() { return picker; }
    qvl_choice2& page_control() { return page_selector; }
    bool shows_position_page() const;

private:
    void choose_coordinate(int link, qvl_textbutton& button, int target);
    void show_texcoord(const std::vector<qvl_ptr<qvl_keystone2pivot>>& list, qvl_textbutton& button,
                       const wxString& caption, bool first_axis, double& value);
    void draw_position_page();

    wxArrayString page_names;
    qvl_choice2 page_selector;
    qvl_spinctrl spin;
    qvl_textbutton u_button;
    qvl_textbutton v_button;
    qvl_intcontrol pixel_x_field{false, false};
    qvl_intcontrol pixel_y_field{false, false};
    qvl_colorpicker picker;
    int target = edit_u;
    bool ready = true;
    std::vector<qvl_ptr<qvl_keystone2pivot>> u_list;
    std::vector<qvl_ptr<qvl_keystone2pivot>> v_list;
    std::vector<qvl_ptr<qvl_keystone2pivot>> colour_list;
    std::vector<qvl_ptr<qvl_keystone2pivot>> x_list;
    std::vector<qvl_ptr<qvl_keystone2pivot>> y_list;
    qvl_color colour;
    double u_value = 0;
    double v_value = 0;
    double pixel_x = 0;
    double pixel_y = 0;
};
