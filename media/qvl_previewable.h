#pragma once
// The small preview picture of a mixer object's current output (clips,
// layers, tracks, the output stage): a pooled texture into which the object
// draws its output on request, and which a remote control program can fetch
// over OSC as a small JPEG. One framebuffer object serves every preview.
// Main thread, with the main OpenGL context current.
#include <GL/glew.h>

#include <wx/string.h>

#include <cstdint>
#include <vector>

struct qvl_oscmessage;

// The side in pixels of every object's preview.
constexpr int qvl_preview_side = 128;

class qvl_previewable {
public:
    qvl_previewable();
    virtual ~qvl_previewable();
    qvl_previewable(const qvl_previewable&) = delete;
    qvl_previewable& operator=(const qvl_previewable&) = delete;

    // Refreshes the preview from the object's current output.
    virtual void update_preview() = 0;

    // The preview texture names a live GL texture.
    bool has_texture() const;
    // The preview texture (made on first use) once the preview has a size,
    // else the black texture.
    GLuint texture();
    int preview_width() const { return width_; }
    int preview_height() const { return height_; }

    // Draws the whole source texture into the w x h preview; nothing for
    // texture 0 and for the black texture.
    void render_into_preview(GLuint source, int w, int h);
    // Gives the preview texture back: nothing is shown until the next
    // render_into_preview, so no picture of an earlier source lingers.
    void drop_preview();

    // Refreshes the preview and sends its lower-left u x v part (fractions of
    // 128 pixels) as a JPEG of at most 4096 bytes where a quality step allows
    // it, in an OSC bundle (time tag 1) with one message "/qvl/reply": the
    // message id (when not empty), the request's address, the time tag 1 and
    // the JPEG blob. Nothing without an OSC manager or a rendered preview.
    // The preview is refreshed once a frame step: every later request of the
    // step gets the same JPEG (a bundle of 50 requests mixed a track 50 times
    // into 50 new textures of the render size).
    void send_preview(const qvl_oscmessage& message, const wxString& message_id, double u, double v);

    // The reply packet of send_preview for a JPEG (exposed for its sizing).
    static std::vector<char> make_reply(const std::vector<unsigned char>& jpeg,
                                        const std::string& message_id, const std::string& address);

private:
    bool read_jpeg(double u, double v, std::vector<unsigned char>& jpeg);
    // The JPEG of this frame step's preview, made at its first request;
    // false when there is none.
    bool frame_jpeg(double u, double v);

    int width_ = 0;
    int height_ = 0;
    GLuint texture_ = 0;
    // The JPEG sent last, the frame step it was made in and its part.
    std::vector<unsigned char> jpeg_;
    int64_t jpeg_frame_ = -1;
    double jpeg_u_ = 0;
    double jpeg_v_ = 0;
};
