#pragma once
// Reference-counted process-wide objects: acquire creates the object on first
// use under the kind's own mutex and counts users; release destroys it when
// the last user is gone. Every acquire is paired with one release.
#include <wx/thread.h>
#include <cstdint>

template <class T>
class qvl_singleton {
public:
    static T* acquire()
    {
        wxMutexLocker lock(kind_mutex());
        if (!instance_)
            instance_ = new T(); // a throwing constructor leaves everything as it was
        ++use_count_;
        return instance_;
    }

    // The pointer is not consulted; it documents which use ends.
    static void release(T* = nullptr)
    {
        wxMutexLocker lock(kind_mutex());
        if (use_count_ == 0)
            return;
        if (use_count_ > 1) {
            --use_count_;
            return;
        }
        T* doomed = instance_;
        instance_ = nullptr;
        use_count_ = 0;
        delete doomed;
    }

    // Calls the function with the object while one lives, waiting for the
    // kind's lock at most the time given (never creates one); whether it
    // was called.
    template <class Function>
    static bool with_existing(unsigned long wait_ms, Function function)
    {
        wxMutex& mutex = kind_mutex();
        if (mutex.LockTimeout(wait_ms) != wxMUTEX_NO_ERROR)
            return false;
        T* existing = instance_;
        if (existing)
            function(*existing);
        mutex.Unlock();
        return existing != nullptr;
    }

    static uint16_t use_count()
    {
        wxMutexLocker lock(kind_mutex());
        return use_count_;
    }

protected:
    qvl_singleton() = default;
    ~qvl_singleton() = default;

private:
    static wxMutex& kind_mutex()
    {
        static wxMutex mutex(wxMUTEX_RECURSIVE);
        return mutex;
    }

    inline static T* instance_ = nullptr;
    inline static uint16_t use_count_ = 0;
};

// One use of a singleton for the lifetime of a scope.
template <class T>
class qvl_use {
public:
    qvl_use() : object_(T::acquire()) {}
    ~qvl_use() { T::release(object_); }
    qvl_use(const qvl_use&) = delete;
    qvl_use& operator=(const qvl_use&) = delete;

    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    T* get() const { return object_; }

private:
    T* object_;
};
