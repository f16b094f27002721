#pragma once
// The dome-projection correction of the keystone output: every output pixel
// shows the canvas at the place its warp map gives, times its blend map,
// with its black-level map laid over it like the "screen" blend mode. The
// three maps are the pictures "warpmap.png", "blendmap.png" and
// "blackadjustmap.png" that the dome projection correction wizard writes
// (folder "domeprojection" of the user's data; the resources folder's
// "domeprojection" holds maps shipped with an installation). They are read
// at the first frame the correction draws and kept: new maps take effect
// after a restart. A missing or unreadable map is reported once and stands
// back: the warp map for each pixel's own place, the blend map for 1, the
// black-level map for 0. A map is read at the render size only: a map of
// another size would show every output pixel the canvas at one place, so
// the whole correction is left out then (reported once) and the output
// shown as it is.
//
// Main thread only, inside the frame's drawing.
#include <GL/glew.h>
#include <wx/string.h>

#include <array>

class qvl_domecorrection {
public:
    static constexpr const char* folder_name = "domeprojection";
    static constexpr const char* warp_map_name = "warpmap.png";
    static constexpr const char* blend_map_name = "blendmap.png";
    static constexpr const char* black_map_name = "blackadjustmap.png";

    qvl_domecorrection() = default;
    ~qvl_domecorrection();
    qvl_domecorrection(const qvl_domecorrection&) = delete;
    qvl_domecorrection& operator=(const qvl_domecorrection&) = delete;

    // Draws the corrected canvas (a rectangle texture of the render size)
    // over the unit square into the bound target; the caller sets the
    // projection and viewport. True; false, with nothing drawn, while the
    // maps do not have the render size.
    bool draw_dome_correction(GLuint canvas);

    // Where the wizard writes the maps: the user's data folder's
    // "domeprojection", followed by the path separator.
    static wxString map_folder();
    // The map file of the name: in the user's folder, else in the resources
    // folder's; empty when neither exists.
    static wxString find_map(const wxString& name);
    // A rectangle texture of the map's picture (32 bits per pixel, rows from
    // the bottom), read without filtering; 0 when there is no such map or it
    // cannot be read or is larger than the graphics card takes (reported).
    static GLuint load_dome_map(const wxString& name);
    // The fragment shader of the pass.
    static const char* dome_shader_source();

private:
    struct sampler {
        GLuint texture;
        const char* name;
    };

    // Every map of the render size is read; a map of another size is
    // reported and none is read.
    void load_maps(int width, int height);
    // Whether the map's picture states the size, or there is no map to state
    // one; reported when not.
    static bool map_fits(const wxString& name, int width, int height);
    bool maps_fit(int width, int height);
    GLuint map_or_standin(const wxString& name, const wxString& meaning, GLubyte standin_byte);

    bool maps_loaded = false;
    bool maps_refused = false;
    // Some map was read from its file: the maps have a size.
    bool sized_maps = false;
    int maps_width = 0;
    int maps_height = 0;
    bool size_change_reported = false;
    bool warp_missing = false;
    GLuint program = 0;
    std::array<sampler, 4> samplers{{{0, "fbo_content"},
                                      {0, "qvl_tex_warpmap_png_qvl"},
                                      {0, "qvl_tex_blendmap_png_qvl"},
                                      {0, "qvl_tex_blackadjustmap_png_qvl"}}};
};
