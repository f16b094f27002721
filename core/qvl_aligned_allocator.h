#pragma once
// An allocator for pictures that vector code reads and writes row by row:
// every block starts on a cache line, so wide loads never straddle two.
#include <cstddef>
#include <new>
#include <vector>

template <class T>
struct qvl_aligned_allocator {
    static constexpr size_t alignment = 64;
    using value_type = T;

    qvl_aligned_allocator() = default;
    template <class U>
    explicit qvl_aligned_allocator(const qvl_aligned_allocator<U>&)
    {
    }
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(alignment))); }
    void deallocate(T* p, size_t) { ::operator delete(p, std::align_val_t(alignment)); }
    bool operator==(const qvl_aligned_allocator&) const { return true; }
    bool operator!=(const qvl_aligned_allocator&) const { return false; }
};

// Picture bytes on cache-line boundaries.
using qvl_aligned_bytes = std::vector<unsigned char, qvl_aligned_allocator<unsigned char>>;
