#pragma once
// Remembers the matrix mode, the active texture unit and, of the model-view,
// projection and texture matrix stacks, the depth and the top matrix; at the
// end of the scope puts all of them back, also when drawing code in between
// threw after pushing, popping or changing a matrix.
#include <GL/glew.h>

#include <array>
#include <cstddef>

class qvl_matrix_guard {
public:
    qvl_matrix_guard();
    ~qvl_matrix_guard();
    qvl_matrix_guard(const qvl_matrix_guard&) = delete;
    qvl_matrix_guard& operator=(const qvl_matrix_guard&) = delete;

private:
    struct saved_stack {
        GLint depth = 1;
        std::array<GLdouble, 16> top{};
    };
    static constexpr size_t stack_count = 3;

    GLint mode_ = GL_MODELVIEW;
    GLint texture_unit_ = GL_TEXTURE0;
    std::array<saved_stack, stack_count> stacks_;
};
