#include "core/qvl_matrix_guard.h"

#include <iterator>

namespace {

// One matrix stack: its mode and the names that read its depth and its top.
struct stack_names {
    GLenum mode;
    GLenum depth;
    GLenum top;
};

constexpr stack_names stack_of[] = {
    {GL_MODELVIEW, GL_MODELVIEW_STACK_DEPTH, GL_MODELVIEW_MATRIX},
    {GL_PROJECTION, GL_PROJECTION_STACK_DEPTH, GL_PROJECTION_MATRIX},
    {GL_TEXTURE, GL_TEXTURE_STACK_DEPTH, GL_TEXTURE_MATRIX},
};

// Pops what was pushed, pushes again what was popped (the levels below the
// top cannot be restored, only their number), then loads the saved top.
void restore_stack(const stack_names& names, GLint depth, const GLdouble* top)
{
    glMatrixMode(names.mode);
    GLint current = depth;
    glGetIntegerv(names.depth, &current);
    for (; current > depth; --current)
        glPopMatrix();
    for (; current < depth; ++current)
        glPushMatrix();
    glLoadMatrixd(top);
}

} // namespace

qvl_matrix_guard::qvl_matrix_guard()
{
    static_assert(std::size(stack_of) == stack_count);
    glGetIntegerv(GL_MATRIX_MODE, &mode_);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &texture_unit_);
    for (size_t i = 0; i < stack_count; ++i) {
        glGetIntegerv(stack_of[i].depth, &stacks_[i].depth);
        glGetDoublev(stack_of[i].top, stacks_[i].top.data());
    }
}

qvl_matrix_guard::~qvl_matrix_guard()
{
    glActiveTexture(static_cast<GLenum>(texture_unit_));
    for (size_t i = 0; i < stack_count; ++i)
        restore_stack(stack_of[i], stacks_[i].depth, stacks_[i].top.data());
    glMatrixMode(static_cast<GLenum>(mode_));
}
