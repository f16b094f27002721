/*
 * Moves bytes through a circular buffer tracked by two running totals that do not wrap: a total
 * masked with capacity minus one gives the position in the storage, and the difference of the
 * totals is the fill level. write and advance_write change only the written total, read only the
 * read total.
 */
#include "video/qvl_bytering.h"

#include <algorithm>
#include <cstring>

qvl_bytering::qvl_bytering(int64_t capacity)
    : storage_(static_cast<size_t>(capacity), 0), mask_(capacity - 1)
{
}

int64_t qvl_bytering::read_available() const
{
    return written_.load(std::memory_order_acquire) - read_.load(std::memory_order_acquire);
}

int64_t qvl_bytering::write_available() const
{
    return capacity() - read_available();
}

int64_t qvl_bytering::write(const void* data, int64_t bytes)
{
    const int64_t start = written_.load(std::memory_order_relaxed);
    const int64_t count = std::min(bytes, capacity() - (start - read_.load(std::memory_order_acquire)));
    // A full ring and a zero or negative request end here, before a negative count could turn into
    // a huge size_t.
    if (count <= 0)
        return 0;
    // With capacity 8, a total of 14 and 5 bytes to copy, offset is 6, first is 2 and the other 3
    // bytes land at the storage start.
    const int64_t offset = start & mask_;
    const int64_t first = std::min(count, capacity() - offset);
    const auto* source = static_cast<const unsigned char*>(data);
    std::memcpy(storage_.data() + offset, source, static_cast<size_t>(first));
    std::memcpy(storage_.data(), source + first, static_cast<size_t>(count - first));
    written_.store(start + count, std::memory_order_release);
    return count;
}

void qvl_bytering::advance_write(int64_t bytes)
{
    const int64_t start = written_.load(std::memory_order_relaxed);
    const int64_t count = std::min(bytes, capacity() - (start - read_.load(std::memory_order_acquire)));
    if (count > 0)
        written_.store(start + count, std::memory_order_release);
}

int64_t qvl_bytering::read(void* data, int64_t bytes)
{
    const int64_t start = read_.load(std::memory_order_relaxed);
    const int64_t count = std::min(bytes, written_.load(std::memory_order_acquire) - start);
    if (count <= 0)
        return 0;
    const int64_t offset = start & mask_;
    const int64_t first = std::min(count, capacity() - offset);
    auto* target = static_cast<unsigned char*>(data);
    std::memcpy(target, storage_.data() + offset, static_cast<size_t>(first));
    std::memcpy(target + first, storage_.data(), static_cast<size_t>(count - first));
    read_.store(start + count, std::memory_order_release);
    return count;
}
