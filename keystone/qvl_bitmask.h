#pragma once
// The mask of the output: a grey-level picture at the render size that the
// keystone editor multiplies with its warped output every frame (white
// keeps, black blanks). It is drawn onto the output through a surface of its
// own, a 2 x 2 keystone element of type 4, so the mask itself can be warped.
// Its pixels live in a buffer (blue, green, red, alpha; bottom row first)
// and in a rectangle texture; its element "Bitmask" keeps them packed.
//
// The user paints it on the editor's "Bitmap" page: a soft round brush, a
// one-pixel crosshair, a crosshair with the comment text, and filled
// polygons. Every frame the page finds the mask pixel under the pointer
// through the warped surface, so painting follows the surface wherever its
// pivots put it. Painting steps can be undone; the mask can be exported to a
// picture file and imported from one.
//
// Main thread only, with the main canvas's context current.
#include "core/qvl_filesaveable.h"
#include "keystone/qvl_keystone2element.h"
#include "platform/qvl_framebufferobject.h"
#include "widgets/qvl_triangulate.h"
#include "widgets/qvl_undoable.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// One step of the mask's undo history: the pixels with their size.
struct qvl_mask_snapshot {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> pixels;
};
using qvl_mask_state = std::shared_ptr<const qvl_mask_snapshot>;

class qvl_bitmask : public qvl_widget, public qvl_filesaveable, public qvl_undoable<qvl_mask_state> {
public:
    // Painting tools, set by the editor from its tool list.
    enum tool_kind : int { tool_brush = 0, tool_crosshair = 1, tool_crosshair_comment = 2, tool_polygon = 3 };
    // A click nearer to the polygon's first corner than this many pixels of
    // the widget's width closes the polygon.
    static constexpr float polygon_closing_pixels = 40;

    // Empty: 0 x 0, no texture, no surface.
    qvl_bitmask();
    ~qvl_bitmask() override;

    int get_type() const override { return qvl_kind_bitmask; }
    // The painting view: the keystoned output with the mask over it, through
    // the surface at preview_opacity, and the polygon being drawn. Finds the
    // mask pixel under the pointer first.
    void draw() override;
    // Painting with the tool: drags paint dabs; a release records an undo
    // step and paints (the crosshair with comment writes its text first);
    // with the polygon tool releases add corners and a release near the
    // first corner fills the polygon; a double click forgets the corners.
    void on_mouse(qvl_mouseevent& event) override;
    // Appends "Bitmask": width, height, the packed pixels and the surface's
    // element; nothing for a mask never sized (no surface yet).
    void save_xml(TiXmlElement& parent) override;
    // The same with the count of the changes of the pixels in place of the
    // pixels: it changes with them, and it is quick to make.
    void save_key(TiXmlElement& parent);
    // Reads the first "Bitmask" child of the element (none: nothing). Sides
    // beyond the graphics card's largest texture, and pixels that do not
    // unpack to the stated size, are refused and reported; the mask is kept.
    void load_xml(const TiXmlElement* parent, int64_t load_offset) override;
    void undo() override { step_back(); }
    void redo() override { step_forward(); }

    // Export: the mask as a picture in the format of the file name's
    // extension; false, reported, when the format is unknown, cannot hold
    // the picture or the file cannot be written (an earlier file stays), or
    // when the mask has more pixels than the render's largest size, which
    // the import would refuse.
    bool save_file(const wxFileName& file_name) override;
    // Import: the picture at the size it has, with the surface's default
    // corners; the masks before and after it are undo steps, so one undo
    // brings back the mask as it was. False, reported with the file's name
    // and the mask kept, when the format is unknown, the picture's size
    // cannot be read before its pixels or is larger than the graphics card
    // takes or than the render's largest size (8192 x 8192, what a mask at
    // any render size exports), or the picture cannot be read.
    bool load_file(const wxFileName& file_name) override;

    qvl_mask_state get_state() override;
    // Shows the snapshot, at its own size (a new surface then).
    void set_state(qvl_mask_state state) override;

    void set_pen_size(int size) { pen_size = size; }
    void set_pen_weight(int weight) { pen_weight = weight; }
    void set_sharpness(int value) { sharpness = value; }
    // 1..100 onto 0..255.
    void set_brightness(int value);
    void set_preview_opacity(float opacity) { preview_opacity = opacity; }

    // The new size, white, with a new texture and surface; the mask before
    // it is an undo step.
    void resize(int new_width, int new_height);
    void resize_to_output();
    // White, a new texture and a new surface (its default corners again).
    void clear();

    int mask_width() const { return width; }
    int mask_height() const { return height; }
    GLuint texture() const { return texture_name; }
    const std::vector<unsigned char>& pixel_bytes() const { return pixels; }
    // Replaces the pixels (as many bytes as the mask holds) and uploads them.
    void set_pixels(const std::vector<unsigned char>& bytes);
    // Every byte of the mask is white: the mask keeps the whole output. A
    // mask painted in parts is taken as white only while every painted part
    // was, until its next whole upload.
    bool is_white() const { return all_white; }
    const qvl_ptr<qvl_keystone2element>& surface() const { return quad; }
    int get_pen_size() const { return pen_size; }
    int get_pen_weight() const { return pen_weight; }
    int get_sharpness() const { return sharpness; }
    int get_grey() const { return grey; }
    // The corners of the polygon being drawn, in mask coordinates.
    const std::vector<qvl_point2f>& polygon_corners() const { return polygon_mask_points; }

    int tool = tool_brush;
    // Where the brush is over the mask, 0..1 of its sides (the middle of
    // the pixel under the pointer); -1, -1 when the surface is not under it.
    double brush_x = -1;
    double brush_y = -1;

private:
    void make_texture();
    void make_surface();
    void upload();
    // Every change of the pixels is uploaded here, which counts it.
    void upload_rect(int x1, int y1, int x2, int y2);
    void append_saved(TiXmlElement& parent, bool with_pixels);
    bool rect_is_white(int x1, int y1, int x2, int y2) const;
    // The pixels and their size, with a new texture and surface.
    void take_pixels(int new_width, int new_height, std::vector<unsigned char>& bytes);
    static bool unpack(const char* data, size_t size, std::vector<unsigned char>& unpacked);
    void record_step();

    // Painting.
    void pick_brush_position();
    bool pointer_outside_scissor(const wxPoint& pointer) const;
    void make_pick_target();
    void draw_output_preview();
    void draw_polygon_outline();
    bool near_first_corner() const;
    void release();
    void dab();
    void render_into_mask(const std::function<void()>& drawer);
    void draw_comment() const;
    void fill_polygon() const;
    void forget_polygon();

    // The graphics card's largest texture side.
    static int largest_texture_side();

    int width = 0;
    int height = 0;
    GLuint texture_name = 0;
    std::vector<unsigned char> pixels;
    int64_t pixel_changes = 0;
    bool all_white = false;
    float preview_opacity = 1;
    int pen_weight = 0;
    int pen_size = 0;
    int sharpness = 0;
    int grey = 0;
    qvl_ptr<qvl_keystone2element> quad;

    GLuint pick_program = 0;
    GLuint pick_texture = 0;
    std::unique_ptr<qvl_framebufferobject> pick_target;
    float mouse_box_x = 0;
    float mouse_box_y = 0;
    std::vector<qvl_point2f> polygon_mask_points;
    std::vector<qvl_point2f> polygon_box_points;
};
