/*
 * Builds small meshes in memory and writes them with lib3ds, so that tests need no model files. A
 * test usually takes the room, changes or adds meshes by index, and passes the list to the writer,
 * which checks nothing and so can also write broken scenes.
 */
#include "tests/keystone/qvl_test_scenes.h"

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include <cstring>

qvl_scene_mesh qvl_scene_marker(const std::string& name, qvl_scene_point at)
{
    // For the point (0, -4, 1) the box runs from -0.01 to 0.01 in x and 0.99 to 1.01 in z, flat in
    // y.
    const float d = 0.01f;
    return {name,
            {{at[0] - d, at[1], at[2] - d}, {at[0] + d, at[1], at[2] - d}, {at[0], at[1], at[2] + d}},
            {{0, 1, 2}}};
}

qvl_scene_mesh qvl_scene_wall(const std::string& name)
{
    // Both triangles wind so that their normals point to -y, where the beamer stands.
    return {name, {{-1, 0, 0}, {1, 0, 0}, {1, 0, 2}, {-1, 0, 2}}, {{0, 1, 2}, {0, 2, 3}}};
}

std::vector<qvl_scene_mesh> qvl_test_room()
{
    // Upper and lower case are mixed on purpose: the loader is expected to find these names all
    // the same.
    return {qvl_scene_wall("Target"), qvl_scene_marker("Beamer_1", {0, -4, 1}),
            qvl_scene_marker("beamer_1_tgt", {0, 0, 1}), qvl_scene_marker("viewer_1", {0, -4, 1}),
            qvl_scene_marker("viewer_1_tgt", {0, 0, 1})};
}

bool qvl_write_scene(const std::string& path, const std::vector<qvl_scene_mesh>& meshes)
{
    Lib3dsFile* file = lib3ds_file_new();
    for (const qvl_scene_mesh& m : meshes) {
        Lib3dsMesh* mesh = lib3ds_mesh_new(m.name.c_str());
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(m.points.size()));
        for (size_t i = 0; i < m.points.size(); ++i)
            std::memcpy(mesh->pointL[i].pos, m.points[i].data(), sizeof(float) * 3);
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(m.faces.size()));
        for (size_t f = 0; f < m.faces.size(); ++f) {
            for (int c = 0; c < 3; ++c)
                mesh->faceL[f].points[c] = static_cast<Lib3dsWord>(m.faces[f][c]);
        }
        // The file owns the mesh from here on and frees it with itself.
        lib3ds_file_insert_mesh(file, mesh);
    }
    const bool saved = lib3ds_file_save(file, path.c_str());
    lib3ds_file_free(file);
    return saved;
}
