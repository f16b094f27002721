#pragma once
// The mask of the output: a grey-level picture at the render size that the
// keystone editor multiplies with its warped output every frame (white
// keeps, black blanks). It is drawn onto the output through a surface of its
// own, a 2 x 2 keystone element of type 4, so the mask itself can be warped.
// Its pixels live in a buffer (blue, green, red, alpha; bottom row first)
// and in a rectangle texture; its element "Bitmask" keeps them packed.
//
// Main thread only, with the main canvas's context current.
#include "keystone/qvl_keystone2element.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class qvl_bitmask : public qvl_widget {
public:
    // Painting tools, set by the editor from its tool list.
    enum tool_kind : int { tool_brush = 0, tool_crosshair = 1, tool_crosshair_comment = 2, tool_polygon = 3 };

    // Empty: 0 x 0, no texture, no surface.
    qvl_bitmask() = default;
    ~qvl_bitmask() override;

    int get_type() const override { return qvl_kind_bitmask; }
    // The painting view: the keystoned output with the mask over it, through
    // the surface at preview_opacity.
    void draw() override;
    // Appends "Bitmask": width, height, the packed pixels and the surface's
    // element.
    void save_xml(TiXmlElement& parent) override;
    // Reads the first "Bitmask" child of the element (none: nothing). Sides
    // beyond the graphics card's largest texture, and pixels that do not
    // unpack to the stated size, are refused and reported; the mask is kept.
    void load_xml(const TiXmlElement* parent, int64_t load_offset) override;

    void set_pen_size(int size) { pen_size = size; }
    void set_pen_weight(int weight) { pen_weight = weight; }
    void set_sharpness(int value) { sharpness = value; }
    // 1..100 onto 0..255.
    void set_brightness(int value);
    void set_preview_opacity(float opacity) { preview_opacity = opacity; }

    // The new size, white, with a new texture and surface.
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
    // Every byte uploaded last is white: the mask keeps the whole output.
    bool is_white() const { return all_white; }
    const qvl_ptr<qvl_keystone2element>& surface() const { return quad; }
    int get_pen_size() const { return pen_size; }
    int get_pen_weight() const { return pen_weight; }
    int get_sharpness() const { return sharpness; }
    int get_grey() const { return grey; }

    int tool = tool_brush;
    // Where the brush is over the mask, 0..1 of its sides.
    double brush_x = -1;
    double brush_y = -1;

private:
    void make_texture();
    void make_surface();
    void upload();
    // The pixels and their size, with a new texture and surface.
    void take_pixels(int new_width, int new_height, std::vector<unsigned char>& bytes);
    static bool unpack(const char* data, size_t size, std::vector<unsigned char>& unpacked);

    int width = 0;
    int height = 0;
    GLuint texture_name = 0;
    std::vector<unsigned char> pixels;
    bool all_white = false;
    float preview_opacity = 1;
    int pen_weight = 0;
    int pen_size = 0;
    int sharpness = 0;
    int grey = 0;
    qvl_ptr<qvl_keystone2element> quad;
};
