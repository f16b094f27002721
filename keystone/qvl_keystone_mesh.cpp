#include "keystone/qvl_keystone_mesh.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const size_t position_floats = 3;
const size_t texcoord_floats = 2;
const size_t colour_floats = 4;
const size_t point_floats = position_floats + texcoord_floats + colour_floats;

// The evaluators' grid of a precision: from 0 in steps of 1 / precision,
// each the sum of the one before and the step.
std::vector<GLfloat> grid_parameters(int32_t precision)
{
    const GLfloat step = 1.0f / static_cast<GLfloat>(precision);
    std::vector<GLfloat> values(static_cast<size_t>(precision) + 1);
    GLfloat value = 0;
    for (GLfloat& v : values) {
        v = value;
        value += step;
    }
    return values;
}

// The evaluators' control net: point (i, j), i along the first parameter,
// at (i x side + j) x dimension. The element's pivots run along the first
// parameter within a column: net (i, j) is pivot j x side + i.
std::vector<GLfloat> control_net(const std::vector<GLfloat>& points, size_t side, size_t dimension)
{
    std::vector<GLfloat> net(points.size());
    for (size_t i = 0; i < side; ++i)
        for (size_t j = 0; j < side; ++j)
            std::copy_n(&points[(j * side + i) * dimension], dimension, &net[(i * side + j) * dimension]);
    return net;
}

// The Bezier curve of the order's points (dimension floats apart) at t, by
// the evaluators' Horner scheme.
void horner_curve(const GLfloat* points, GLfloat* out, GLfloat t, size_t dimension, size_t order)
{
    GLfloat binomial = static_cast<GLfloat>(order - 1);
    const GLfloat s = 1.0f - t;
    for (size_t k = 0; k < dimension; ++k)
        out[k] = s * points[k] + binomial * t * points[dimension + k];
    GLfloat power = t * t;
    for (size_t i = 2; i < order; ++i, power *= t) {
        binomial *= static_cast<GLfloat>(order - i);
        binomial *= 1.0f / static_cast<GLfloat>(i);
        for (size_t k = 0; k < dimension; ++k)
            out[k] = s * out[k] + binomial * power * points[i * dimension + k];
    }
}

// The surface's points without the derivatives: for each value of the
// second parameter, the curves along it make the control points of the
// curve along the first.
void horner_surface(const std::vector<GLfloat>& net, size_t side, size_t dimension,
                    const std::vector<GLfloat>& grid, GLfloat* out)
{
    const size_t count = grid.size();
    std::vector<GLfloat> curve(side * dimension);
    for (size_t j = 0; j < count; ++j) {
        for (size_t i = 0; i < side; ++i)
            horner_curve(&net[i * side * dimension], &curve[i * dimension], grid[j], dimension, side);
        for (size_t i = 0; i < count; ++i)
            horner_curve(curve.data(), out + (j * count + i) * dimension, grid[i], dimension, side);
    }
}

// One component of the surface's points by the evaluators' de Casteljau
// steps (which they take when they also make normals), all points of a row
// of the second parameter at once: d holds (side - 1) x side values per
// point, point-fastest.
class de_casteljau_rows {
public:
    de_casteljau_rows(const std::vector<GLfloat>& net, size_t side, size_t dimension, size_t component,
                      const std::vector<GLfloat>& grid)
        : side_(side), count_(grid.size()), u_(grid), us_(grid.size()), first_(cells()), d_(cells())
    {
        for (size_t p = 0; p < count_; ++p)
            us_[p] = 1.0f - u_[p];
        const auto cn = [&](size_t i, size_t j) { return net[(i * side + j) * dimension + component]; };
        // The first step along the first parameter is the same in every row.
        for (size_t i = 0; i + 1 < side_; ++i)
            for (size_t j = 0; j < side_; ++j)
                for (size_t p = 0; p < count_; ++p)
                    first_[at(i, j, p)] = us_[p] * cn(i, j) + u_[p] * cn(i + 1, j);
        corners_ = {cn(0, 0), cn(0, 1), cn(1, 0), cn(1, 1)};
    }

    // The row's points at v, every dimension-th float of out.
    void row(GLfloat v, GLfloat* out, size_t dimension)
    {
        const GLfloat vs = 1.0f - v;
        if (side_ == 2) {
            for (size_t p = 0; p < count_; ++p)
                out[p * dimension] = us_[p] * (vs * corners_[0] + v * corners_[1]) +
                                     u_[p] * (vs * corners_[2] + v * corners_[3]);
            return;
        }
        for (size_t i = 0; i + 1 < side_; ++i) {
            for (size_t j = 0; j + 1 < side_; ++j)
                for (size_t p = 0; p < count_; ++p)
                    d_[at(i, j, p)] = vs * first_[at(i, j, p)] + v * first_[at(i, j + 1, p)];
            for (size_t p = 0; p < count_; ++p)
                d_[at(i, side_ - 1, p)] = first_[at(i, side_ - 1, p)];
        }
        for (size_t h = 2; h + 1 < side_; ++h) {
            for (size_t i = 0; i < side_ - h; ++i) {
                for (size_t p = 0; p < count_; ++p)
                    d_[at(i, 0, p)] = us_[p] * d_[at(i, 0, p)] + u_[p] * d_[at(i + 1, 0, p)];
                for (size_t j = 0; j < side_ - h; ++j) {
                    for (size_t p = 0; p < count_; ++p) {
                        d_[at(i, j + 1, p)] = us_[p] * d_[at(i, j + 1, p)] + u_[p] * d_[at(i + 1, j + 1, p)];
                        d_[at(i, j, p)] = vs * d_[at(i, j, p)] + v * d_[at(i, j + 1, p)];
                    }
                }
            }
        }
        for (size_t p = 0; p < count_; ++p)
            out[p * dimension] = us_[p] * (vs * d_[at(0, 0, p)] + v * d_[at(0, 1, p)]) +
                                 u_[p] * (vs * d_[at(1, 0, p)] + v * d_[at(1, 1, p)]);
    }

private:
    size_t cells() const { return (side_ - 1) * side_ * count_; }
    size_t at(size_t i, size_t j, size_t p) const { return (i * side_ + j) * count_ + p; }

    size_t side_;
    size_t count_;
    std::vector<GLfloat> u_;
    std::vector<GLfloat> us_;
    std::vector<GLfloat> first_;
    std::vector<GLfloat> d_;
    std::array<GLfloat, 4> corners_{};
};

// The positions, a component at a time; one whose control points are all
// zero stays zero, as every step keeps it.
void de_casteljau_surface(const std::vector<GLfloat>& net, size_t side, const std::vector<GLfloat>& grid,
                          GLfloat* out)
{
    const size_t count = grid.size();
    for (size_t k = 0; k < position_floats; ++k) {
        bool zero = true;
        for (size_t n = 0; n < side * side; ++n)
            zero = zero && net[n * position_floats + k] == 0 && !std::signbit(net[n * position_floats + k]);
        if (zero) {
            for (size_t p = 0; p < count * count; ++p)
                out[p * position_floats + k] = 0;
            continue;
        }
        de_casteljau_rows rows(net, side, position_floats, k, grid);
        for (size_t j = 0; j < count; ++j)
            rows.row(grid[j], out + j * count * position_floats + k, position_floats);
    }
}

} // namespace

qvl_keystone_mesh::~qvl_keystone_mesh()
{
    if (buffer_ != 0)
        glDeleteBuffers(1, &buffer_);
    if (indices_ != 0)
        glDeleteBuffers(1, &indices_);
}

size_t qvl_keystone_mesh::point_count() const
{
    const size_t per_side = static_cast<size_t>(precision_) + 1;
    return per_side * per_side;
}

void qvl_keystone_mesh::update(const controls& wanted)
{
    if (wanted.side != side_ || wanted.precision != precision_ || buffer_ == 0)
        lay_out(wanted.side, wanted.precision);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    evaluate(positions_, wanted.positions, true);
    evaluate(texcoords_, wanted.texcoords, false);
    evaluate(colours_, wanted.colours, false);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// A fresh buffer of the size, and the strips' indices: strip j runs through
// the points (i, j) and (i, j + 1) for every i.
void qvl_keystone_mesh::lay_out(int32_t side, int32_t precision)
{
    side_ = side;
    precision_ = precision;
    for (part* p : {&positions_, &texcoords_, &colours_})
        p->controls.clear();
    const size_t points = point_count();
    positions_.offset = 0;
    texcoords_.offset = points * position_floats * sizeof(GLfloat);
    colours_.offset = points * (position_floats + texcoord_floats) * sizeof(GLfloat);
    if (buffer_ == 0)
        glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points * point_floats * sizeof(GLfloat)), nullptr,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    const GLuint per_side = static_cast<GLuint>(precision) + 1;
    std::vector<GLuint> order;
    order.reserve(static_cast<size_t>(precision) * per_side * 2);
    strip_counts_.assign(static_cast<size_t>(precision), static_cast<GLsizei>(per_side * 2));
    strip_starts_.clear();
    for (GLuint j = 0; j < static_cast<GLuint>(precision); ++j) {
        strip_starts_.push_back(reinterpret_cast<const void*>(order.size() * sizeof(GLuint)));
        for (GLuint i = 0; i < per_side; ++i) {
            order.push_back(j * per_side + i);
            order.push_back((j + 1) * per_side + i);
        }
    }
    if (indices_ == 0)
        glGenBuffers(1, &indices_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(order.size() * sizeof(GLuint)), order.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void qvl_keystone_mesh::evaluate(part& kept, const std::vector<GLfloat>& wanted, bool as_positions)
{
    const size_t side = static_cast<size_t>(side_);
    const size_t dimension = static_cast<size_t>(kept.dimension);
    if (wanted == kept.controls || wanted.size() != side * side * dimension)
        return;
    kept.controls = wanted;
    const std::vector<GLfloat> net = control_net(wanted, side, dimension);
    const std::vector<GLfloat> grid = grid_parameters(precision_);
    std::vector<GLfloat> points(point_count() * dimension);
    if (as_positions)
        de_casteljau_surface(net, side, grid, points.data());
    else
        horner_surface(net, side, dimension, grid, points.data());
    glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(kept.offset),
                    static_cast<GLsizeiptr>(points.size() * sizeof(GLfloat)), points.data());
}

void qvl_keystone_mesh::draw(bool coloured) const
{
    if (buffer_ == 0 || strip_counts_.empty())
        return;
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glPushAttrib(GL_CURRENT_BIT);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(static_cast<GLint>(position_floats), GL_FLOAT, 0, reinterpret_cast<const void*>(positions_.offset));
    glClientActiveTexture(GL_TEXTURE0);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(static_cast<GLint>(texcoord_floats), GL_FLOAT, 0, reinterpret_cast<const void*>(texcoords_.offset));
    if (coloured) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(static_cast<GLint>(colour_floats), GL_FLOAT, 0, reinterpret_cast<const void*>(colours_.offset));
    }
    glMultiDrawElements(GL_TRIANGLE_STRIP, strip_counts_.data(), GL_UNSIGNED_INT, strip_starts_.data(),
                        static_cast<GLsizei>(strip_counts_.size()));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glPopAttrib();
    glPopClientAttrib();
}
