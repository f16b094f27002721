#pragma once
// Checks the bytes of a 3DS file before the 3DS library reads them: every
// chunk lies within its parent, and the chunks whose counts the library
// trusts (points, faces, material face lists, texture coordinates, the keys
// of the keyframer's tracks) hold what their counts say, faces name points
// of their object and material face lists faces of theirs. It also bounds how much a file makes the library
// do: chunks, objects, nodes, keys and the depth of the node hierarchy. A file that
// passes can be read without the library reading or writing beyond what it
// allocated.
#include <wx/string.h>

#include <cstddef>
#include <cstdint>

class qvl_3dschunkcheck {
public:
    // The most chunks a file may hold (every chunk the library reads takes
    // it time, also one it skips), named objects, points and faces of all
    // objects, keyframer nodes and keys of one track a scene may have, and
    // the deepest node hierarchy.
    static constexpr size_t most_chunks = 1u << 18;
    static constexpr size_t most_objects = 4096;
    static constexpr size_t most_points = 1u << 20;
    static constexpr size_t most_faces = 1u << 20;
    static constexpr size_t most_nodes = 4096;
    static constexpr uint32_t most_keys = 4096;
    static constexpr int deepest_hierarchy = 64;

    // True when the file passes; otherwise false and the reason in the
    // user's words.
    static bool check(const unsigned char* data, size_t size, wxString& reason);
};
