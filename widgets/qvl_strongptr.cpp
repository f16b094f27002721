/*
 * Raises the widget's strong count on construction and drops it at most once on release.
 */
#include "widgets/qvl_strongptr.h"

#include "widgets/qvl_widget.h"

qvl_strongptr::qvl_strongptr(qvl_widget* object) : object_(object), base_(object)
{
    base_->raise_strong_count();
}

void qvl_strongptr::release()
{
    if (!base_)
        return;
    base_->drop_strong_count();
    base_ = nullptr;
}
