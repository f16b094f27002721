#pragma once
// Remembers the depths of the model-view and texture matrix stacks and the
// matrix mode; at the end of the scope pops both stacks back to those depths
// and restores the mode, also when drawing code in between threw after
// pushing a matrix of its own.
#include <GL/glew.h>

class qvl_matrix_guard {
public:
    qvl_matrix_guard();
    ~qvl_matrix_guard();
    qvl_matrix_guard(const qvl_matrix_guard&) = delete;
    qvl_matrix_guard& operator=(const qvl_matrix_guard&) = delete;

private:
    GLint mode_ = GL_MODELVIEW;
    GLint modelview_depth_ = 1;
    GLint texture_depth_ = 1;
};
