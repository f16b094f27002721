#pragma once
// A curve editor and a transfer curve in one widget: an ordered list of
// control points (pivots that the user drags up and down) and a smooth
// uniform Catmull-Rom curve through them, whose y value limited to 0..1 is
// the function value (evaluate). Every rebuild moves the inner points back
// to even spacing in x, so the user edits y values at fixed x positions and
// the x range through the first and last point. A double click inserts a
// point. Outside the x range the curve is held, repeated or mirrored
// (repeat mode). Owners draw it where they like with draw_curve and save it
// inside their own documents (element "SplineCurve").
//
// Values are remembered per curve parameter until the curve changes; the
// curve is drawn from a display list compiled when it changed.
#include "widgets/qvl_curve_memo.h"
#include "widgets/qvl_pivot.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>
#include <wx/gdicmn.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class wxStringTokenizer;

struct qvl_curve_point {
    float x;
    float y;
    float z;
};

// The point at u of the uniform Catmull-Rom curve through the first n
// points, parametrised by point index (u = 0 the first point, u = 1 the
// last), its ends clamped.
qvl_curve_point catmull_rom_point(size_t n, const std::vector<qvl_curve_point>& p, float u);

class qvl_splinecontrol : public qvl_widget {
public:
    // The link state with which owners hear of a curve changed with the mouse.
    static constexpr int curve_changed_state = 10;
    // Repeat modes: how x outside the points' x range maps onto the curve.
    enum : int32_t { repeat_clamp = 0, repeat_repeat = 1, repeat_ping_pong = 2 };
    // The most parameters remembered at once (a rebuild alone evaluates up
    // to 4097).
    static constexpr size_t memo_capacity = 16384;

    // The identity curve through five points.
    qvl_splinecontrol();
    ~qvl_splinecontrol() override;

    int get_type() const override { return qvl_kind_splinecontrol; }
    // The widget's handling, passed on to the link target; a double click
    // between two points inserts one there.
    void on_mouse(qvl_mouseevent& event) override;
    // Drags and releases of the points change the curve (passed on as
    // curve_changed_state); everything is passed on to the link target.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Appends "SplineCurve" with one "Pivot" per point.
    void save_xml(TiXmlElement& parent) override;
    // Replaces the points by those of the "SplineCurve" child, if it has any;
    // on a failure, or without points, the old ones stay.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // The control's own value never changes.
    void set_value(float) override {}

    void construct_with_points(const std::vector<wxRealPoint>& points);
    void set_points(const std::vector<wxRealPoint>& points, int32_t mode);
    void set_repeat_mode(int32_t mode);
    void set_crosshairs(bool horizontal, bool vertical);
    // The curve value at x, 0..1; 0 without points.
    double evaluate(double x);
    // The curve (and the points when active) in the box, from the origin.
    void draw_curve(bool active);
    // Token n (1 .. number of points) and a label: that child of point n
    // ("xposition", "yposition"); empty when nothing matches.
    qvl_ptr<qvl_widget> resolve_pivot_address(wxStringTokenizer& tokens);

    size_t point_count() const { return control_points.size(); }
    qvl_pivot& point(size_t i) const { return *control_points[i]; }
    bool is_dirty() const { return dirty; }
    GLuint get_display_list() const { return display_list; }
    size_t memo_size() const { return memo.size(); }

private:
    qvl_pivot* make_pivot();
    void add_pivot(float x, float y);
    void clear_pivots();
    void mark_dirty();
    double normalize(double x) const;
    void rebuild();
    void compile_curve(float x0, float x1);
    void insert_at(float fx, float fy);

    int32_t repeat_mode = repeat_clamp;
    bool dirty = true;
    GLuint display_list = 0;
    std::vector<qvl_ptr<qvl_pivot>> control_points;
    qvl_curve_memo memo{memo_capacity};
    // The points as the memo's values were computed from them, taken with
    // the first value after the memo was emptied.
    std::vector<qvl_curve_point> memo_points;
};
