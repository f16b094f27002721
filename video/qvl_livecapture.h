#pragma once
// A live picture source that clips play like any medium. The name it is
// opened with chooses the source:
// - "Quorvelle_01" (the part after the last "/"): the program's own output,
//   the output stage's 640 x 480 output-pass texture;
// - "Syphon/<application>/<server>": frames another program shares through
//   the frame-sharing folder, copied into a texture of the medium;
// - any other name: the capture device of that card name, opened with the
//   size and rate of its settings under /media/live/<key>; its frames come
//   in on a capture thread through a ring stream texture.
// Main thread only, except the camera frames' hand-over to the ring.
#include "media/qvl_pooledmedia.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/arrstr.h>

class qvl_capture_v4l2;
class qvl_ringstreamtexture;

class qvl_livecapture : public qvl_pooledmedia {
public:
    static const char* const virtual_device;
    static const char* const sharing_prefix;

    qvl_livecapture();
    ~qvl_livecapture() override;

    int get_kind() const override { return media_kind_live; }
    bool open(const wxString& name) override;
    // A shared frame that changed since the last call is copied in.
    void load_frame(uint32_t frame, int priority) override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    void get_texture_at_offset(GLuint& texture, qvl_clip* consumer, uint32_t frame, int frame_offset) override;
    // A camera captures while it has consumers.
    void on_consumer_count(size_t count) override;
    // A camera stops at a speed of exactly 0 and runs at any other.
    void set_speed(qvl_clip* consumer, float speed) override;
    wxString default_effect() const override;

    // Appends the names of the cameras, then of the shared frame sources.
    static void list_devices(wxArrayString& names);
    static bool is_virtual_device(const wxString& name);

    // The settings path of an opened camera, else empty.
    const wxString& settings_path() const { return settings_path_; }

private:
    bool open_sharing_source(const wxString& name);
    bool open_capture_device(const wxString& name);
    void take_shared_frame_size(int width, int height);

    wxString settings_path_;
    std::unique_ptr<qvl_capture_v4l2> capture_;
    std::unique_ptr<qvl_ringstreamtexture> ring_;
    // The shared frame source: its file, the sequence of the frame shown.
    std::string sharing_path_;
    uint64_t shown_sequence_ = 0;
    std::vector<uint8_t> shared_pixels_;
    GLuint frame_texture_ = 0;
    int frame_width_ = 0;
    int frame_height_ = 0;
    bool virtual_ = false;
};
