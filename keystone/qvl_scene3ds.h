#pragma once
// A 3D model of the room that a keystone element takes its picture from
// (3DS file, read by the 3DS library): the projection surface is the mesh
// "target", the projectors are meshes "beamer_1", "beamer_2", ... and the
// viewers "viewer_1", ..., each aiming at a mesh of its name with "_tgt"
// appended. Mesh names are compared in lower case. Every frame the scene is
// drawn as the chosen viewer sees it, with the composite projected onto
// the surface from the chosen beamer, into a square texture of its own.
//
// Main thread only, with the main canvas's context current.
#include "core/qvl_floatrect.h"
#include "platform/qvl_framebufferobject.h"

#include <GL/glew.h>
#include <wx/arrstr.h>
#include <wx/string.h>

#include <map>
#include <memory>
#include <string>

struct Lib3dsFile;
struct Lib3dsMesh;
struct Lib3dsNode;

// Why a file gives no scene: the importer's message and what it found.
struct qvl_scene3ds_failure {
    wxString message;
    wxString detail;
};

class qvl_scene3ds {
public:
    static constexpr const char* loading_failed = "3DS importer: Error: Loading 3DS file failed";
    static constexpr const char* not_enough_objects =
        "3DS importer: not enough objects found - \nneed at least 3 objects named\n\ntarget\nbeamer_1 "
        "beamer_1_tgt\nviewer\n\nBlender user: did you activate all objects before exporting?";
    static constexpr const char* no_target = "3DS importer: no mesh called 'target'";
    static constexpr const char* no_beamer = "3DS importer: no mesh called 'beamer_1'";
    static constexpr const char* no_viewer = "3DS importer: no mesh called 'viewer_1'";
    static constexpr const char* beamer_without_aim =
        "3DS importer: every beamer must have target ( eg. beamer_1 , beamer_1_tgt )";
    static constexpr const char* viewer_without_aim =
        "3DS importer: every viewer must have target ( eg. viewer.1 , viewer1.tgt )";
    // Files larger than this are not read: a scene of as many points and
    // faces as the chunk check allows, with texture coordinates, smoothing
    // groups and materials, takes less than half of it.
    static constexpr size_t largest_file = 64u << 20;
    // The near rectangle of a camera's view, from a half size of 0.025.
    static constexpr qvl_floatrect camera_rectangle{-0.025f, -0.025f, 0.025f, 0.025f};

    // The beamer and the viewer in use and their vertical fields of view in
    // degrees.
    struct view {
        wxString projector;
        wxString viewer;
        double projector_fov = 60;
        double viewer_fov = 60;
    };

    // The checked scene of the file, with its square texture of the edge
    // (pixels, a power of two) and its depth buffer; throws
    // qvl_scene3ds_failure.
    static std::unique_ptr<qvl_scene3ds> read(const wxString& path, int edge);
    ~qvl_scene3ds();
    qvl_scene3ds(const qvl_scene3ds&) = delete;
    qvl_scene3ds& operator=(const qvl_scene3ds&) = delete;

    // The texture's side the setting "/performance/" keystone_3ds_fbo_edgesize
    // asks for: a power of two the graphics card takes.
    static int edge_from_settings();

    // Draws the top-level nodes named "target" as the viewer sees them, lit
    // by the composite (a 2D texture whose picture covers s_extent x
    // t_extent of it) from the projector, into the texture; around them
    // (0, 0, 0, 1), where the projector does not reach (0, 0, 0, 0).
    void render(const view& seen, GLuint composite, double s_extent, double t_extent);

    // Lower-case mesh names containing "beamer" or "viewer" but not "tgt",
    // in the scene's order.
    const wxArrayString& beamer_names() const { return beamers; }
    const wxArrayString& viewer_names() const { return viewers; }
    GLuint texture() const { return scene_texture; }
    int edge() const { return edge_size; }

private:
    explicit qvl_scene3ds(Lib3dsFile* file);
    void check_names();
    void make_target(int edge);
    void centre_of(const wxString& name, float centre[3]) const;
    void render_node(Lib3dsNode* node);
    void compile(Lib3dsMesh* mesh) const;

    Lib3dsFile* scene = nullptr;
    std::map<std::string, Lib3dsMesh*> meshes;
    wxArrayString beamers;
    wxArrayString viewers;
    int edge_size = 0;
    GLuint scene_texture = 0;
    GLuint depth_buffer = 0;
    std::unique_ptr<qvl_framebufferobject> framebuffer;
};
