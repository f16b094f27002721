// The check of a 3DS file's chunks before the 3DS library reads it: a room
// the library wrote itself passes, with its nodes, keys and material; each
// damage that would make the library read or write beyond what it allocated,
// or work without bound, is refused with its reason.
#include "keystone/qvl_3dschunkcheck.h"

#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const uint16_t point_list = 0x4110;
const uint16_t face_list = 0x4120;
const uint16_t material_face_list = 0x4130;
const uint16_t position_keys = 0xB020;
const uint16_t node_title = 0xB010;
const uint16_t node_number = 0xB030;
const uint16_t unknown_chunk = 0xB0A0;
const uint16_t file_chunk = 0x4D4D;
const uint16_t viewport_layout = 0x7001;
// A header is a two-byte id and a four-byte length, low byte first; the length counts the header
// too.
const size_t chunk_header = 6;

// Makes a mesh of three points and one face that names a material, so the written file has a point
// list, a face list and a material's face list for the damages to hit. The valid point numbers are
// 0 to 2 and the only valid face number is 0.
Lib3dsMesh* check_triangle(const char* name, float x, float y, float z)
{
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_mesh_new_point_list(mesh, 3);
    const float corners[3][3] = {{x - 0.1f, y, z - 0.1f}, {x + 0.1f, y, z - 0.1f}, {x, y, z + 0.1f}};
    for (int i = 0; i < 3; ++i)
        std::memcpy(mesh->pointL[i].pos, corners[i], sizeof(corners[i]));
    lib3ds_mesh_new_face_list(mesh, 1);
    for (int c = 0; c < 3; ++c)
        mesh->faceL[0].points[c] = static_cast<Lib3dsWord>(c);
    std::strcpy(mesh->faceL[0].material, "paint");
    return mesh;
}

// A node of the name with one key in each of its tracks.
Lib3dsNode* keyed_node(const char* name, Lib3dsWord number, Lib3dsWord parent)
{
    Lib3dsNode* node = lib3ds_node_new_object();
    // The name is copied into an array of fixed size in the node, so it has to be short.
    std::strcpy(node->name, name);
    node->node_id = number;
    node->parent_id = parent;
    Lib3dsLin3Key* position = lib3ds_lin3_key_new();
    // Each flag makes the library write one more number with the key, so the check has to cope
    // with keys of different lengths.
    position->tcb.flags = LIB3DS_USE_TENSION | LIB3DS_USE_EASE_FROM;
    position->value[0] = 0.5f;
    // The track takes the key over; freeing the file frees it as well.
    lib3ds_lin3_track_insert(&node->data.object.pos_track, position);
    Lib3dsQuatKey* rotation = lib3ds_quat_key_new();
    rotation->axis[2] = 1;
    lib3ds_quat_track_insert(&node->data.object.rot_track, rotation);
    Lib3dsLin3Key* scale = lib3ds_lin3_key_new();
    scale->value[0] = scale->value[1] = scale->value[2] = 1;
    lib3ds_lin3_track_insert(&node->data.object.scl_track, scale);
    return node;
}

// The bytes of a file the library writes of the scene the function makes.
std::string written(const std::function<void(Lib3dsFile*)>& make)
{
    // The function hands its meshes and nodes to this file, which frees them after saving. The
    // bytes come back as a string, so tests can change them without touching the disk.
    Lib3dsFile* file = lib3ds_file_new();
    make(file);
    char path[] = "/tmp/qvl-3ds-XXXXXX";
    // mkstemp creates and opens the file under a unique name. The library opens it again by its
    // path, so the descriptor is closed first.
    const int descriptor = mkstemp(path);
    close(descriptor);
    EXPECT_TRUE(lib3ds_file_save(file, path));
    lib3ds_file_free(file);
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    std::remove(path);
    return bytes.str();
}

// Five meshes, the first with a material, and a node each, the third one
// the child of the second.
std::string keyed_room()
{
    // Nodes are numbered from 1 to 5 in the order of the names, so the n-th node title counted
    // from 0 belongs to number n + 1. Node 3 hangs below node 2, which comes before it, as the
    // check demands of a parent.
    return written([](Lib3dsFile* file) {
        const char* names[] = {"target", "beamer_1", "beamer_1_tgt", "viewer_1", "viewer_1_tgt"};
        for (int i = 0; i < 5; ++i) {
            lib3ds_file_insert_mesh(file, check_triangle(names[i], static_cast<float>(i), 0, 0));
            lib3ds_file_insert_node(file, keyed_node(names[i], static_cast<Lib3dsWord>(i + 1),
                                                     i == 2 ? 2 : LIB3DS_NO_PARENT));
        }
    });
}

uint16_t word_at(const std::string& bytes, size_t at)
{
    // The casts to unsigned bytes keep a byte of 0x80 or more from being extended with its sign.
    // The bytes 0x10 0x41 give 0x4110.
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

void put_word(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<char>(value & 0xff);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

void put_dword(std::string& bytes, size_t at, uint32_t value)
{
    // The low word goes first: 0x80000000 is stored as 00 00 00 80.
    put_word(bytes, at, static_cast<uint16_t>(value & 0xffff));
    put_word(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

// The offset of the n-th chunk header of the id (a search of the bytes,
// checked to hold a chunk length that fits the file).
size_t chunk_at(const std::string& bytes, uint16_t id, int n = 0)
{
    for (size_t at = 0; at + 6 <= bytes.size(); ++at) {
        const uint32_t length = word_at(bytes, at + 2) | static_cast<uint32_t>(word_at(bytes, at + 4)) << 16;
        // n is counted down last, after every other condition holds, so chance matches of the id
        // with an impossible length do not count. With n = 1 the first match lowers it to 0 and
        // the second is returned.
        if (word_at(bytes, at) == id && length >= 6 && at + length <= bytes.size() && n-- == 0)
            return at;
    }
    // The test is marked as failed, and the 0 returned keeps the caller's next access within the
    // bytes.
    ADD_FAILURE() << "no chunk " << std::hex << id;
    return 0;
}

bool passes(const std::string& bytes, wxString& reason)
{
    return qvl_3dschunkcheck::check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), reason);
}

} // namespace

TEST(scene3ds_check, a_room_the_library_wrote_passes_with_its_nodes_keys_and_material)
{
    wxString reason;
    EXPECT_TRUE(passes(keyed_room(), reason)) << reason;
}

TEST(scene3ds_check, damages_the_library_would_not_survive_are_refused)
{
    // Written once; each damage below works on its own copy.
    const std::string room = keyed_room();
    // Offsets count from the chunk's start: +2 is its length and +6 its first data. There a list
    // holds its count, so 40 points are claimed where 3 are stored, and 9 faces where 1 is. At +8
    // the first face's first corner becomes point 3, one past the last. A track has 10 bytes
    // before its number of keys, hence 6 + 10.
    const struct {
        const char* damage;
        std::function<void(std::string&)> make;
    } damages[] = {
        {"a cut file", [](std::string& b) { b.resize(b.size() - 10); }},
        {"a point list beyond its object",
         [](std::string& b) { put_dword(b, chunk_at(b, point_list) + 2, 0x10000); }},
        {"more points than the list holds", [](std::string& b) { put_word(b, chunk_at(b, point_list) + 6, 40); }},
        {"more faces than the list holds", [](std::string& b) { put_word(b, chunk_at(b, face_list) + 6, 9); }},
        {"a face naming a point its object lacks", [](std::string& b) { put_word(b, chunk_at(b, face_list) + 8, 3); }},
        {"a material naming a face beyond the list",
         [](std::string& b) {
             // The data starts with the material's name and its closing zero. The count of faces
             // follows, then the face numbers, so count + 2 is the first of them; 7 is beyond the
             // mesh's single face.
             const size_t at = chunk_at(b, material_face_list) + 6;
             const size_t count = b.find('\0', at) + 1;
             put_word(b, count + 2, 7);
         }},
        {"a track of 2^31 keys", [](std::string& b) { put_dword(b, chunk_at(b, position_keys) + 6 + 10, 0x80000000u); }},
        {"a track of more keys than it holds", [](std::string& b) { put_dword(b, chunk_at(b, position_keys) + 6 + 10, 3); }},
        {"a parent after its child",
         [](std::string& b) {
             // After the name's closing zero come two words of flags and then the parent, at + 4.
             // The second node gets the last node, number 5, as its parent.
             const size_t at = chunk_at(b, node_title, 1) + 6;
             put_word(b, b.find('\0', at) + 1 + 4, 5);
         }},
        {"a node numbered 0 without its header, so its own parent",
         [](std::string& b) {
             // Both changes are needed: the fifth node gets the number 0, and with its title chunk
             // renamed no parent is read for it, so the two agree at 0.
             put_word(b, chunk_at(b, node_number, 4) + 6, 0);
             put_word(b, chunk_at(b, node_title, 4), unknown_chunk);
         }},
        {"a node its own parent",
         [](std::string& b) {
             // The fifth node has the number 5, so this names itself.
             const size_t at = chunk_at(b, node_title, 4) + 6;
             put_word(b, b.find('\0', at) + 1 + 4, 5);
         }},
    };
    for (const auto& d : damages) {
        std::string bytes = room;
        d.make(bytes);
        // New for each damage, so a reason left from the one before cannot pass the check below.
        wxString reason;
        EXPECT_FALSE(passes(bytes, reason)) << d.damage;
        EXPECT_FALSE(reason.empty()) << d.damage;
    }
}

TEST(scene3ds_check, a_file_of_more_chunks_than_the_bound_is_refused)
{
    // Empty viewport chunks, one after the other.
    const auto viewports = [](size_t count) {
        // For a count of 2 this makes 18 bytes: the file chunk's header, whose length covers all
        // of them, and empty chunks at 6 and 12.
        std::string bytes((count + 1) * chunk_header, '\0');
        put_word(bytes, 0, file_chunk);
        put_dword(bytes, 2, static_cast<uint32_t>(bytes.size()));
        for (size_t i = 1; i <= count; ++i) {
            put_word(bytes, i * chunk_header, viewport_layout);
            put_dword(bytes, i * chunk_header + 2, chunk_header);
        }
        return bytes;
    };
    wxString reason;
    // The bound itself still passes, with the file chunk around the others; a single chunk more is
    // refused.
    EXPECT_TRUE(passes(viewports(qvl_3dschunkcheck::most_chunks), reason)) << reason;
    EXPECT_FALSE(passes(viewports(qvl_3dschunkcheck::most_chunks + 1), reason));
    EXPECT_TRUE(reason.Contains("chunks")) << reason;
}

TEST(scene3ds_check, too_many_objects_or_too_deep_a_hierarchy_are_refused)
{
    const std::string crowded = written([](Lib3dsFile* file) {
        // Runs up to and including the bound, so it makes one object too many.
        for (size_t i = 0; i <= qvl_3dschunkcheck::most_objects; ++i)
            lib3ds_file_insert_mesh(file, check_triangle(("m" + std::to_string(i)).c_str(), 0, 0, 0));
    });
    const std::string deep = written([](Lib3dsFile* file) {
        // A chain in which each node is the child of the one before. The last one lies
        // deepest_hierarchy + 1 levels below the first, and parents still come before their
        // children, so the order gives no cause for refusal.
        for (int i = 0; i <= qvl_3dschunkcheck::deepest_hierarchy + 1; ++i)
            lib3ds_file_insert_node(file, keyed_node(("n" + std::to_string(i)).c_str(), static_cast<Lib3dsWord>(i),
                                                     i == 0 ? LIB3DS_NO_PARENT : static_cast<Lib3dsWord>(i - 1)));
    });
    wxString reason;
    EXPECT_FALSE(passes(crowded, reason));
    // The wording is checked too, as a refusal for some other damage would say nothing about this
    // bound.
    EXPECT_TRUE(reason.Contains("objects")) << reason;
    EXPECT_FALSE(passes(deep, reason));
    EXPECT_TRUE(reason.Contains("deeper")) << reason;
}
