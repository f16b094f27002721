#pragma once
// The part of every widget that its non-owning pointers (qvl_ptr) register
// with. The widget registry holds the one owning reference (qvl_strongptr);
// while it does, the strong count is 1 and pointers may be made. When the
// owner lets go, every registered pointer is emptied in one pass, so no holder
// is left with the address of a destroyed widget.
#include <wx/thread.h>

#include <cstdint>
#include <set>

class qvl_ptrlink;

class qvl_ptrbase {
public:
    qvl_ptrbase();
    ~qvl_ptrbase() = default;
    qvl_ptrbase(const qvl_ptrbase&) = delete;
    qvl_ptrbase& operator=(const qvl_ptrbase&) = delete;

    int64_t strong_count() const;
    // Number of non-empty pointers that point at this object.
    size_t pointer_count() const;

private:
    friend class qvl_ptrlink;
    friend class qvl_strongptr;

    // Registers the pointer and sets it to the object; throws "No strong
    // pointer yet" while nothing owns the object.
    void attach_checked(qvl_ptrlink* pointer, void* object);
    // The same for a copy of a registered pointer, whose object is owned.
    void attach(qvl_ptrlink* pointer, void* object);
    // Unregisters the pointer and empties it.
    void detach(qvl_ptrlink* pointer);
    void raise_strong_count();
    // At 0, empties every registered pointer.
    void drop_strong_count();

    int64_t strong_count_ = 0;
    std::set<qvl_ptrlink*> pointers_;
    mutable wxMutex mutex_{wxMUTEX_RECURSIVE};
};
