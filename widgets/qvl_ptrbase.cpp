/*
 * Keeps the set of registered pointers and each pointer's own object_ field in step, changing both
 * under one mutex.
 */
#include "widgets/qvl_ptrbase.h"

#include "widgets/qvl_ptrlink.h"

qvl_ptrbase::qvl_ptrbase() = default;

int64_t qvl_ptrbase::strong_count() const
{
    wxMutexLocker lock(mutex_);
    return strong_count_;
}

size_t qvl_ptrbase::pointer_count() const
{
    wxMutexLocker lock(mutex_);
    return pointers_.size();
}

void qvl_ptrbase::attach_checked(qvl_ptrlink* pointer, void* object)
{
    wxMutexLocker lock(mutex_);
    if (strong_count_ <= 0)
        throw "No strong pointer yet";
    // attach locks the mutex a second time, which only works because it is recursive. Holding it
    // throughout keeps the count from falling to 0 between the check and the entry.
    attach(pointer, object);
}

void qvl_ptrbase::attach(qvl_ptrlink* pointer, void* object)
{
    wxMutexLocker lock(mutex_);
    pointers_.insert(pointer);
    pointer->object_ = object;
}

void qvl_ptrbase::detach(qvl_ptrlink* pointer)
{
    wxMutexLocker lock(mutex_);
    pointers_.erase(pointer);
    pointer->object_ = nullptr;
}

void qvl_ptrbase::raise_strong_count()
{
    wxMutexLocker lock(mutex_);
    ++strong_count_;
}

void qvl_ptrbase::drop_strong_count()
{
    wxMutexLocker lock(mutex_);
    // Pointers are emptied only when the last owner goes.
    if (--strong_count_ > 0)
        return;
    for (qvl_ptrlink* pointer : pointers_)
        pointer->object_ = nullptr;
    // Emptied pointers do nothing when released, so their entries can go now.
    pointers_.clear();
}
