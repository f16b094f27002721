#pragma once
// The sequence number of a frame in shared memory, which lets a reader in
// another process copy the frame without a lock and know whether it got a
// whole one: the writer makes the number odd before it changes the frame
// and even (two more than before) after; a reader copies only while the
// number is even, and keeps its copy only when the number is the same
// after the copy. The number is a 64-bit word of the mapping, 8-aligned.
#include <cstdint>

class qvl_frame_sequence {
public:
    explicit qvl_frame_sequence(uint64_t* word) : word_(word) {}

    // Writer: before and after changing the frame.
    void begin_write()
    {
        __atomic_store_n(word_, __atomic_load_n(word_, __ATOMIC_RELAXED) | 1, __ATOMIC_RELAXED);
        __atomic_thread_fence(__ATOMIC_RELEASE);
    }
    void end_write() { __atomic_store_n(word_, (__atomic_load_n(word_, __ATOMIC_RELAXED) | 1) + 1, __ATOMIC_RELEASE); }

    // Reader: the number before a copy, and whether the copy taken since
    // is whole.
    uint64_t read_start() const { return __atomic_load_n(word_, __ATOMIC_ACQUIRE); }
    bool unchanged_since(uint64_t start) const
    {
        __atomic_thread_fence(__ATOMIC_ACQUIRE);
        return __atomic_load_n(word_, __ATOMIC_RELAXED) == start;
    }
    static bool complete(uint64_t number) { return number % 2 == 0; }

private:
    uint64_t* word_;
};
