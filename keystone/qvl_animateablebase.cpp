/*
 * Takes a member out of its controller's set as it is destroyed, so the set keeps no dangling
 * pointer.
 */
#include "keystone/qvl_animateablebase.h"

#include "keystone/qvl_animationcontroller.h"

qvl_animateablebase::~qvl_animateablebase()
{
    if (controller_)
        controller_->remove_member(this);
}
