#pragma once
// The DMX grabber: every frame it reads its region of the previous output,
// shapes the pixels with its colour matrix (curves and damping), shows the
// result inside the region in the editor and sends it to lights: "DMX"
// through its fixture onto the output universe of the DMX USB interface
// (start value: the first channel, 0 for DMX channel 1), or "Artnet" as a
// block of R, G, B per pixel, or through its patch as R, G, B, W, from the
// start universe on, up to the last universe (a block is never wrapped
// round to universe 0). Element "Keystone2Grabber_DMX".
//
// Main thread only; the frame step with the main canvas's context current.
#include "keystone/qvl_colormatrix_control.h"
#include "keystone/qvl_dmx_fixture.h"
#include "keystone/qvl_dmx_patch.h"
#include "keystone/qvl_keystone2grabber.h"

#include <GL/glew.h>

#include <cstdint>
#include <vector>

class qvl_keystone2;

class qvl_keystone2grabber_dmx : public qvl_keystone2grabber {
public:
    enum send_kind : int32_t { send_dmx = 0, send_artnet = 1 };

    // "DMX Grabber" of the layout, DMX mode from channel 0, a 1 x 1 fixture
    // and grab.
    explicit qvl_keystone2grabber_dmx(const qvl_keystone2& layout);
    ~qvl_keystone2grabber_dmx() override = default;

    // The element's handling; a release then selects the grabber and opens
    // the editor's "DMX" page.
    void on_mouse(qvl_mouseevent& event) override;
    // Appends "Keystone2Grabber_DMX": start value, send type, grab size, the
    // fixture, the colour matrix, the element's part and the patch's copy.
    void save_xml(TiXmlElement& parent) override;
    // The same with the numbers of the fixture's and the patch's last
    // changes in place of them.
    void save_key(TiXmlElement& parent) override;
    // Reads a "Keystone2Grabber_DMX" element; the grab size is the fixture's
    // matrix in DMX mode, size_x x size_y in Art-Net mode. Failures are
    // reported and leave what was read.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // Grab, read, colour matrix, send.
    void before_draw_and_render() override;
    // The preview of this frame, made at the first bind of the frame (only
    // the editor's view shows it); false while the grab size is 0 x 0.
    bool bind_preview_texture() override;
    // The grab and the colour matrix at the size. A grab of more pixels
    // than the grabber's universes carry, or than the universes carry
    // besides what the layout's other DMX grabbers that send the same way
    // grab, is reported (naming the keystone file being read) and becomes
    // 0 x 0, so the work of a frame follows what can be sent.
    void set_grab_size(int32_t width, int32_t height) override;
    // The most pixels a grab may have: in DMX mode as many as the universe
    // has channels (a pixel takes one at the least), in Art-Net mode what
    // the universes from the start universe to the last carry as R, G, B.
    int64_t most_pixels() const;
    // The most pixels the DMX grabbers of one layout that send the same way
    // grab together: what all Art-Net universes carry as R, G, B, or the
    // channels of the one universe of the DMX USB interface.
    static int64_t most_layout_pixels(int32_t send_type);
    // The bytes the Art-Net universes from the start universe to the last
    // carry; 0 for a start universe that is no Art-Net universe.
    int64_t artnet_capacity() const;

    // The single choice "Choose DMX transfer type" after the editor made the
    // grabber: "DMX" keeps DMX mode, "Artnet" switches to Art-Net from
    // universe 1 and asks for the grab size; Cancel changes nothing.
    void choose_transfer_type();
    // Reads a patch file for the current grab size.
    void patch_readfile(const wxString& path);
    // After the fixture was defined again: the layout's key changes.
    void fixture_changed();

    qvl_colormatrix_control& colour_matrix() { return colour_matrix_control; }
    // The bytes sent in the last frame step (R, G, B, A per pixel).
    const std::vector<uint8_t>& frame_pixels() const { return pixels; }

    int32_t send_type = send_dmx;
    int32_t start_value = 0;
    qvl_dmx_fixture fixture;
    qvl_dmx_patch patch;

private:
    bool start_universe_valid() const;
    bool sends_artnet() const { return send_type == send_artnet; }
    // The pixels that the layout's other DMX grabbers that send the same
    // way grab.
    int64_t pixels_of_the_others() const;
    wxString size_refusal(int32_t width, int32_t height) const;
    wxString layout_refusal(int32_t width, int32_t height) const;
    // The grab and the colour matrix at the size, unchecked.
    void take_grab_size(int32_t width, int32_t height);
    void show_preview();
    void queue_artnet_block();
    void send_through_fixture();
    // The element, with the fixture and the patch or their change numbers.
    void save(TiXmlElement& parent, bool as_key);

    const qvl_keystone2& layout;
    qvl_colormatrix_control colour_matrix_control;
    std::vector<uint8_t> pixels;
    GLuint preview = 0;
    bool no_interface_reported = false;
    int64_t fixture_change = 0;
    bool channels_cut_reported = false;
    bool artnet_cut_reported = false;
};
