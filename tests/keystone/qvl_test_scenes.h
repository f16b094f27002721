#pragma once
// 3DS scenes for the tests, written with lib3ds: meshes of points and
// faces, the small markers whose names make beamers, viewers and their aims,
// a wall, and the room of the tests.
#include <array>
#include <string>
#include <vector>

using qvl_scene_point = std::array<float, 3>;

struct qvl_scene_mesh {
    std::string name;
    std::vector<qvl_scene_point> points;
    std::vector<std::array<int, 3>> faces;
};

// A small triangle whose bounding box has its middle at the point.
qvl_scene_mesh qvl_scene_marker(const std::string& name, qvl_scene_point at);

// The 2 x 2 wall in the plane y = 0 from x -1 to 1 and z 0 to 2, facing -y.
qvl_scene_mesh qvl_scene_wall(const std::string& name);

// The room of the tests: the wall "Target", and a beamer and a viewer at
// (0, -4, 1) aiming at its middle.
std::vector<qvl_scene_mesh> qvl_test_room();

// Writes the meshes as a 3DS file; false when lib3ds cannot.
bool qvl_write_scene(const std::string& path, const std::vector<qvl_scene_mesh>& meshes);
