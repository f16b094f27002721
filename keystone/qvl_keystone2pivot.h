#pragma once
// One grid point of a keystone surface: a selectable handle whose position,
// an offset from its element's own position, is a control point of the
// element's warped surface, with texture and grid coordinates and a colour
// (whose alpha fades the surface there), and a list of animation states
// (position and colour) that an animation controller stores and blends.
//
// Its position children "xposition" and "yposition" set the offset clamped
// to -0.5..1.5, as receiver addresses reach them; such a change is neither
// published nor recorded for undo. Main thread only.
#include "core/qvl_color.h"
#include "keystone/keystone_pivot_animateable.h"
#include "keystone/qvl_animateable.h"
#include "widgets/qvl_selectablepivot.h"

#include <wx/gdicmn.h>

class qvl_keystone2element;

class qvl_keystone2pivot : public qvl_animateable<keystone_pivot_animateable>,
                           public qvl_selectablepivot<qvl_keystone2pivot> {
public:
    static constexpr const char* element_name = "Keystone2Pivot";
    // The range of offsets that the position children set.
    static constexpr float lowest_offset = -0.5f;
    static constexpr float highest_offset = 1.5f;

    // Texture and grid coordinates 0, the current GL colour.
    explicit qvl_keystone2pivot(qvl_keystone2element& owner);
    ~qvl_keystone2pivot() override = default;

    int get_type() const override { return qvl_kind_keystone2pivot; }
    // A press selects the pivot and opens the editor's "Pivot" page; then
    // the pivot's own handling, and every drag step is published.
    void on_mouse(qvl_mouseevent& event) override;
    // A square of 9 x 9 pixels with its outline, in the editor view.
    void draw() override;
    // Appends "Keystone2Pivot": u_coord, v_coord, "color", "Pivot" and the
    // states.
    void save_xml(TiXmlElement& parent) override;
    // Reads what save_xml writes (a missing part leaves its value), appends
    // the states and publishes the position.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    void set_x_from_forwarder(float value) override;
    void set_y_from_forwarder(float value) override;

    keystone_pivot_animateable get_state() const override;
    // State k at k, linear between neighbours, the last one held up to the
    // count; negative positions, positions from the count on and an empty
    // list change nothing. Not published.
    void apply_state(float position) override;
    // "Animateable" with one "AnimateableState" per state.
    void save_states(TiXmlElement& parent) const override;
    void load_states(const TiXmlElement& element) override;

    // Each setter publishes the position.
    void set_texcoords(double u, double v);
    wxRealPoint get_texcoords() const { return {u_coord, v_coord}; }
    void set_grid_coords(double u, double v);
    wxRealPoint get_grid_coords() const { return {grid_u, grid_v}; }
    void set_colour(const qvl_color& colour);
    const qvl_color& get_colour() const { return colour; }

    // The offset plus the element's position.
    wxRealPoint get_absolute_position() const;
    void set_absolute_position(double x, double y);
    bool owner_shows_construction() const;
    // "Null pointer" once the element is gone.
    qvl_keystone2element& owner() const { return *element; }

private:
    static float clamped_offset(float value);

    qvl_ptr<qvl_keystone2element> element;
    double u_coord = 0;
    double v_coord = 0;
    double grid_u = 0;
    double grid_v = 0;
    qvl_color colour;
};
