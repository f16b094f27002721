#pragma once
// The base of the grabbers: a rectangle that the operator places in the
// keystone editor like a surface and whose pixels are read back once a
// frame from the previous frame's keystoned output, for the derived
// grabbers to send on (DMX, Art-Net, network streams) and for scripts to
// read. The four corner pivots stay an axis-aligned rectangle spanned by the
// two handles, pivot 1 (x1, y2) and pivot 2 (x2, y1); a grabber is never
// drawn into the output, and it writes nothing to the keystone file itself
// (the derived grabbers write their own element with the element's part in
// it).
//
// Main thread only; the grab and the drawing with the main canvas's context
// current.
#include "keystone/qvl_framebuffer_grabber.h"
#include "keystone/qvl_keystone2element.h"

#include <cstdint>
#include <functional>

class qvl_keystone2grabber : public qvl_keystone2element {
public:
    // The grab rectangle, in texture coordinates of the keystoned output.
    struct rectangle {
        double x0 = 0;
        double y0 = 0;
        double x1 = 1;
        double y1 = 1;
    };
    // Pivots per side and the precision of the editor's mesh.
    static constexpr int grabber_pivots = 2;
    static constexpr int grabber_precision = 3;

    // A grabber of the kind (type_grabber .. type_grabber_ip), grab size
    // 0 x 0.
    explicit qvl_keystone2grabber(int element_type);
    ~qvl_keystone2grabber() override = default;

    // The region in the editor view: the preview inside it when there is
    // one, and with the construction its outline and the two handles.
    void draw() override;
    // Records the region as a place where a press takes the grabber, as one
    // on its handle does, at the depth of the current model-view: the editor
    // records every grabber's region behind all elements, so that pivots and
    // handles inside it stay within reach.
    void record_region();
    // Nothing: the derived grabbers write and read their own elements.
    void save_xml(TiXmlElement&) override {}
    void load_xml(const TiXmlElement*, int64_t) override {}
    // Nothing: a grabber is never drawn into the output.
    void draw_mesh() override {}
    // The grab of the rectangle from the texture the caller bound on unit
    // 0 (derived grabbers bind the keystoned output first).
    void before_draw_and_render() override;
    // The grab of the rectangle from the keystoned output of the frame
    // before.
    void grab_keystoned_output();
    void read_pixels(uint8_t* buffer) const override;
    void get_grab_size(int32_t& width, int32_t& height) const override;
    // The used part of a power-of-two texture of the grab size.
    void get_texcoord_scale(double& s, double& t) const override;
    bool fixed_grid() const override { return true; }

    // Binds what the editor shows inside the region; false: nothing.
    virtual bool bind_preview_texture() { return false; }
    // The modal "Dialog Grabsize": width and height up to the render size;
    // OK with both above 0 sets them, else 0 x 0.
    virtual void define_grab_size();
    // 0 x 0 switches grabbing off. A size the card cannot grab (a side
    // below 0 or above its largest texture, more than 2^24 pixels) is
    // reported naming the grabber and becomes 0 x 0.
    virtual void set_grab_size(int32_t width, int32_t height);

    // Pivot 0 takes the x of pivot 1 and the y of pivot 2, pivot 3 the x of
    // pivot 2 and the y of pivot 1; nothing unless there are four pivots.
    void keep_rectangle();
    const rectangle& grab_rectangle() const { return grab_rect; }
    qvl_framebuffer_grabber& framebuffer_grabber() { return grabber; }

protected:
    // The element's part of a grabber's element: its first
    // "Keystone2Element" child; the grabber keeps its kind.
    void save_element_part(TiXmlElement& grabber_element);
    void load_element_part(const TiXmlElement& grabber_element, int64_t load_offset);
    // A grabber's element that holds the grab size ("grabsize_x",
    // "grabsize_y") and the element part, inserted as the parent's last child.
    void save_sized_element(TiXmlElement& parent, const char* element_name);
    // Reads such an element and hands its size to loaded; what cannot be
    // read is reported and leaves the grabber as it was.
    void load_sized_element(const TiXmlElement* element, int64_t load_offset,
                            const std::function<void(int width, int height)>& loaded);

private:
    void draw_construction_outline();
    // The two handles of the grab rectangle.
    void draw_pivots() override;
    // The rectangle of the two handles, relative to the grabber's position.
    qvl_floatrect region() const;

    rectangle grab_rect;
    qvl_framebuffer_grabber grabber;
};
