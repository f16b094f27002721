// A keystone element's 3DS scene: a 20,000-triangle projection surface seen
// from the viewer and lit by the composite from the beamer, into a target
// of edge 1024.
//
// render_against_bare: against bare OpenGL doing the same work in the same
// run: the same triangles with their normals in one display list, the same
// composite texture with eye-linear texture generation through the same
// matrices, the same kind of framebuffer object with a depth buffer. Every
// pass ends with glFinish; each iteration runs the reference and the
// measured pass back to back, so both see the same load of the machine.
#include "keystone/qvl_scene3ds.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_gl_timed.h"

#include <benchmark/benchmark.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

const int edge = 1024;
// 100 x 100 squares of two triangles each.
const int squares_per_side = 100;
const int composite_side = 256;
const float beamer_place[3] = {0, -4, 1};
const float aim_place[3] = {0, 0, 1};
const double field_of_view = 60;
const double near_plane = 0.1;
const double far_plane = 100.0;
const GLfloat planes[4][4] = {{0.5f, 0, 0, 0}, {0, 0.5f, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, 0, 0.5f}};
const GLenum coordinates[4] = {GL_S, GL_T, GL_R, GL_Q};
const GLenum generations[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};

Lib3dsMesh* new_mesh(const char* name, const std::vector<std::array<float, 3>>& points,
                     const std::vector<std::array<int, 3>>& faces)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        std::memcpy(mesh->pointL[i].pos, points[i].data(), sizeof(float) * 3);
    lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(faces.size()));
    for (size_t f = 0; f < faces.size(); ++f) {
        for (int c = 0; c < 3; ++c)
            mesh->faceL[f].points[c] = static_cast<Lib3dsWord>(faces[f][c]);
    }
    return mesh;
}

// The 2 x 2 wall in the plane y = 0 from x -1 to 1 and z 0 to 2, facing -y.
Lib3dsMesh* wall()
{
    const int side = squares_per_side + 1;
    std::vector<std::array<float, 3>> points;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column)
            points.push_back({-1 + 2.0f * column / squares_per_side, 0, 2.0f * row / squares_per_side});
    }
    std::vector<std::array<int, 3>> faces;
    for (int row = 0; row < squares_per_side; ++row) {
        for (int column = 0; column < squares_per_side; ++column) {
            const int corner = row * side + column;
            faces.push_back({corner, corner + 1, corner + side + 1});
            faces.push_back({corner, corner + side + 1, corner + side});
        }
    }
    return new_mesh("target", points, faces);
}

// A small triangle whose bounding box has its middle at the point.
Lib3dsMesh* marker(const char* name, const float* at)
{
    const float d = 0.01f;
    return new_mesh(name, {{at[0] - d, at[1], at[2] - d}, {at[0] + d, at[1], at[2] - d}, {at[0], at[1], at[2] + d}},
                    {{0, 1, 2}});
}

std::string write_room(const std::string& folder)
{
    Lib3dsFile* file = lib3ds_file_new();
    lib3ds_file_insert_mesh(file, wall());
    lib3ds_file_insert_mesh(file, marker("beamer_1", beamer_place));
    lib3ds_file_insert_mesh(file, marker("beamer_1_tgt", aim_place));
    lib3ds_file_insert_mesh(file, marker("viewer_1", beamer_place));
    lib3ds_file_insert_mesh(file, marker("viewer_1_tgt", aim_place));
    const std::string path = folder + "/room.3ds";
    lib3ds_file_save(file, path.c_str());
    lib3ds_file_free(file);
    return path;
}

// The composite: a 2D texture of one colour.
GLuint new_composite()
{
    const std::vector<unsigned char> pixels(static_cast<size_t>(composite_side) * composite_side * 4, 200);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, composite_side, composite_side, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

// The scene drawn by hand: the wall's triangles read by the 3DS library
// into one display list, the camera matrices of the places.
class bare_scene {
public:
    explicit bare_scene(const std::string& path)
    {
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(file, "target");
        std::vector<Lib3dsVector> normals(static_cast<size_t>(mesh->faces) * 3);
        lib3ds_mesh_calculate_normals(mesh, normals.data());
        list_ = glGenLists(1);
        glNewList(list_, GL_COMPILE);
        glColor4f(1, 1, 1, 1);
        glBegin(GL_TRIANGLES);
        for (Lib3dsDword f = 0; f < mesh->faces; ++f) {
            for (int corner = 0; corner < 3; ++corner) {
                glNormal3fv(normals[f * 3 + corner]);
                glVertex3fv(mesh->pointL[mesh->faceL[f].points[corner]].pos);
            }
        }
        glEnd();
        glEndList();
        lib3ds_file_free(file);
        glGenTextures(1, &target_);
        glBindTexture(GL_TEXTURE_2D, target_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, edge, edge, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &depth_);
        glBindRenderbuffer(GL_RENDERBUFFER, depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, edge, edge);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glGenFramebuffers(1, &framebuffer_);
    }
    ~bare_scene()
    {
        glDeleteLists(list_, 1);
        glDeleteTextures(1, &target_);
        glDeleteRenderbuffers(1, &depth_);
        glDeleteFramebuffers(1, &framebuffer_);
    }
    bare_scene(const bare_scene&) = delete;
    bare_scene& operator=(const bare_scene&) = delete;

    void render(GLuint composite)
    {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glTranslated(0.5, 0.5, 0);
        glScaled(0.5, 0.5, 1);
        look();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        look();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glBindTexture(GL_TEXTURE_2D, composite);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        for (int i = 0; i < 4; ++i) {
            glTexGeni(coordinates[i], GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
            glTexGenfv(coordinates[i], GL_EYE_PLANE, planes[i]);
            glEnable(generations[i]);
        }
        glEnable(GL_TEXTURE_2D);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
        glViewport(0, 0, edge, edge);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glRotatef(-90, 1, 0, 0);
        glCallList(list_);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glPopAttrib();
        glMatrixMode(GL_TEXTURE);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }

private:
    // The camera at the beamer's place, z-up turned y-up.
    static void look()
    {
        gluPerspective(field_of_view, 1, near_plane, far_plane);
        gluLookAt(beamer_place[0], beamer_place[2], -beamer_place[1], aim_place[0], aim_place[2], -aim_place[1], 0, 1,
                  0);
    }

    GLuint list_ = 0;
    GLuint target_ = 0;
    GLuint depth_ = 0;
    GLuint framebuffer_ = 0;
};

void render_against_bare(benchmark::State& state)
{
    qvl_make_gl_current();
    qvl_temp_resources resources;
    const std::string path = write_room(resources.folder());
    const std::shared_ptr<qvl_scene3ds> scene = qvl_scene3ds::open(wxString::FromUTF8(path));
    bare_scene bare(path);
    const GLuint composite = new_composite();
    const std::shared_ptr<qvl_scene3ds::picture> picture =
        scene->picture_of({"beamer_1", "viewer_1", field_of_view, field_of_view}, edge);
    qvl_bench_against(
        state, qvl_gl_timed_ms, [&] { bare.render(composite); },
        [&] {
            scene->render(*picture, composite, 1, 1);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        },
        "bare_ms", "scene_ms");
    glDeleteTextures(1, &composite);
}

} // namespace

BENCHMARK(render_against_bare)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
