#include "video/qvl_queuerecord.h"

#include "core/qvl_bufferpool.h"

#include <new>
#include <utility>

qvl_queuerecord::qvl_queuerecord(uint64_t length, double time, int64_t frame)
    : length_(length), time_(time), frame_(frame)
{
    if (length_ > largest_heap_block)
        data_ = static_cast<uint8_t*>(qvl_use<qvl_bufferpool>()->alloc(static_cast<int64_t>(length_)));
    else
        data_ = new (std::nothrow) uint8_t[length_ == 0 ? 1 : length_];
    if (!data_)
        length_ = 0;
}

qvl_queuerecord::~qvl_queuerecord()
{
    release();
}

qvl_queuerecord::qvl_queuerecord(qvl_queuerecord&& other) noexcept
    : length_(std::exchange(other.length_, 0)), data_(std::exchange(other.data_, nullptr)), time_(other.time_),
      frame_(other.frame_)
{
}

qvl_queuerecord& qvl_queuerecord::operator=(qvl_queuerecord&& other) noexcept
{
    if (this != &other) {
        release();
        length_ = std::exchange(other.length_, 0);
        data_ = std::exchange(other.data_, nullptr);
        time_ = other.time_;
        frame_ = other.frame_;
    }
    return *this;
}

void qvl_queuerecord::release()
{
    if (!data_)
        return;
    if (length_ > largest_heap_block)
        qvl_use<qvl_bufferpool>()->recycle(data_);
    else
        delete[] data_;
    data_ = nullptr;
}
