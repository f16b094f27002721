/*
 * Pushes the OpenGL attributes for a scope and pops them at its end.
 */
#include "app/qvl_attrib_guard.h"

#include "app/qvl_glstate.h"

qvl_attrib_guard::qvl_attrib_guard()
{
    glPushAttrib(all_attribute_groups);
}

qvl_attrib_guard::~qvl_attrib_guard()
{
    gl_pop_and_reset_state();
}
