#pragma once
// A small draggable handle: a button with a position in its parent's units, a
// uniform scale and an undo history of its positions. Its owner draws it where
// it stands with a box of a fixed size in screen pixels (draw_at). Pivots that
// are not single move together: pressing one puts it into the class-wide drag
// set, whose members all follow the pointer. The position is also reachable
// as the two child widgets "xposition" and "yposition".
#include "widgets/qvl_button.h"
#include "widgets/qvl_undoable.h"
#include "widgets/qvl_valueforwarder.h"

#include <wx/gdicmn.h>

#include <set>

class qvl_pivot : public qvl_button, public qvl_undoable<wxRealPoint> {
public:
    explicit qvl_pivot(bool single = false);
    ~qvl_pivot() override;

    // The button's handling; a press starts a drag (of the drag set unless
    // single), a drag moves by the pointer's way since the press. Drags within
    // 10 pixels of the canvas's edges are ignored.
    void on_mouse(qvl_mouseevent& event) override;
    int get_type() const override { return qvl_kind_pivot; }
    // Appends a "Pivot" element with scale and translation and the "Button"
    // child.
    void save_xml(TiXmlElement& parent) override;
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;

    // A step back in the history; the link target then hears state 1.
    void undo() override;
    void redo() override;
    virtual void set_position(double x, double y);
    virtual wxRealPoint get_position() const;
    // The history records the position before the first drag and after
    // every drag.
    void on_release() override;
    void on_press() override;
    // Tells the link target (state 12) and sets the two position children.
    virtual void publish_position();

    wxRealPoint get_state() override { return get_position(); }
    void set_state(wxRealPoint point) override { set_position(point.x, point.y); }

    // The position and the offsets of the position children at once.
    void set_translation(float x, float y);
    // Draws the pivot at its position with a box of a x b screen pixels.
    void draw_at(int a, int b);
    void draw_square(int a) { draw_at(a, a); }
    void draw_outline_at(int a, int b);
    void draw_outline_square(int a) { draw_outline_at(a, a); }

    // The callbacks of the position children.
    virtual void set_x_from_forwarder(float value);
    virtual void set_y_from_forwarder(float value);

    // Moves every member of the drag set from its drag start by (dx, dy).
    static void move_drag_set(float dx, float dy);
    static void store_drag_set_start();
    static std::set<qvl_pivot*>& drag_set();

    float scale = 1;
    float trans_x = 0;
    float trans_y = 0;
    float trans_z = 0;
    bool show_hline = false;
    bool show_vline = false;
    bool clamp_to_unit = false;
    double forward_offset_x = 0;
    double forward_offset_y = 0;

protected:
    // Push, translate to the position and scale, as drawing does.
    void enter_position_frame() const;
    void move_from_start(float dx, float dy);
    bool is_single() const { return single; }

private:
    void draw_crosshairs();

    float press_x = 0;
    float press_y = 0;
    float start_x = 0;
    float start_y = 0;
    bool single;
    float pixel_factor_x = 1;
    float pixel_factor_y = 1;
    qvl_valueforwarder<qvl_pivot> xposition;
    qvl_valueforwarder<qvl_pivot> yposition;
};
