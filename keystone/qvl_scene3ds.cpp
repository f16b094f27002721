/*
 * Loads 3DS scenes and draws how a projector throws a composite texture onto the scene's target
 * object, as a viewer sees it. open() reads and checks the file, parses it from memory, checks its
 * object names and evaluates its nodes; scenes are shared by file identity through weak pointers,
 * so the callers keep them alive. picture_of() shares pictures by view and size in the same way.
 * render() sets the projector up as a texture matrix and the viewer as the projection, then draws
 * the target nodes from display lists that are compiled at first use, so a GL context must be
 * current.
 */
#include "keystone/qvl_scene3ds.h"

#include "core/qvl_glstate_guard.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_show_file.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_3dschunkcheck.h"

#include <GL/glu.h>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <wx/intl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <tuple>
#include <vector>

namespace {

const char* const target_name = "target";
const char* const first_beamer = "beamer_1";
const char* const first_viewer = "viewer_1";
const char* const aim_suffix = "_tgt";
const char* const dummy_node = "$$$DUMMY";
const size_t fewest_meshes = 3;
const double near_plane = 0.1;
const double far_plane = 100.0;
const double square = 1.0;
const GLfloat opaque_black[4] = {0, 0, 0, 1};
const GLfloat transparent_black[4] = {0, 0, 0, 0};
// Eye-linear texture generation: each coordinate half the eye position's.
const GLfloat plane_s[4] = {0.5f, 0, 0, 0};
// All four coordinates are halved, q included, so the division by q cancels the factor: the eye
// position (2, 4, -6) gives (1, 2, -3, 0.5), which is the same point.
const GLfloat plane_t[4] = {0, 0.5f, 0, 0};
const GLfloat plane_r[4] = {0, 0, 0.5f, 0};
const GLfloat plane_q[4] = {0, 0, 0, 0.5f};

// The bytes the 3DS library reads, with every read beyond them giving zeros
// and marking the stream as failed.
struct memory_stream {
    const std::string& bytes;
    // Stays at or below bytes.size(); the subtraction in stream_read relies on that.
    size_t at = 0;
    bool failed = false;
};

Lib3dsBool stream_failed(void* self)
{
    return static_cast<memory_stream*>(self)->failed ? LIB3DS_TRUE : LIB3DS_FALSE;
}

long stream_seek(void* self, long offset, Lib3dsIoSeek origin)
{
    auto* stream = static_cast<memory_stream*>(self);
    const long base = origin == LIB3DS_SEEK_SET ? 0
                      : origin == LIB3DS_SEEK_CUR ? static_cast<long>(stream->at)
                                                  : static_cast<long>(stream->bytes.size());
    const long target = base + offset;
    // The end itself is a valid place to stand. A target outside the bytes leaves the position
    // where it was.
    if (target < 0 || target > static_cast<long>(stream->bytes.size())) {
        stream->failed = true;
        return -1;
    }
    stream->at = static_cast<size_t>(target);
    return 0;
}

long stream_tell(void* self)
{
    return static_cast<long>(static_cast<memory_stream*>(self)->at);
}

size_t stream_read(void* self, void* buffer, size_t size)
{
    auto* stream = static_cast<memory_stream*>(self);
    // With 10 bytes, position 8 and a size of 4, two bytes are copied, two are zeroed, the
    // position becomes 10 and the stream is marked as failed.
    const size_t available = std::min(size, stream->bytes.size() - stream->at);
    std::memcpy(buffer, stream->bytes.data() + stream->at, available);
    std::memset(static_cast<char*>(buffer) + available, 0, size - available);
    stream->at += available;
    if (available < size)
        stream->failed = true;
    // The full size is returned even for a short read; the shortage is reported through
    // stream_failed alone.
    return size;
}

// The library's interface wants a write function; a scene is only read, so this one takes no
// bytes.
size_t stream_write(void*, const void*, size_t)
{
    return 0;
}

[[noreturn]] void refuse(const char* message, const wxString& detail = wxString())
{
    // Each refusal leaves by this exception, so whatever a caller has allocated by hand must be
    // freed before it calls refuse().
    throw qvl_scene3ds_failure{message, detail};
}

// The scenes held, by the identity of their files.
std::map<std::string, std::weak_ptr<qvl_scene3ds>>& held_scenes()
{
    // Weak pointers, so that the map itself keeps no scene alive.
    static std::map<std::string, std::weak_ptr<qvl_scene3ds>> scenes;
    return scenes;
}

// The scene held for the file, none when it is not; forgets the scenes let go.
std::shared_ptr<qvl_scene3ds> held_scene(const std::string& identity)
{
    std::map<std::string, std::weak_ptr<qvl_scene3ds>>& scenes = held_scenes();
    for (auto entry = scenes.begin(); entry != scenes.end();)
        entry = entry->second.expired() ? scenes.erase(entry) : std::next(entry);
    const auto found = scenes.find(identity);
    return found == scenes.end() ? nullptr : found->second.lock();
}

// The file's bytes once they passed the chunk check.
std::string checked_bytes(const qvl_show_file& file)
{
    if (!file.is_open())
        refuse(qvl_scene3ds::loading_failed, file.refusal());
    std::string bytes;
    switch (file.read_all(qvl_scene3ds::largest_file, bytes)) {
    case qvl_file_read::complete:
        break;
    case qvl_file_read::too_large:
        refuse(qvl_scene3ds::loading_failed, wxString::Format(_("the file is larger than %zu MB"),
                                                              qvl_scene3ds::largest_file >> 20));
    case qvl_file_read::unreadable:
        refuse(qvl_scene3ds::loading_failed, _("the file cannot be read"));
    }
    wxString reason;
    // The check has to pass before the 3DS library gets to parse the bytes.
    if (!qvl_3dschunkcheck::check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), reason))
        refuse(qvl_scene3ds::loading_failed, reason);
    return bytes;
}

Lib3dsFile* parsed(const std::string& bytes)
{
    // The stream refers to the bytes without copying them and ends with this function, so the io
    // object is freed here too, whether the read worked or not.
    memory_stream stream{bytes};
    Lib3dsIo* io = lib3ds_io_new(&stream, stream_failed, stream_seek, stream_tell, stream_read, stream_write);
    Lib3dsFile* file = io ? lib3ds_file_new() : nullptr;
    const bool read = file && lib3ds_file_read(file, io);
    if (io)
        lib3ds_io_free(io);
    if (read)
        return file;
    // Freed before refuse() throws, since no owner holds the file yet.
    if (file)
        lib3ds_file_free(file);
    refuse(qvl_scene3ds::loading_failed);
}

void lower_case(char* name)
{
    // The cast to unsigned char is needed because tolower() is undefined for negative values,
    // which letters beyond ASCII can have as plain char.
    for (char* c = name; *c; ++c)
        *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
}

// A mesh-instance node of the mesh's name at the top level.
void add_top_node(Lib3dsFile* file, const char* name)
{
    Lib3dsNode* node = lib3ds_node_new_object();
    std::snprintf(node->name, sizeof(node->name), "%s", name);
    // Without a parent the node lands in the file's top-level list, the one that render() searches
    // for the target.
    node->parent_id = LIB3DS_NO_PARENT;
    lib3ds_file_insert_node(file, node);
}

int largest_target_side()
{
    GLint texture = 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    // A picture needs both a texture and a renderbuffer of its size, so the smaller limit counts,
    // and never less than 1.
    return std::max(1, std::min(texture, renderbuffer));
}

} // namespace

std::shared_ptr<qvl_scene3ds> qvl_scene3ds::open(const wxString& path)
{
    const qvl_show_file file(path);
    // A file that is already held is neither read again nor measured against the limit on held
    // bytes.
    if (std::shared_ptr<qvl_scene3ds> held = file.is_open() ? held_scene(file.identity()) : nullptr)
        return held;
    size_t held_bytes = 0;
    for (const auto& [identity, scene] : held_scenes())
        if (const std::shared_ptr<qvl_scene3ds> alive = scene.lock())
            held_bytes += alive->bytes;
    // Taking the smaller value keeps the unsigned subtraction from wrapping round. If the limit
    // were 100 and 90 were held, 10 would be left, and a file of 11 would be refused.
    if (file.is_open() && static_cast<uint64_t>(file.size()) > most_held_bytes - std::min(held_bytes, most_held_bytes))
        refuse(loading_failed,
               wxString::Format(_("the 3DS scenes in use hold files of %zu MB already, and together they may have "
                                  "at most %zu MB: use fewer or smaller scenes"),
                                held_bytes >> 20, most_held_bytes >> 20));
    const std::string bytes = checked_bytes(file);
    // The scene owns the parsed file from here, so a refusal in check_names() frees it through the
    // destructor.
    std::shared_ptr<qvl_scene3ds> made(new qvl_scene3ds(parsed(bytes), bytes.size()));
    made->check_names();
    // Works out the node matrices for frame 0, which render_node() multiplies in. It comes after
    // check_names(), which may still add nodes.
    lib3ds_file_eval(made->scene, 0);
    // Entered last, so that only a scene that passed all checks can be found by a later open().
    held_scenes()[file.identity()] = made;
    return made;
}

qvl_scene3ds::qvl_scene3ds(Lib3dsFile* file, size_t file_bytes) : scene(file), bytes(file_bytes)
{
}

qvl_scene3ds::~qvl_scene3ds()
{
    // A list number of 0 marks a mesh that was never drawn. The lists go before the file, because
    // their numbers are kept in its meshes.
    for (Lib3dsMesh* mesh = scene->meshes; mesh; mesh = mesh->next) {
        if (mesh->user.d != 0)
            glDeleteLists(mesh->user.d, 1);
    }
    lib3ds_file_free(scene);
}

std::shared_ptr<qvl_scene3ds::picture> qvl_scene3ds::picture_of(const view& seen, int edge)
{
    // Clears out the pictures nobody holds any more, so that the list does not grow with each
    // change of view.
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(),
                                  [](const std::weak_ptr<picture>& held) { return held.expired(); }),
                   pictures.end());
    for (const std::weak_ptr<picture>& held : pictures) {
        std::shared_ptr<picture> alive = held.lock();
        if (alive && alive->edge() == edge && alive->seen() == seen)
            return alive;
    }
    // Tested after the search, so a picture that already exists is still shared at the limit; only
    // a new one is denied with null, which the caller has to expect.
    if (picture::alive() >= most_pictures)
        return nullptr;
    auto made = std::make_shared<picture>(seen, edge);
    pictures.push_back(made);
    return made;
}

int qvl_scene3ds::edge_from_settings()
{
    int wanted = 0;
    {
        qvl_use<qvl_settings> settings;
        wanted = settings->get(qvl_ranges::scene3ds_edge);
    }
    const uint32_t rounded = next_pow2(static_cast<uint32_t>(wanted));
    const int largest = largest_target_side();
    // A rounded value of 0 or one above the GL limit falls back to the largest side the GL can
    // take.
    return rounded == 0 || rounded > static_cast<uint32_t>(largest) ? largest : static_cast<int>(rounded);
}

// The names in lower case, one node per mesh for a file without nodes, the
// beamers and viewers with their aim points.
void qvl_scene3ds::check_names()
{
    size_t count = 0;
    for (Lib3dsMesh* mesh = scene->meshes; mesh; mesh = mesh->next)
        ++count;
    if (count < fewest_meshes)
        refuse(not_enough_objects);
    // Noted before the loop, because add_top_node() fills this very list: a test inside the loop
    // would stop after the first mesh.
    const bool without_nodes = scene->nodes == nullptr;
    int beamer_balance = 0;
    int viewer_balance = 0;
    for (Lib3dsMesh* mesh = scene->meshes; mesh; mesh = mesh->next) {
        // Lowered in place and before the name is used as a key, so that the lookups with
        // lower-case names below find the mesh whatever case the file has.
        lower_case(mesh->name);
        // When two meshes have the same name, the later one in the list takes the entry.
        meshes[mesh->name] = mesh;
        if (without_nodes)
            add_top_node(scene, mesh->name);
        const wxString name = wxString::FromUTF8(mesh->name);
        const bool aim = name.Contains("tgt");
        // Each object adds 1 to its kind's balance and each aim point takes 1 off, so equal
        // numbers end at 0. The names beamer_1, beamer_1_tgt and beamer_2 leave 1, and the scene
        // is refused.
        for (auto [kind, list, balance] : {std::tuple{"beamer", &beamers, &beamer_balance},
                                           std::tuple{"viewer", &viewers, &viewer_balance}}) {
            if (!name.Contains(kind))
                continue;
            if (aim) {
                --*balance;
            } else {
                // Aim points are left out, so the lists hold just the names a view can choose
                // from.
                list->Add(name);
                ++*balance;
            }
        }
    }
    if (meshes.count(target_name) == 0)
        refuse(no_target);
    if (meshes.count(first_beamer) == 0)
        refuse(no_beamer);
    if (meshes.count(first_viewer) == 0)
        refuse(no_viewer);
    if (beamer_balance != 0)
        refuse(beamer_without_aim);
    if (viewer_balance != 0)
        refuse(viewer_without_aim);
}

// The middle of the named mesh's bounding box; the origin for a name
// without a mesh. (The library's own box starts its largest values at the
// smallest positive float, which puts a mesh lying wholly below 0 on an
// axis in the wrong place.)
void qvl_scene3ds::centre_of(const wxString& name, float centre[3]) const
{
    centre[0] = centre[1] = centre[2] = 0;
    const auto found = meshes.find(name.utf8_string());
    if (found == meshes.end() || found->second->points == 0)
        return;
    const Lib3dsMesh& mesh = *found->second;
    for (int axis = 0; axis < 3; ++axis) {
        // Starts from the first point instead of a fixed value, so a mesh from -4 to -2 gives -3.
        float low = mesh.pointL[0].pos[axis];
        float high = low;
        for (Lib3dsDword i = 1; i < mesh.points; ++i) {
            low = std::min(low, mesh.pointL[i].pos[axis]);
            high = std::max(high, mesh.pointL[i].pos[axis]);
        }
        centre[axis] = (low + high) / 2;
    }
}

void qvl_scene3ds::render(picture& target, GLuint composite, double s_extent, double t_extent)
{
    const view& seen = target.seen();
    float beamer[3];
    float beamer_aim[3];
    float viewer[3];
    float viewer_aim[3];
    centre_of(seen.projector, beamer);
    centre_of(seen.projector + aim_suffix, beamer_aim);
    centre_of(seen.viewer, viewer);
    centre_of(seen.viewer + aim_suffix, viewer_aim);

    const qvl_glstate_guard state;
    glDisable(GL_SCISSOR_TEST);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // The scene's z-up axes turn y-up: (x, y, z) becomes (x, z, -y), for the
    // projector as for the viewer.
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The calls below take effect on a point in reverse: view from the projector, perspective,
    // halving, shift by a half, then the extents. The beam's edges at -1 and 1 thus become 0 and
    // 1, and with an s_extent of 0.75 its width covers 0 to 0.75 of the texture.
    glScaled(s_extent, t_extent, 1);
    glTranslated(0.5, 0.5, 0);
    glScaled(0.5, 0.5, 1);
    gluPerspective(seen.projector_fov, square, near_plane, far_plane);
    gluLookAt(beamer[0], beamer[2], -beamer[1], beamer_aim[0], beamer_aim[2], -beamer_aim[1], 0, 1, 0);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(seen.viewer_fov, square, near_plane, far_plane);
    // The viewer's place goes into the projection matrix rather than the modelview, so that eye
    // space stays the y-up scene space, which the texture coordinates are generated from and the
    // projector is placed in.
    gluLookAt(viewer[0], viewer[2], -viewer[1], viewer_aim[0], viewer_aim[2], -viewer_aim[1], 0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    // The eye planes set below are transformed by the modelview matrix current at that moment, so
    // it has to be the identity there.
    glLoadIdentity();

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, composite);
    // Wrap modes and border colour belong to the composite texture itself, which others may use
    // too, so they are read here and put back at the end.
    GLint wrap_s = GL_REPEAT;
    GLint wrap_t = GL_REPEAT;
    GLfloat border[4] = {0, 0, 0, 0};
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, transparent_black);
    // Outside the texture the transparent black border is sampled; with GL_REPEAT the picture
    // would be tiled over the rest of the target.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    for (const auto& [coordinate, plane, generation] :
         {std::tuple{GL_S, plane_s, GL_TEXTURE_GEN_S}, std::tuple{GL_T, plane_t, GL_TEXTURE_GEN_T},
          std::tuple{GL_R, plane_r, GL_TEXTURE_GEN_R}, std::tuple{GL_Q, plane_q, GL_TEXTURE_GEN_Q}}) {
        glTexGeni(coordinate, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
        glTexGenfv(coordinate, GL_EYE_PLANE, plane);
        glEnable(generation);
    }
    glEnable(GL_TEXTURE_2D);

    target.bind_for_drawing();
    glClearColor(opaque_black[0], opaque_black[1], opaque_black[2], opaque_black[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (Lib3dsNode* node = scene->nodes; node; node = node->next) {
        if (std::strcmp(node->name, target_name) != 0)
            continue;
        glColor4f(1, 1, 1, 1);
        glPushMatrix();
        // The same turn that the projector and viewer positions got by hand above: (1, 2, 3)
        // becomes (1, 3, -2).
        glRotatef(-90, 1, 0, 0);
        render_node(node);
        glPopMatrix();
    }

    // Bound again so that the parameters go back to the composite, whichever texture the drawing
    // left bound.
    glBindTexture(GL_TEXTURE_2D, composite);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap_s);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap_t);
    glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// The node's children, then the node's own mesh at the node's place.
void qvl_scene3ds::render_node(Lib3dsNode* node)
{
    // The children are drawn outside this node's push and pop, because the library's evaluation
    // has already multiplied the parents' matrices into each node's own.
    for (Lib3dsNode* child = node->childs; child; child = child->next)
        render_node(child);
    // Such a node has no mesh of its own to draw, but its children have been drawn by now.
    if (node->type != LIB3DS_OBJECT_NODE || std::strcmp(node->name, dummy_node) == 0)
        return;
    Lib3dsMesh* mesh = lib3ds_file_mesh_by_name(scene, node->data.object.instance);
    // Nodes made by add_top_node() are given just a name, which is the mesh's, so that name is the
    // second choice.
    if (!mesh)
        mesh = lib3ds_file_mesh_by_name(scene, node->name);
    if (!mesh)
        return;
    if (mesh->user.d == 0)
        compile(mesh);
    glPushMatrix();
    glMultMatrixf(&node->matrix[0][0]);
    const float* pivot = node->data.object.pivot;
    // Moves the mesh so that its pivot lies at the node's origin: with the pivot (1, 0, 0), the
    // point (1, 0, 0) goes to (0, 0, 0) before the node's matrix applies.
    glTranslatef(-pivot[0], -pivot[1], -pivot[2]);
    glCallList(mesh->user.d);
    glPopMatrix();
}

// The mesh's display list: every face a triangle with a normal per corner.
void qvl_scene3ds::compile(Lib3dsMesh* mesh) const
{
    bool mesh_matrix = false;
    {
        qvl_use<qvl_settings> settings;
        // Read when the list is compiled, so a later change of the setting does not reach meshes
        // that already have one.
        mesh_matrix = settings->get_bool("/keystone/", "3ds_use_mesh_matrix", false);
    }
    // Three normals per face, one for each corner: 2 faces need 6, and corner 1 of face 1 has
    // index 4. The cast makes the product a size_t before it can overflow 32 bits.
    std::vector<Lib3dsVector> normals(static_cast<size_t>(mesh->faces) * 3);
    if (mesh->faces > 0)
        lib3ds_mesh_calculate_normals(mesh, normals.data());
    mesh->user.d = glGenLists(1);
    glNewList(mesh->user.d, GL_COMPILE);
    if (mesh_matrix) {
        Lib3dsMatrix inverse;
        lib3ds_matrix_copy(inverse, mesh->matrix);
        lib3ds_matrix_inv(inverse);
        // Recorded in the list, so it is applied at each call, after the node's matrix and pivot;
        // the push and pop in render_node() keep it from reaching other meshes.
        glMultMatrixf(&inverse[0][0]);
    }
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
}
