#include "keystone/qvl_3dschunkcheck.h"

#include <wx/intl.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The chunks whose layout the check knows (the 3DS format's numbers).
enum chunk_id : uint16_t {
    file_magic = 0x4D4D,
    library_magic = 0x3DAA,
    project_magic = 0xC23D,
    mesh_data = 0x3D3D,
    named_object = 0x4000,
    triangle_object = 0x4100,
    point_array = 0x4110,
    point_flag_array = 0x4111,
    face_array = 0x4120,
    material_faces = 0x4130,
    texture_points = 0x4140,
    smoothing_groups = 0x4150,
    keyframer_data = 0xB000,
    first_node_tag = 0xB001,
    last_node_tag = 0xB007,
    node_number = 0xB030,
    node_header = 0xB010,
    position_track = 0xB020,
    rotation_track = 0xB021,
    scale_track = 0xB022,
    field_of_view_track = 0xB023,
    roll_track = 0xB024,
    colour_track = 0xB025,
    morph_track = 0xB026,
    hotspot_track = 0xB027,
    falloff_track = 0xB028,
    hide_track = 0xB029,
};

const size_t header_bytes = 6;
const size_t longest_name = 64;
const size_t count_bytes = 2;
const size_t point_bytes = 12;
const size_t point_flag_bytes = 2;
const size_t face_bytes = 8;
const size_t texture_point_bytes = 8;
const size_t face_index_bytes = 2;
const size_t smoothing_bytes = 4;
// Track flags, two unknown words, the key count.
const size_t track_header_bytes = 14;
// A key's frame and flags, then one float per flag of its spline.
const size_t key_header_bytes = 6;
const unsigned key_spline_flags = 0x1f;
const size_t float_bytes = 4;
// A node header: the name, two flag words, the parent's number.
const size_t node_header_words = 6;
const uint16_t no_parent = 65535;

// A node's number and its parent's, 0 both where the file does not say
// (as the library makes nodes).
struct node_entry {
    uint16_t number = 0;
    uint16_t parent = 0;
};

class chunk_walker {
public:
    chunk_walker(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    bool file();
    const wxString& reason() const { return reason_; }

private:
    using child_check = bool (chunk_walker::*)(uint16_t id, size_t from, size_t to);

    bool fail(const wxString& reason)
    {
        reason_ = reason;
        return false;
    }
    uint16_t word(size_t at) const { return static_cast<uint16_t>(data_[at] | data_[at + 1] << 8); }
    uint32_t dword(size_t at) const { return word(at) | static_cast<uint32_t>(word(at + 2)) << 16; }
    // The end of the zero-terminated name at from (after its zero); 0 when
    // it has none within the name length and the chunk.
    size_t name_end(size_t from, size_t to) const;

    bool children(size_t from, size_t to, child_check check);
    bool scene_chunk(uint16_t id, size_t from, size_t to);
    bool object_chunk(uint16_t id, size_t from, size_t to);
    bool triangles(size_t from, size_t to);
    bool faces(size_t from, size_t to);
    bool face_chunk(uint16_t id, size_t from, size_t to);
    bool counted(size_t from, size_t to, size_t item_bytes);
    bool node_chunk(uint16_t id, size_t from, size_t to);
    bool track(uint16_t id, size_t from, size_t to);
    size_t key_value_end(uint16_t id, size_t at, size_t to) const;
    bool hierarchy();

    const unsigned char* data_;
    size_t size_;
    wxString reason_;
    size_t chunks_ = 0;
    size_t objects_ = 0;
    size_t points_ = 0;
    size_t all_faces_ = 0;
    // The object being checked: its last point list's count, its last face
    // list's count and the highest point a face of it names (-1: none).
    uint32_t object_points_ = 0;
    uint32_t faces_ = 0;
    long highest_corner_ = -1;
    std::vector<node_entry> nodes_;
};

size_t chunk_walker::name_end(size_t from, size_t to) const
{
    const size_t last = std::min(to, from + longest_name);
    const unsigned char* zero = std::find(data_ + from, data_ + last, 0);
    return zero == data_ + last ? 0 : static_cast<size_t>(zero - data_) + 1;
}

bool chunk_walker::file()
{
    if (size_ < header_bytes)
        return fail(_("the file is too short"));
    const uint16_t id = word(0);
    const uint32_t length = dword(2);
    if (id != file_magic && id != library_magic && id != project_magic)
        return fail(_("it is no 3DS file"));
    if (length < header_bytes || length > size_)
        return fail(_("the file is cut off"));
    if (!children(header_bytes, length, &chunk_walker::scene_chunk))
        return false;
    return hierarchy();
}

// Every chunk from from to to lies within them and passes the check.
bool chunk_walker::children(size_t from, size_t to, child_check check)
{
    for (size_t at = from; at < to;) {
        if (to - at < header_bytes)
            return fail(_("a chunk is cut off"));
        if (++chunks_ > qvl_3dschunkcheck::most_chunks)
            return fail(wxString::Format(_("it holds more than %zu chunks"), qvl_3dschunkcheck::most_chunks));
        const uint16_t id = word(at);
        const uint32_t length = dword(at + 2);
        if (length < header_bytes || length > to - at)
            return fail(wxString::Format(_("the chunk %04X at byte %zu reaches beyond its parent"), id, at));
        if (!(this->*check)(id, at + header_bytes, at + length))
            return false;
        at += length;
    }
    return true;
}

bool chunk_walker::scene_chunk(uint16_t id, size_t from, size_t to)
{
    switch (id) {
    case mesh_data:
    case keyframer_data:
        return children(from, to, &chunk_walker::scene_chunk);
    case named_object: {
        if (++objects_ > qvl_3dschunkcheck::most_objects)
            return fail(wxString::Format(_("it holds more than %zu objects"), qvl_3dschunkcheck::most_objects));
        const size_t named = name_end(from, to);
        if (named == 0)
            return fail(_("an object has no name"));
        return children(named, to, &chunk_walker::object_chunk);
    }
    default:
        if (id >= first_node_tag && id <= last_node_tag) {
            if (nodes_.size() >= qvl_3dschunkcheck::most_nodes)
                return fail(wxString::Format(_("it holds more than %zu nodes"), qvl_3dschunkcheck::most_nodes));
            nodes_.emplace_back();
            return children(from, to, &chunk_walker::node_chunk);
        }
        return true;
    }
}

bool chunk_walker::object_chunk(uint16_t id, size_t from, size_t to)
{
    switch (id) {
    case triangle_object:
        return triangles(from, to);
    case point_array:
        if (!counted(from, to, point_bytes))
            return false;
        object_points_ = word(from);
        points_ += object_points_;
        if (points_ > qvl_3dschunkcheck::most_points)
            return fail(wxString::Format(_("it holds more than %zu points"), qvl_3dschunkcheck::most_points));
        return true;
    case point_flag_array:
        return counted(from, to, point_flag_bytes);
    case texture_points:
        return counted(from, to, texture_point_bytes);
    case face_array:
        return faces(from, to);
    default:
        return true;
    }
}

// A count and as many items as it says.
bool chunk_walker::counted(size_t from, size_t to, size_t item_bytes)
{
    if (to - from < count_bytes || word(from) * item_bytes > to - from - count_bytes)
        return fail(_("a list is longer than its chunk"));
    return true;
}

// The library takes the last point and face lists of an object and finds
// each face's normal as it reads the object.
bool chunk_walker::triangles(size_t from, size_t to)
{
    object_points_ = 0;
    highest_corner_ = -1;
    if (!children(from, to, &chunk_walker::object_chunk))
        return false;
    if (highest_corner_ >= static_cast<long>(object_points_))
        return fail(_("a face names a point its object does not have"));
    return true;
}

bool chunk_walker::faces(size_t from, size_t to)
{
    if (!counted(from, to, face_bytes))
        return false;
    faces_ = word(from);
    highest_corner_ = -1;
    for (size_t f = 0; f < faces_; ++f) {
        for (size_t corner = 0; corner < 3; ++corner)
            highest_corner_ = std::max<long>(highest_corner_, word(from + count_bytes + f * face_bytes + corner * 2));
    }
    all_faces_ += faces_;
    if (all_faces_ > qvl_3dschunkcheck::most_faces)
        return fail(wxString::Format(_("it holds more than %zu faces"), qvl_3dschunkcheck::most_faces));
    return children(from + count_bytes + faces_ * face_bytes, to, &chunk_walker::face_chunk);
}

bool chunk_walker::face_chunk(uint16_t id, size_t from, size_t to)
{
    if (id == smoothing_groups && faces_ * smoothing_bytes > to - from)
        return fail(_("the smoothing groups are fewer than the faces"));
    if (id != material_faces)
        return true;
    const size_t named = name_end(from, to);
    if (named == 0 || !counted(named, to, face_index_bytes))
        return fail(_("a material's face list is longer than its chunk"));
    const size_t count = word(named);
    for (size_t i = 0; i < count; ++i) {
        if (word(named + count_bytes + i * face_index_bytes) >= faces_)
            return fail(_("a material names a face that does not exist"));
    }
    return true;
}

bool chunk_walker::node_chunk(uint16_t id, size_t from, size_t to)
{
    node_entry& node = nodes_.back();
    switch (id) {
    case node_number:
        if (to - from < count_bytes)
            return fail(_("a node number is cut off"));
        node.number = word(from);
        return true;
    case node_header: {
        const size_t named = name_end(from, to);
        if (named == 0 || to - named < node_header_words)
            return fail(_("a node header is cut off"));
        node.parent = word(named + node_header_words - count_bytes);
        return true;
    }
    default:
        if (id >= position_track && id <= hide_track)
            return track(id, from, to);
        return true;
    }
}

// The keys one after the other, each with its spline's floats and its value.
bool chunk_walker::track(uint16_t id, size_t from, size_t to)
{
    if (to - from < track_header_bytes)
        return fail(_("a track is cut off"));
    const uint32_t keys = dword(from + track_header_bytes - 4);
    if (keys > qvl_3dschunkcheck::most_keys)
        return fail(wxString::Format(_("a track has more than %u keys"), qvl_3dschunkcheck::most_keys));
    size_t at = from + track_header_bytes;
    for (uint32_t k = 0; k < keys; ++k) {
        if (to - at < key_header_bytes)
            return fail(_("a track's keys are cut off"));
        const unsigned flags = word(at + 4) & key_spline_flags;
        at += key_header_bytes + float_bytes * static_cast<size_t>(__builtin_popcount(flags));
        at = at > to ? 0 : key_value_end(id, at, to);
        if (at == 0)
            return fail(_("a track's keys are cut off"));
    }
    return true;
}

// The end of a key's value at at; 0 when it does not fit.
size_t chunk_walker::key_value_end(uint16_t id, size_t at, size_t to) const
{
    size_t value_bytes = 0;
    switch (id) {
    case position_track:
    case scale_track:
    case colour_track:
        value_bytes = 3 * float_bytes;
        break;
    case rotation_track:
        value_bytes = 4 * float_bytes;
        break;
    case morph_track:
        return name_end(at, to);
    case hide_track:
        break;
    default:
        value_bytes = float_bytes;
        break;
    }
    return value_bytes > to - at ? 0 : at + value_bytes;
}

// Nodes refer to parents by number: then every number is a node's own and
// each node's parent comes before it, not deeper than the limit. (The
// library looks parents up among the nodes read so far and then files
// again every node read before whose parent has the new node's number: a
// node its own parent makes that endless.)
bool chunk_walker::hierarchy()
{
    const bool parented = std::any_of(nodes_.begin(), nodes_.end(),
                                      [](const node_entry& node) { return node.parent != no_parent; });
    if (!parented)
        return true;
    std::map<uint16_t, int> depth_of;
    for (const node_entry& node : nodes_) {
        if (depth_of.count(node.number) != 0)
            return fail(_("its nodes are not numbered one by one"));
        int depth = 0;
        if (node.parent != no_parent) {
            const auto parent = depth_of.find(node.parent);
            if (parent == depth_of.end())
                return fail(_("a node's parent does not come before it"));
            depth = parent->second + 1;
        }
        if (depth > qvl_3dschunkcheck::deepest_hierarchy)
            return fail(
                wxString::Format(_("its nodes nest deeper than %d"), qvl_3dschunkcheck::deepest_hierarchy));
        depth_of[node.number] = depth;
    }
    return true;
}

} // namespace

bool qvl_3dschunkcheck::check(const unsigned char* data, size_t size, wxString& reason)
{
    chunk_walker walker(data, size);
    if (walker.file())
        return true;
    reason = walker.reason();
    return false;
}
