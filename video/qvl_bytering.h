#pragma once
// A byte ring for one writer thread and one reader thread without a lock:
// the capacity is a power of two, and each side publishes its position with
// release ordering after it has copied, and reads the other side's position
// with acquire ordering before it copies.
#include <atomic>
#include <cstdint>
#include <vector>

class qvl_bytering {
public:
    // Capacity in bytes: a power of two. The storage starts zeroed.
    explicit qvl_bytering(int64_t capacity);

    int64_t capacity() const { return static_cast<int64_t>(storage_.size()); }
    int64_t read_available() const;
    int64_t write_available() const;

    // Writer: copies as many bytes as fit; answers how many.
    int64_t write(const void* data, int64_t bytes);
    // Writer: counts bytes already in the storage (zeroed at first) as
    // written, up to the free space.
    void advance_write(int64_t bytes);
    // Reader: copies up to bytes bytes out; answers how many.
    int64_t read(void* data, int64_t bytes);

private:
    std::vector<unsigned char> storage_;
    int64_t mask_;
    std::atomic<int64_t> written_{0}; // bytes written in all, by the writer
    std::atomic<int64_t> read_{0};    // bytes read in all, by the reader
};
