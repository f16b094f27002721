#pragma once
// The keystone editor's side page "Element": mesh precision ("Grade"),
// pivot grid size ("Pivots"), rotation and scale of the selected elements
// at once (a setting is edited only when all selected elements share it);
// their place in the drawing order; duplicating one element; a 3DS scene of
// one element with its projector and viewer and their fields of view; and
// the helper picture of the skin ("skin/keystone/<size>/<name>.png") that
// the selected elements show instead of the video. Elements that are gone
// are passed over. It is also the base of the grabbers' pages, which draw a
// face of their own. Main thread only.
#include "keystone/qvl_keystone2element.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_intcontrol.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widget.h"

#include <wx/arrstr.h>

#include <array>
#include <vector>

class qvl_keystone2elementcontrol : public qvl_widget {
public:
    enum control_link : int {
        link_grade = 10000,
        link_pivots = 10001,
        link_rotation = 10002,
        link_scale = 10003,
        link_to_end = 10004,
        link_towards_end = 10005,
        link_towards_start = 10006,
        link_to_start = 10007,
        link_duplicate = 10008,
        link_load_3ds = 10009,
        link_viewer = 10010,
        link_projector = 10011,
        link_viewer_fov = 10012,
        link_projector_fov = 10013,
        link_helper_picture = 10014,
        link_helper_size = 10015,
    };
    // The control's rotation is in tenths of a degree: the element's
    // frotation (units of 10 degrees) times 100.
    static constexpr int rotation_per_unit = 100;
    // The picture choice's entry that shows the video.
    static constexpr const char* video_entry = "Video";

    qvl_keystone2elementcontrol();
    ~qvl_keystone2elementcontrol() override;

    int get_type() const override { return qvl_kind_keystone2elementcontrol; }
    void draw() override;
    // The reports of the controls: changed values are applied, releases of
    // the buttons and choices act.
    void on_linked_value(const qvl_linkmessage& message) override;

    // Takes over the selected elements and shows what they share; nothing
    // changes. An empty list keeps the controls as they are.
    virtual void set_elements(const std::vector<qvl_ptr<qvl_keystone2element>>& selected);
    // Writes the four settings into the elements that share them; a grade
    // or a grid that would make the layout larger than it may be is refused
    // and the field shows the value the elements keep.
    void apply_values();
    // Forgets the elements (the keystone file does so before it replaces
    // them).
    void clear_elements() { elements.clear(); }
    // The one element of the list; with none or several an empty pointer,
    // reported ("Error: Nothing selected", "Error: More than one element
    // selected") when asked to.
    qvl_ptr<qvl_keystone2element> get_single_element(bool report) const;
    // Shows the elements afresh.
    void refresh();

    const std::vector<qvl_ptr<qvl_keystone2element>>& get_elements() const { return elements; }
    qvl_intcontrol& grade() { return grade_field; }
    qvl_intcontrol& pivots() { return pivots_field; }
    qvl_intcontrol& rotation() { return rotation_field; }
    qvl_intcontrol& scale() { return scale_field; }
    qvl_textbutton& order_button(size_t i) { return order_fields[i]; }
    qvl_textbutton& duplicate_button() { return duplicate_field; }
    qvl_textbutton& load_3ds_button() { return load_3ds_field; }
    qvl_choice2& projector_choice() { return projector_field; }
    qvl_choice2& viewer_choice() { return viewer_field; }
    qvl_intcontrol& projector_fov() { return projector_fov_field; }
    qvl_intcontrol& viewer_fov() { return viewer_fov_field; }
    qvl_choice2& helper_picture_choice() { return picture_field; }
    qvl_choice2& helper_size_choice() { return size_field; }
    const wxArrayString& helper_pictures() const { return picture_names; }
    const wxArrayString& helper_sizes() const { return size_names; }

private:
    // The pivots field's grid for the elements that share one; a grid that
    // would make the layout larger than it may be is refused (named in the
    // log) and the elements keep their pivots.
    void apply_pivots();
    // Whether the editor's layout takes a change that made it larger (see
    // qvl_keystone2::growth_allowed).
    static bool layout_takes(const wxString& change);
    void set_up_order_buttons(const qvl_ptr<qvl_widget>& self);
    void set_up_scene_controls(const qvl_ptr<qvl_widget>& self);
    void set_up_helper_choices(const qvl_ptr<qvl_widget>& self);
    void show_scene(const qvl_keystone2element& first);
    void load_3ds();
    void choose_helper_picture();
    void draw_right_column();
    void draw_left_column();

    std::vector<qvl_ptr<qvl_keystone2element>> elements;
    qvl_intcontrol grade_field{false, false};
    qvl_intcontrol pivots_field{false, false};
    qvl_intcontrol rotation_field{false, false};
    qvl_intcontrol scale_field{false, false};
    std::array<qvl_textbutton, 4> order_fields;
    qvl_textbutton load_3ds_field;
    // The first element's camera names, copied when the page is filled.
    wxArrayString projector_names;
    wxArrayString viewer_names;
    qvl_choice2 projector_field;
    qvl_choice2 viewer_field;
    qvl_intcontrol viewer_fov_field{false, false};
    qvl_intcontrol projector_fov_field{false, false};
    qvl_textbutton duplicate_field;
    wxArrayString size_names;
    wxArrayString picture_names;
    qvl_choice2 size_field;
    qvl_choice2 picture_field;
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
