#pragma once
// One view of a 3DS scene and the square texture (pixels a side, a power of
// two) with its depth buffer that the view is drawn into. Every picture
// alive counts against the bound of views drawn at once.
//
// Main thread only, with the main canvas's context current.
#include "platform/qvl_framebufferobject.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <cstddef>
#include <memory>

// The beamer and the viewer in use and their vertical fields of view in
// degrees.
struct qvl_scene3ds_view {
    wxString projector;
    wxString viewer;
    double projector_fov = 60;
    double viewer_fov = 60;

    bool operator==(const qvl_scene3ds_view& other) const
    {
        return projector == other.projector && viewer == other.viewer && projector_fov == other.projector_fov &&
               viewer_fov == other.viewer_fov;
    }
};

class qvl_scene3ds_picture {
public:
    qvl_scene3ds_picture(const qvl_scene3ds_view& seen, int edge);
    ~qvl_scene3ds_picture();
    qvl_scene3ds_picture(const qvl_scene3ds_picture&) = delete;
    qvl_scene3ds_picture& operator=(const qvl_scene3ds_picture&) = delete;

    GLuint texture() const { return texture_; }
    int edge() const { return edge_; }
    const qvl_scene3ds_view& seen() const { return seen_; }
    // Binds the framebuffer with the texture and the depth buffer attached,
    // over the whole texture.
    void bind_for_drawing();

    // The pictures alive, of all scenes.
    static size_t alive();

private:
    qvl_scene3ds_view seen_;
    int edge_ = 0;
    GLuint texture_ = 0;
    GLuint depth_buffer_ = 0;
    std::unique_ptr<qvl_framebufferobject> framebuffer_;
};
