#pragma once
// One decoded picture or one audio chunk on its way from the packet reader
// to the decoder thread. Data of more than 4095 bytes lives in a buffer-pool
// block, smaller data on the heap; the record owns it.
#include <cstdint>

class qvl_queuerecord {
public:
    // length bytes of undefined content; data() is null when no memory was had.
    qvl_queuerecord(uint64_t length, double time, int64_t frame);
    ~qvl_queuerecord();
    qvl_queuerecord(qvl_queuerecord&& other) noexcept;
    qvl_queuerecord& operator=(qvl_queuerecord&& other) noexcept;
    qvl_queuerecord(const qvl_queuerecord&) = delete;
    qvl_queuerecord& operator=(const qvl_queuerecord&) = delete;

    uint8_t* data() const { return data_; }
    uint64_t length() const { return length_; }
    double time() const { return time_; }
    int64_t frame() const { return frame_; }

    // Larger data comes from the buffer pool.
    static constexpr uint64_t largest_heap_block = 4095;

private:
    void release();

    uint64_t length_ = 0;
    uint8_t* data_ = nullptr;
    double time_ = 0;
    int64_t frame_ = 0;
};
