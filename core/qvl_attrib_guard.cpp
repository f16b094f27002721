/*
 * Ties the attribute push and its pop to one scope.
 */
#include "core/qvl_attrib_guard.h"

#include "core/qvl_glstate.h"

qvl_attrib_guard::qvl_attrib_guard()
{
    glPushAttrib(all_attribute_groups);
}

qvl_attrib_guard::~qvl_attrib_guard()
{
    gl_pop_and_reset_state();
}
