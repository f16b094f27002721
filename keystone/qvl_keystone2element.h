#pragma once
// One projection surface of the keystone editor: a grid of n x n keystone
// pivots (n from 2 to 8), stored column by column (index = column x n +
// row), drawn every frame as an evaluator surface of iprecision x iprecision
// steps (evaluated on the CPU when the pivots change, see qvl_keystone_mesh)
// that carries the composite, a helper picture of the skin or a
// soft-edge ramp onto the output. The element is itself a pivot: its
// position moves the whole grid, whose pivots are offsets from it; it can be
// selected, and dragged while its construction is shown. Grabbers build on
// it. Positions are output units: the render area spans 0..1 in x and y.
//
// Types: 0 plain surface, 1 to 3 with a soft overlap on the last, the first
// or both columns, 4 the mask's quad, 5 and 6 soft edges with a rising or
// falling ramp, 7 to 10 grabbers.
//
// Main thread only; drawing with the main canvas's context current.
#include "core/qvl_floatrect.h"
#include "keystone/qvl_keystone2pivot.h"
#include "keystone/qvl_keystone_mesh.h"
#include "widgets/qvl_deletebutton.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_selectablepivot.h"
#include "widgets/qvl_skin_picture.h"

#include <GL/glew.h>
#include <wx/arrstr.h>

#include <cstdint>
#include <memory>
#include <vector>

class qvl_scene3ds;
class qvl_scene3ds_picture;
class qvl_splinecontrol;

class qvl_keystone2element : public qvl_selectablepivot<qvl_keystone2element> {
public:
    enum element_type : int32_t {
        type_plain = 0,
        type_overlap_last = 1,
        type_overlap_first = 2,
        type_overlap_both = 3,
        type_mask = 4,
        type_ramp_rising = 5,
        type_ramp_falling = 6,
        type_grabber = 7,
        type_grabber_uvra = 8,
        type_grabber_dmx = 9,
        type_grabber_ip = 10,
    };
    // Link ids of the delete button and the ramp's curve.
    enum : int { link_delete = 10000, link_spline = 10001 };
    // The grid and mesh sizes an element keeps to.
    static constexpr int fewest_pivots = 2;
    static constexpr int most_pivots = 8;
    static constexpr int lowest_precision = 2;
    static constexpr int highest_precision = 128;
    // Side of the soft-edge ramp texture.
    static constexpr int ramp_side = 256;

    // n pivots per side (limited to 2..8), iprecision mesh steps (2..128),
    // the type, the rectangle of the grid's offsets (x1, y1 the first column
    // and row), the texture coordinates at its corners and the soft overlap.
    qvl_keystone2element(int n, int precision, int element_type, const qvl_floatrect& corners,
                         const qvl_floatrect& texture_range, float overlap);
    ~qvl_keystone2element() override;

    int get_type() const override { return qvl_kind_keystone2element; }
    // A press selects the element and opens the editor's "Element" page; a
    // double click shows or hides the construction; the element is dragged
    // only while its construction is shown.
    void on_mouse(qvl_mouseevent& event) override;
    // The editor view: the surface (plain surfaces at fopacity), and with the
    // construction its border, grid lines, pivots and ramp curve; then the
    // handle.
    void draw() override;
    // Appends "Keystone2Element" with the element's settings, its own pivot,
    // its pivots and the ramp's curve.
    void save_xml(TiXmlElement& parent) override;
    // What the layout's key holds of the element: its element as saved, with
    // what is quick to compare in place of what is slow to print.
    virtual void save_key(TiXmlElement& parent) { save_xml(parent); }
    // Reads "Keystone2Element" into this element: a fresh grid of the stored
    // size, then the stored pivots. A grid size or precision out of range is
    // limited and reported; a failure is reported and leaves what was read.
    // A soft edge stored without its curve gets the default curve, reported.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // The last load_xml found fewer pivots than the grid holds.
    bool lacks_pivots() const { return pivots_missing; }
    // The delete button (asks first) and the ramp's curve.
    void on_linked_value(const qvl_linkmessage& message) override;

    // Output drawing: the warped surface at the element's position with the
    // texture the caller bound.
    virtual void draw_mesh();
    // Binds what the surface shows to GL_TEXTURE_2D of the active unit: a
    // helper picture, the ramp (soft edges) or the composite.
    virtual void bind_source_texture();
    // The per-frame preparation before any drawing: the picture of the 3DS
    // scene when the element has one; grabbers read their region of the
    // previous output here.
    virtual void before_draw_and_render();
    virtual void get_grab_size(int32_t& width, int32_t& height) const;
    // Copies the last grab into a buffer of grab width x height x 4 bytes;
    // nothing for an element that grabs nothing.
    virtual void read_pixels(uint8_t* buffer) const;
    // The factors of the pivots' texture coordinates when drawn.
    virtual void get_texcoord_scale(double& s, double& t) const;
    // Grabbers keep their grid of 2 x 2 pivots, whatever the element page or
    // a file asks.
    virtual bool fixed_grid() const { return false; }

    // A fresh n x n grid over the corner and texture rectangles; scale 100,
    // rotation 0. Every pivot edit is lost.
    void build_grid();
    void apply_scale();
    void apply_rotation();
    // The pivots leave the animation set they are in.
    void leave_animation_set();
    // Appends the pivots in grid order.
    void get_pivots(std::vector<qvl_ptr<qvl_keystone2pivot>>& list) const;
    // The pivot that the five tokens "pivot", "col", c, "row", r from
    // tokens[first] name (c and r from 1, words case-sensitive); empty when
    // anything does not match.
    qvl_ptr<qvl_keystone2pivot> find_pivot(const wxArrayString& tokens, size_t first) const;
    // Steps the selected pivots through the grid with an arrow key.
    void move_pivot_selection(int key_code);
    // Turns stored texture coordinates of old files (scaled by the render's
    // texture extent) into 0..1.
    void convert_old_texcoords();
    // Every pivot sits where its grid place falls on the output's unit
    // square, at depth 0: the surface covers the output unwarped.
    bool covers_output_unwarped() const;
    // What the surface's evaluators take from the pivots (editor_view:
    // plain surfaces and the mask at fopacity).
    qvl_keystone_mesh::controls evaluator_controls(bool editor_view) const;
    // The surface's mesh, evaluated again only when what the evaluators
    // take has changed since it was drawn last.
    const qvl_keystone_mesh& surface_mesh(bool editor_view);
    // The surface multisampled, soft edges in white, others in their
    // pivots' colours.
    void draw_surface(bool editor_view);
    // The evaluator map of the pivots' positions, which the construction's
    // lines are evaluated from.
    void load_vertex_map() const;
    // The centre marker with the delete button, the pivots the construction
    // shows over it, and the name label.
    void draw_handle();
    // The pivots the construction shows, where the element stands.
    virtual void draw_pivots();
    // The soft-edge ramp from the curve; "Null pointer" without a curve.
    void build_ramp_texture();
    // The first element of the type in the list; none when it holds none.
    static qvl_ptr<qvl_keystone2element> first_of_type(const std::vector<qvl_ptr<qvl_keystone2element>>& elements,
                                                       int element_type);

    const qvl_ptr<qvl_splinecontrol>& get_spline() const { return spline; }
    GLuint get_own_texture() const { return own_texture; }
    wxString get_element_name() const { return name_button.get_text(); }
    void set_element_name(const wxString& name) { name_button.set_text(name); }
    const qvl_floatrect& get_corners() const { return corners; }
    const qvl_floatrect& get_texture_range() const { return texture_range; }
    size_t pivot_count() const { return pivots.size(); }
    const qvl_ptr<qvl_keystone2pivot>& pivot(size_t i) const { return pivots.at(i); }
    // Set while the name is shown beside the handle; counts down per draw.
    double name_timer = 0;

    wxString helper_texture;
    wxString helper_texture_size;
    int32_t type;
    int32_t iprecision;
    int32_t inumpivots;
    int32_t iscale = 100;
    float overlap;
    float fopacity = 0.2f;
    double frotation = 0;
    bool bshowconstruction = false;
    bool deletable = true;
    // Whether the output's keystone pass has drawn the surface.
    bool drawn_by_output = false;
    wxString mesh_file;
    wxString mesh_current_viewer;
    wxString mesh_current_projector;
    wxArrayString viewer_names;
    wxArrayString projector_names;
    double projector_fov = 60;
    double viewer_fov = 60;

    // ---- 3DS scene ----

    // The file's scene becomes the element's source, seen from the first
    // viewer and lit from the first beamer, both with fields of view of 60
    // degrees; the former scene is freed. A file that gives no scene is
    // reported and changes nothing.
    void load_3ds_scene(const wxString& path);
    // This frame's picture of the scene; nothing without a scene. A view
    // beyond those the scenes may draw is reported once and drawn without
    // the scene.
    void render_3ds_scene();
    bool has_scene() const { return static_cast<bool>(scene); }
    const qvl_scene3ds* scene_3ds() const { return scene.get(); }
    // The texture the scene was drawn into last; 0 without one.
    GLuint scene_texture() const;

private:
    // The file's scene, keeping the viewer, the beamer and their fields of
    // view when asked to and when they fit it.
    void open_3ds_scene(const wxString& path, bool keep_cameras);
    void keep_fitting_cameras();
    // The stored scene of a keystone file. A file that is gone is asked for
    // where an operator can answer ("Cancel" leaves the element without a
    // scene, and its file is then saved without it); elsewhere it is
    // reported and the element kept without its scene, but with its path.
    void open_stored_scene();
    void drop_pivots();
    // The skin picture "keystone/<size>/<name>.png"; none for names that
    // would leave that folder.
    qvl_skin_picture helper_picture() const;
    void make_spline();
    void read_settings(const TiXmlElement& element);
    void read_texts(const TiXmlElement& element);
    void read_pivots(const TiXmlElement& element, int64_t load_offset);
    void fit_rectangles_to_pivots();
    void read_spline(const TiXmlElement& element, int64_t load_offset);
    void give_soft_edge_a_curve(const TiXmlElement& element);
    void draw_construction();
    void draw_spline();
    bool is_soft_edge() const { return type == type_ramp_rising || type == type_ramp_falling; }

    qvl_floatrect corners;
    qvl_floatrect texture_range;
    std::vector<qvl_ptr<qvl_keystone2pivot>> pivots;
    qvl_deletebutton delete_button;
    qvl_ptr<qvl_splinecontrol> spline;
    qvl_editabletextbutton name_button;
    GLuint own_texture = 0;
    std::shared_ptr<qvl_scene3ds> scene;
    std::shared_ptr<qvl_scene3ds_picture> scene_picture;
    bool scene_views_reported = false;
    int32_t previous_scale = 100;
    double previous_rotation = 0;
    bool pivots_missing = false;
    // The surface as the output draws it, and as the editor view does
    // where it fades the surface.
    qvl_keystone_mesh output_mesh;
    qvl_keystone_mesh editor_mesh;
};
