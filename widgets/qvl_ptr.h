#pragma once
// Non-owning pointer to a widget (T is qvl_widget or derived from it). It
// registers itself with the object and is emptied when the widget registry
// drops the object's owning reference. Dereferencing an empty pointer throws
// the text "Null pointer"; get() and the bool test never throw. Pointers
// compare by object address, so they serve as keys of ordered containers.
#include "widgets/qvl_ptrlink.h"

#include <type_traits>

template <class T>
class qvl_ptr : public qvl_ptrlink {
public:
    qvl_ptr() = default;
    // From a raw address; throws "No strong pointer yet" when the object has
    // no owner yet (or no more). A null address gives an empty pointer.
    explicit qvl_ptr(T* object) : qvl_ptrlink(object, object) {}
    // A pointer to a base class of the same object.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    qvl_ptr(const qvl_ptr<U>& other) : qvl_ptr(static_cast<T*>(other.get()))
    {
    }
    qvl_ptr(const qvl_ptr&) = default;
    qvl_ptr& operator=(const qvl_ptr&) = default;
    ~qvl_ptr() = default;

    using qvl_ptrlink::release;

    T* get() const { return static_cast<T*>(object()); }
    T* operator->() const { return static_cast<T*>(checked_object()); }
    T& operator*() const { return *static_cast<T*>(checked_object()); }
    explicit operator bool() const { return !empty(); }
};

template <class T, class U>
bool operator==(const qvl_ptr<T>& a, const qvl_ptr<U>& b)
{
    return a.get() == b.get();
}

template <class T, class U>
bool operator!=(const qvl_ptr<T>& a, const qvl_ptr<U>& b)
{
    return a.get() != b.get();
}

template <class T>
bool operator<(const qvl_ptr<T>& a, const qvl_ptr<T>& b)
{
    return a.get() < b.get();
}
