#pragma once
// A zoom and pan overview: a small widget that shows a picture of the whole
// working area (a texture its owner supplies), marks the visible part as a
// rectangle and lets the user choose that part by dragging a rubber band
// (zoom to it), by dragging the rectangle (pan), by eight small buttons (view
// history back and forward, zoom in and out by 10 %, pan by 10 %) or by a
// double click (the whole area). The owner applies the chosen view with
// apply_view before drawing its content. Every release records the view in
// the navigator's own history of at most ten views.
#include "widgets/qvl_addbutton.h"
#include "widgets/qvl_arrowbutton.h"
#include "widgets/qvl_draggeablearea.h"
#include "widgets/qvl_stepnextbutton.h"
#include "widgets/qvl_stepprevbutton.h"
#include "widgets/qvl_subtractbutton.h"
#include "widgets/qvl_undoable.h"

#include <GL/glew.h>

#include <cstdint>

struct t_qvl_navigator_undo_struct {
    qvl_floatrect view_rect;
    qvl_floatrect view_clamped;
    qvl_floatrect full_rect;
    qvl_floatrect view_screen_rect;
    double offset_x = 0;
    double offset_y = 0;
    double zoom = 1;
};

class qvl_navigator : public qvl_draggeablearea, public qvl_undoable<t_qvl_navigator_undo_struct> {
public:
    // Link ids of the buttons.
    enum : int {
        link_undo = 0,
        link_redo = 1,
        link_zoom_in = 2,
        link_zoom_out = 3,
        link_right = 4,
        link_left = 5,
        link_up = 6,
        link_down = 7,
    };

    qvl_navigator();
    ~qvl_navigator() override = default;

    int get_type() const override { return qvl_kind_navigator; }
    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;
    // Releases of the eight buttons.
    void on_linked_value(const qvl_linkmessage& message) override;
    // The view history moves only through the navigator's own buttons.
    void undo() override {}
    void redo() override {}

    t_qvl_navigator_undo_struct get_state() override;
    void set_state(t_qvl_navigator_undo_struct state) override;

    // Multiplies the model-view by the view's scale, then its translation.
    void apply_view() const;
    // The whole area, the identity transform, and a history entry.
    void reset_view();
    // The clamped and screen rectangles and the transform from view_rect.
    void update_view();

    const qvl_floatrect& get_view_rect() const { return view_rect; }
    const qvl_floatrect& get_view_clamped() const { return view_clamped; }
    double get_offset_x() const { return offset_x; }
    double get_offset_y() const { return offset_y; }
    double get_zoom() const { return zoom; }

    // Written by the owner: the picture of the whole area and the texture
    // coordinates of its right and top edges; 0 draws no picture.
    GLuint overview_texture = 0;
    double texture_u = 0;
    double texture_v = 0;

private:
    void press(qvl_mouseevent& event);
    // Adds the amounts to the corners of view_rect (in double precision).
    void shift_view(double dx1, double dy1, double dx2, double dy2);
    void move_view(const qvl_mouseevent& event);
    void record_view();
    void draw_overview();
    void draw_label();
    void draw_view_rect();
    void draw_buttons();
    void draw_button_at(qvl_button& button, float x_pixels);

    qvl_floatrect view_rect{0, 0, 1, 1};
    qvl_floatrect view_clamped{0, 0, 1, 1};
    qvl_floatrect full_rect{0, 0, 1, 1};
    qvl_floatrect view_screen_rect;
    bool moving_view = false;
    int32_t press_x = 0;
    int32_t press_y = 0;
    double offset_x = 0;
    double offset_y = 0;
    double zoom = 1;
    qvl_stepnextbutton redo_button;
    qvl_stepprevbutton undo_button;
    qvl_addbutton zoom_in_button;
    qvl_subtractbutton zoom_out_button;
    qvl_arrowbutton arrow_right;
    qvl_arrowbutton arrow_left;
    qvl_arrowbutton arrow_up;
    qvl_arrowbutton arrow_down;
};
