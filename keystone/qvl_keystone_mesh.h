#pragma once
// The mesh of a keystone surface as the GL evaluators make it from a grid of
// side x side control points at a precision: (precision + 1)^2 points with
// positions, texture coordinates and colours, drawn as one triangle strip
// per step of the second parameter, in the evaluators' order. The points are
// evaluated on the CPU in the evaluators' own single-precision steps (the
// positions as they come with GL_AUTO_NORMAL on, the rest as without), so
// the drawn pixels are those of glEvalMesh2; each part is evaluated only
// when its control points or the precision change, and kept in a buffer
// object that every frame draws from.
//
// Main thread only, with the main canvas's context current.
#include <GL/glew.h>

#include <cstdint>
#include <vector>

class qvl_keystone_mesh {
public:
    // What the evaluators are fed: the control points in the order of the
    // element's pivots (column x side + row), 3, 2 and 4 floats each.
    struct controls {
        int32_t side = 0;
        int32_t precision = 0;
        std::vector<GLfloat> positions;
        std::vector<GLfloat> texcoords;
        std::vector<GLfloat> colours;
    };

    qvl_keystone_mesh() = default;
    ~qvl_keystone_mesh();
    qvl_keystone_mesh(const qvl_keystone_mesh&) = delete;
    qvl_keystone_mesh& operator=(const qvl_keystone_mesh&) = delete;

    // Evaluates the parts whose control points differ from those the mesh
    // was evaluated from (all of them when the grid or precision differ).
    void update(const controls& wanted);
    // Draws the mesh with its texture coordinates on unit 0, with its
    // colours or else the current colour.
    void draw(bool coloured) const;

private:
    // One evaluated part: its offset in the buffer, floats per point.
    struct part {
        std::vector<GLfloat> controls;
        size_t offset;
        int dimension;
    };
    void lay_out(int32_t side, int32_t precision);
    void evaluate(part& kept, const std::vector<GLfloat>& wanted, bool as_positions);
    size_t point_count() const;

    int32_t side_ = 0;
    int32_t precision_ = 0;
    part positions_{{}, 0, 3};
    part texcoords_{{}, 0, 2};
    part colours_{{}, 0, 4};
    GLuint buffer_ = 0;
    GLuint indices_ = 0;
    std::vector<GLsizei> strip_counts_;
    std::vector<const void*> strip_starts_;
};
