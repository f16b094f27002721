/*
 * Pops the texture and model-view stacks back to the depths read at construction, then restores
 * the mode last, because selecting each stack changes it.
 */
#include "app/qvl_matrix_guard.h"

namespace {

void pop_to_depth(GLenum mode, GLenum depth_name, GLint depth)
{
    glMatrixMode(mode);
    // Starting at the target depth means a query that writes nothing pops nothing.
    GLint current = depth;
    glGetIntegerv(depth_name, &current);
    for (; current > depth; --current)
        glPopMatrix();
}

} // namespace

qvl_matrix_guard::qvl_matrix_guard()
{
    glGetIntegerv(GL_MATRIX_MODE, &mode_);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth_);
    glGetIntegerv(GL_TEXTURE_STACK_DEPTH, &texture_depth_);
}

qvl_matrix_guard::~qvl_matrix_guard()
{
    pop_to_depth(GL_TEXTURE, GL_TEXTURE_STACK_DEPTH, texture_depth_);
    pop_to_depth(GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, modelview_depth_);
    glMatrixMode(static_cast<GLenum>(mode_));
}
