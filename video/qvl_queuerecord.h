#pragma once
// One decoded picture or one audio chunk on its way from the packet reader
// to the decoder thread. Data of more than 4095 bytes lives in a buffer-pool
// block, smaller data on the heap; the record owns it. A picture may instead
// be a reference to a decoded planar 4:2:0 picture, which the record holds
// until it goes: its bytes are then the planes in the packed order (luma,
// V, U), made only where they are written.
#include <cstdint>

struct AVFrame;

class qvl_queuerecord {
public:
    // length bytes of undefined content; data() is null when no memory was had.
    qvl_queuerecord(uint64_t length, double time, int64_t frame);
    // Takes over the reference the picture holds (the picture is left
    // empty); its length is that of the packed planes, data() is null.
    qvl_queuerecord(AVFrame& picture, double time, int64_t frame);
    ~qvl_queuerecord();
    qvl_queuerecord(qvl_queuerecord&& other) noexcept;
    qvl_queuerecord& operator=(qvl_queuerecord&& other) noexcept;
    qvl_queuerecord(const qvl_queuerecord&) = delete;
    qvl_queuerecord& operator=(const qvl_queuerecord&) = delete;

    uint8_t* data() const { return data_; }
    uint64_t length() const { return length_; }
    double time() const { return time_; }
    int64_t frame() const { return frame_; }
    // Writes the record's length() bytes to the target.
    void write_to(uint8_t* target) const;

    // Larger data comes from the buffer pool.
    static constexpr uint64_t largest_heap_block = 4095;

private:
    void release();
    void write_planes_to(uint8_t* target) const;

    uint64_t length_ = 0;
    uint8_t* data_ = nullptr;
    double time_ = 0;
    int64_t frame_ = 0;
    AVFrame* picture_ = nullptr;
};
