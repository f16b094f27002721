/*
 * Ties each non-empty link to an entry in the object's qvl_ptrbase: construction and copying make
 * the entry, release and destruction take it out.
 */
#include "widgets/qvl_ptrlink.h"

#include "widgets/qvl_ptrbase.h"

qvl_ptrlink::qvl_ptrlink(void* object, qvl_ptrbase* base)
{
    if (!object)
        return;
    base_ = base;
    base->attach_checked(this, object);
}

qvl_ptrlink::qvl_ptrlink(const qvl_ptrlink& other)
{
    copy_from(other);
}

qvl_ptrlink& qvl_ptrlink::operator=(const qvl_ptrlink& other)
{
    // Releasing first on a self-assignment would empty the very link to be copied.
    if (this != &other) {
        release();
        copy_from(other);
    }
    return *this;
}

qvl_ptrlink::~qvl_ptrlink()
{
    release();
}

void qvl_ptrlink::release()
{
    if (object_)
        base_->detach(this);
}

void qvl_ptrlink::copy_from(const qvl_ptrlink& other)
{
    base_ = other.base_;
    if (!other.object_)
        return;
    base_->attach(this, other.object_);
}
