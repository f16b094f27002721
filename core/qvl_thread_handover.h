#pragma once
// Marks where data passes between threads through a library whose locks the
// thread sanitizer cannot see (GLib takes its locks with futexes of its
// own): the thread that hands the data over says so before the library
// passes it on, and the thread that takes it says so when it has it. The
// sanitizer then orders the two as the library does. Nothing in other builds.
#if defined(QVL_THREAD_SANITIZER)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);

inline void qvl_hand_over(void* what)
{
    __tsan_release(what);
}

inline void qvl_take_over(void* what)
{
    __tsan_acquire(what);
}
#else
inline void qvl_hand_over(void*) {}
inline void qvl_take_over(void*) {}
#endif
