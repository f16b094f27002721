#pragma once
// The base of every element that the editor canvas draws with OpenGL:
// buttons, sliders, panels and routes as well as tracks, layers, clips, the
// playlist and the keystone editor.
//
// A widget has a box in the coordinates of its drawing context (top-level
// widgets draw in GUI units: the canvas is 17 units wide, y grows upwards), a
// registry id, a value normalised to 0..1 with a range for scaled access, a
// label, a parent and children found by label, a link to one other widget,
// routes, an animation and value conditions. Its constructor registers it
// with the widget registry, which owns it from then on; qvl_ptr pointers to
// it are emptied when it is destroyed.
#include "core/qvl_floatrect.h"
#include "widgets/qvl_kinds.h"
#include "widgets/qvl_linkmessage.h"
#include "widgets/qvl_mouseevent.h"
#include "widgets/qvl_ptr.h"
#include "widgets/qvl_ptrbase.h"

#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

// How far in front of a widget its own decorations (outlines, marks, knobs,
// captions) are drawn on the GUI's depth axis.
constexpr float qvl_depth_step = 0.01f;

class TiXmlElement;
class qvl_animvalue;
class qvl_conditions;
class qvl_route;
struct qvl_oscmessage;

class qvl_widget : public qvl_ptrbase {
public:
    // Edge flags: resizable edges (set by derived classes) and the edges that
    // the pointer is over (kept by the default mouse handling).
    enum : uint8_t {
        edge_left = 1,
        edge_right = 2,
        edge_top = 4,
        edge_bottom = 8,
        active_left = 16,
        active_right = 32,
        active_top = 64,
        active_bottom = 128,
    };

    qvl_widget();
    virtual ~qvl_widget();
    qvl_widget(const qvl_widget&) = delete;
    qvl_widget& operator=(const qvl_widget&) = delete;

    // ---- Virtual operations ----

    // The kind code (widgets/qvl_kinds.h).
    virtual int get_type() const = 0;
    virtual void set_x2(float x2);
    virtual void set_y2(float y2);
    virtual float get_width() const;
    virtual float get_height() const;
    virtual void set_bbox(float x1, float y1, float x2, float y2);
    // glTranslatef by width x a + b along x, or along y (the width, not the height).
    virtual void translate_x_by_width(float a, float b);
    virtual void translate_y_by_width(float a, float b);
    // Stamps the widget with the global clock; 4000 ms later, once the pointer
    // is not over it, it gets on_idle_timeout.
    virtual void arm_idle_timer();
    virtual void on_idle_timeout();
    virtual bool is_expanded() const;
    virtual void set_active_flag(bool active);
    // The pointer within 20 pixels of the screen rectangle.
    virtual bool is_mouse_near() const;
    // The pointer inside the screen rectangle, bounds included.
    virtual bool is_mouse_inside() const;
    // Passed to the command receiver; false without one.
    virtual bool send_command(const wxString& text);
    virtual void set_command_receiver(const qvl_ptr<qvl_widget>& receiver);
    virtual void on_mouse(qvl_mouseevent& event);
    // Records the screen rectangle for hit-testing and fills the box.
    virtual void draw();
    virtual void draw_shadow();
    virtual void draw_outline();
    // A small marker at the pointer, drawn while the widget is dragged away.
    virtual void draw_drag_marker();
    // The per-frame step of the widgets in the registry's update set:
    // animation, routes, conditions.
    virtual void update();
    virtual void scissor_to_screen_rect();
    // Scales the model-view so that the box spans w x h pixels.
    virtual void scale_to_pixels(float w, float h);
    virtual void translate_by_pixels(float x, float y);
    // Loads a model-view that maps the box onto the w x h pixel rectangle at (x, y).
    virtual void place_at_pixels(float w, float h, float x, float y);
    virtual void on_linked_value(const qvl_linkmessage& message);
    virtual void link_to(const qvl_ptr<qvl_widget>& target, int link_id);
    // A condition "left op right" over the variables value and millis; when it
    // holds, the target gets a link message with the value as link id. A
    // one-shot condition is removed once it has fired.
    virtual void add_condition(const wxString& expression, const qvl_ptr<qvl_widget>& target,
                               int value, bool one_shot);
    // The first child whose label, up to its first ':', equals the name
    // ignoring case.
    virtual qvl_ptr<qvl_widget> find_child(const wxString& name) const;
    virtual void set_parent(const qvl_ptr<qvl_widget>& parent);
    virtual qvl_ptr<qvl_widget> get_parent() const;
    // Translated unless the kind keeps its labels as given.
    virtual void set_label(const wxString& text);
    // Float or integer argument (the second when a message id leads) sets the
    // value; no argument sets 1. False for other argument types.
    virtual bool on_osc(const qvl_oscmessage& message, const wxString& message_id);
    // A widget dropped on this one: a device-map facet binds it to its
    // input; any other widget ignores it.
    virtual void bind_dropped_widget(const qvl_ptr<qvl_widget>& widget);
    // A widget released over a device-map facet (the registry's hover widget,
    // other than the widget itself) is bound by that facet.
    static void bind_if_dropped_on_facet(qvl_widget& widget);
    // Appends an "InnerWidget" element with the id, the box and the routes.
    virtual void save_xml(TiXmlElement& parent);
    // Reads an "InnerWidget" element (none: nothing happens).
    virtual void load_xml(const TiXmlElement* element, int64_t load_offset);
    virtual float get_value() const;
    virtual float get_default_value() const;
    // Clamps to 0..1; NaN gives 0.
    virtual void set_value(float value);
    virtual void set_default_value(float value);
    virtual void reset_to_default();
    virtual void undo();
    virtual void redo();
    virtual void on_press();
    virtual void on_release();
    // The box that an edge drag asks for; the box itself is not changed.
    virtual void on_resize(const qvl_floatrect& box);

    // ---- Identity, label and name ----

    uint32_t get_id() const { return id_; }
    wxString get_label() const { return label_; }
    wxString get_name() const { return name_; }
    bool has_name() const { return !name_.empty(); }
    // The name, or the id as six digits.
    wxString get_name_or_id() const;
    // Enters the name in the registry's name table.
    void set_name(const wxString& name);

    // ---- Box and screen rectangle ----

    const qvl_floatrect& get_box() const { return box_; }
    // Window pixels, y from the bottom, as the last default draw recorded it.
    qvl_floatrect get_screen_rect() const { return screen_rect_; }
    void copy_screen_rect(float rect[4]) const;

    // ---- Value ----

    // The stored normalised value, as routes read it.
    double raw_value() const { return value_; }
    float get_scaled_value() const;
    void set_scaled_value(float value);
    std::pair<double, double> get_range() const { return {min_, max_}; }
    void set_range(double min, double max);

    // ---- Flags and links ----

    bool is_pressed() const { return pressed_; }
    bool is_toggled() const { return toggled_; }
    void set_toggled(bool toggled) { toggled_ = toggled; }
    bool get_active_flag() const { return active_; }
    int get_link_id() const { return link_id_; }
    const qvl_ptr<qvl_widget>& get_link_target() const { return link_target_; }
    int64_t get_load_offset() const { return load_offset_; }
    uint8_t get_edge_flags() const { return edges_; }

    // ---- Children ----

    // Labels the child, appends it and makes this widget its parent.
    void add_child(const wxString& label, const qvl_ptr<qvl_widget>& child);
    qvl_ptr<qvl_widget> get_child(size_t i) const;
    size_t child_count() const { return children_.size(); }

    // ---- Animation, routes and conditions ----

    // Made on first use; the widget then joins the update set.
    qvl_animvalue& get_animation();
    void add_route(const qvl_ptr<qvl_route>& route, bool incoming);
    qvl_ptr<qvl_route> get_route_out(size_t i) const;
    qvl_ptr<qvl_route> get_route_in(size_t i) const;
    size_t route_out_count() const { return routes_out_.size(); }
    size_t route_in_count() const { return routes_in_.size(); }
    void remove_route(const qvl_route* route);
    // A route to the target unless one exists; throws "Null pointer" for an
    // empty target.
    void add_route_to(const qvl_ptr<qvl_widget>& target);
    // A route to the widget that the file id names within that document load.
    void add_route_to_id(int32_t file_id, int64_t load_offset);
    size_t condition_count() const;
    void clear_conditions();
    // The expressions of the pending conditions, oldest first.
    std::vector<wxString> condition_expressions() const;
    // Whether a condition of the value for the target is pending here.
    bool has_condition(const qvl_widget* target, int value) const;
    // Removes every condition of the value for the target.
    void remove_conditions(const qvl_widget* target, int value);

protected:
    // Enters the widget into the registry's update set (no registry, after
    // teardown: nothing happens).
    void join_update_set();
    // Resizable edges (edge_left ... edge_bottom).
    void set_resizable_edges(uint8_t edges);
    void set_screen_rect(const qvl_floatrect& rect) { screen_rect_ = rect; }
    // While the frame records hit rectangles: one more rectangle, in the
    // units of the current model-view as the box is, whose pointer events
    // come to this widget; the screen rectangle stays the box's.
    void record_hit_area(const qvl_floatrect& area);
    // The conditions made by add_condition; none before the first.
    qvl_conditions* conditions() const { return conditions_.get(); }

    qvl_floatrect box_{0, 0, 1, 1};

private:
    friend class qvl_conditions;

    bool test_edges(const qvl_mouseevent& event);
    void record_screen_rect();
    // The area's rectangle in window pixels under the current model-view and
    // the projection the hit list saved, and the window depth of its first
    // corner.
    qvl_floatrect hit_rect_of(const qvl_floatrect& area, double& depth) const;
    // The rectangle as a hit of this widget, cut to the scissor box.
    void add_hit(const qvl_floatrect& rect, double depth) const;
    void show_edge_cursor() const;
    void resize_by_edges(const qvl_mouseevent& event);

    uint32_t id_ = 0;
    bool pressed_ = false;
    bool toggled_ = false;
    int64_t load_offset_ = 0;
    int link_id_ = -33;
    qvl_ptr<qvl_widget> link_target_;
    // What the per-frame update reads, kept together.
    qvl_floatrect screen_rect_;
    std::unique_ptr<qvl_animvalue> animation_;
    std::unique_ptr<qvl_conditions> conditions_;
    std::vector<qvl_ptr<qvl_route>> routes_out_;
    double value_ = 0;
    qvl_ptr<qvl_widget> command_receiver_;
    wxString label_;
    bool active_ = true;
    float edge_offset_x_ = 0;
    float edge_offset_y_ = 0;
    float units_per_pixel_x_ = 0;
    float units_per_pixel_y_ = 0;
    uint8_t edges_ = 0;
    std::vector<qvl_ptr<qvl_route>> routes_in_;
    qvl_ptr<qvl_widget> parent_;
    std::vector<qvl_ptr<qvl_widget>> children_;
    float default_value_ = 0;
    double min_ = 0;
    double max_ = 1;
    wxString name_;
};

// Makes the widget a top-level widget of the registry (drawn last, in front).
void bring_to_front(qvl_widget* widget);
