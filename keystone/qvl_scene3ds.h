#pragma once
// A 3D model of the room that keystone elements take their picture from
// (3DS file, read by the 3DS library): the projection surface is the mesh
// "target", the projectors are meshes "beamer_1", "beamer_2", ... and the
// viewers "viewer_1", ..., each aiming at a mesh of its name with "_tgt"
// appended. Mesh names are compared in lower case. Every frame the scene is
// drawn as the chosen viewer sees it, with the composite projected onto
// the surface from the chosen beamer, into a square texture of the view.
//
// A file is read once however many surfaces name it: its scene is shared,
// and so is the texture of each view that several surfaces have. What the
// scenes may hold is bounded (most_held_bytes of files, most_pictures
// views); the last surface to let a scene go gives its memory back.
//
// Main thread only, with the main canvas's context current.
#include "core/qvl_floatrect.h"
#include "keystone/qvl_scene3ds_picture.h"

#include <GL/glew.h>
#include <wx/arrstr.h>
#include <wx/string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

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

    // The scenes held at once may come from files of this many bytes
    // together, and this many views of them may be drawn: a surface of a
    // view beyond is drawn without its scene.
    static constexpr size_t most_held_bytes = 256u << 20;
    static constexpr size_t most_pictures = 16;

    using view = qvl_scene3ds_view;
    using picture = qvl_scene3ds_picture;

    // The checked scene of the file, the one already held when the same
    // file (unchanged) was read before; throws qvl_scene3ds_failure.
    static std::shared_ptr<qvl_scene3ds> open(const wxString& path);
    ~qvl_scene3ds();
    qvl_scene3ds(const qvl_scene3ds&) = delete;
    qvl_scene3ds& operator=(const qvl_scene3ds&) = delete;

    // The texture's side the setting "/performance/" keystone_3ds_fbo_edgesize
    // asks for: a power of two the graphics card takes.
    static int edge_from_settings();

    // The picture of the view at the edge, shared by those that ask for the
    // same; none when most_pictures are held already.
    std::shared_ptr<picture> picture_of(const view& seen, int edge);

    // Draws the top-level nodes named "target" as the picture's viewer sees
    // them, lit by the composite (a 2D texture whose picture covers s_extent
    // x t_extent of it) from the projector, into the picture; around them
    // (0, 0, 0, 1), where the projector does not reach (0, 0, 0, 0).
    void render(picture& target, GLuint composite, double s_extent, double t_extent);

    // Lower-case mesh names containing "beamer" or "viewer" but not "tgt",
    // in the scene's order.
    const wxArrayString& beamer_names() const { return beamers; }
    const wxArrayString& viewer_names() const { return viewers; }

private:
    qvl_scene3ds(Lib3dsFile* file, size_t file_bytes);
    void check_names();
    void centre_of(const wxString& name, float centre[3]) const;
    void render_node(Lib3dsNode* node);
    void compile(Lib3dsMesh* mesh) const;

    Lib3dsFile* scene = nullptr;
    size_t bytes = 0;
    std::map<std::string, Lib3dsMesh*> meshes;
    wxArrayString beamers;
    wxArrayString viewers;
    std::vector<std::weak_ptr<picture>> pictures;
};
