/*
 * Narrows OpenGL's scissor area for the life of an object and puts the earlier state back at its
 * end. The constructors record whether the test was on and, if so, its box; a nested guard can
 * only shrink the area in force. Guards must end in the reverse order of their making, with the
 * same context current.
 */
#include "core/qvl_scissor_guard.h"

#include "core/qvl_floatrect.h"

#include <GL/glew.h>

#include <algorithm>

namespace {

void set_scissor_box(const qvl_floatrect& rect)
{
    glScissor(static_cast<GLint>(rect.x1), static_cast<GLint>(rect.y1),
              static_cast<GLsizei>(rect.x2 - rect.x1), static_cast<GLsizei>(rect.y2 - rect.y1));
}

} // namespace

qvl_scissor_guard::qvl_scissor_guard() : enabled_(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE)
{
    if (enabled_)
        save_box();
}

qvl_scissor_guard::qvl_scissor_guard(const qvl_floatrect& corners)
    : enabled_(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE)
{
    // Corners in either order span the same rectangle; a negative size would
    // be refused by OpenGL and leave the old box in force.
    const qvl_floatrect rect{std::min(corners.x1, corners.x2), std::min(corners.y1, corners.y2),
                             std::max(corners.x1, corners.x2), std::max(corners.y1, corners.y2)};
    if (!enabled_) {
        glEnable(GL_SCISSOR_TEST);
        set_scissor_box(rect);
        return;
    }
    save_box();
    // OpenGL gives x, y, width and height, while the intersection needs corners: 10, 20, 100, 50
    // becomes 10, 20, 110, 70.
    const qvl_floatrect current{box_[0], box_[1], box_[0] + box_[2], box_[1] + box_[3]};
    set_scissor_box(rect_intersection(rect, current));
}

qvl_scissor_guard qvl_scissor_guard::clip_to_rect(float x1, float y1, float x2, float y2)
{
    // The caller must keep the result in a variable, as the old state returns when it is
    // destroyed.
    return qvl_scissor_guard(qvl_floatrect{x1, y1, x2, y2});
}

qvl_scissor_guard::~qvl_scissor_guard()
{
    // box_ was never filled in this case; switching the test off is enough, since the box then has
    // no effect.
    if (!enabled_) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    // Code run under the guard may have switched the test off, so it is enabled again along with
    // the old box.
    glEnable(GL_SCISSOR_TEST);
    glScissor(static_cast<GLint>(box_[0]), static_cast<GLint>(box_[1]),
              static_cast<GLsizei>(box_[2]), static_cast<GLsizei>(box_[3]));
}

void qvl_scissor_guard::save_box()
{
    glGetFloatv(GL_SCISSOR_BOX, box_);
}
