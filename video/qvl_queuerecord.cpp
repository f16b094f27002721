/*
 * Holds the bytes of a queue entry in one of two forms: a block of its own in data_, or a
 * reference to a decoded picture in picture_. Moves hand the form over and empty the source, and
 * write_to() yields length() bytes from either. length_ also tells release() which allocator data_
 * came from, so the two must change together.
 */
#include "video/qvl_queuerecord.h"

#include "core/qvl_bufferpool.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <cstring>
#include <new>
#include <utility>

qvl_queuerecord::qvl_queuerecord(uint64_t length, double time, int64_t frame)
    : length_(length), time_(time), frame_(frame)
{
    // 4095 bytes still come from the heap, 4096 from the pool. A length of 0 gets one byte, so
    // that null means only that memory ran out.
    if (length_ > largest_heap_block)
        data_ = static_cast<uint8_t*>(qvl_use<qvl_bufferpool>()->alloc(static_cast<int64_t>(length_)));
    else
        data_ = new (std::nothrow) uint8_t[length_ == 0 ? 1 : length_];
    if (!data_)
        length_ = 0;
}

qvl_queuerecord::qvl_queuerecord(AVFrame& picture, double time, int64_t frame)
    : time_(time), frame_(frame), picture_(av_frame_alloc())
{
    if (!picture_)
        return;
    // Moves the buffer references without copying pixels. When the frame could not be allocated,
    // the caller's picture is left as it was and length_ stays 0.
    av_frame_move_ref(picture_, &picture);
    const uint64_t pixels = uint64_t(picture_->width) * uint64_t(picture_->height);
    // 640 x 480 gives 307200 + 2 * 76800 = 460800 bytes.
    length_ = pixels + 2 * (pixels / 4);
}

qvl_queuerecord::~qvl_queuerecord()
{
    release();
}

qvl_queuerecord::qvl_queuerecord(qvl_queuerecord&& other) noexcept
    : length_(std::exchange(other.length_, 0)), data_(std::exchange(other.data_, nullptr)), time_(other.time_),
      frame_(other.frame_), picture_(std::exchange(other.picture_, nullptr))
{
}

qvl_queuerecord& qvl_queuerecord::operator=(qvl_queuerecord&& other) noexcept
{
    if (this != &other) {
        // Frees the old content while length_ still belongs to it. The self check above is needed,
        // as this would otherwise destroy the data about to be moved.
        release();
        length_ = std::exchange(other.length_, 0);
        data_ = std::exchange(other.data_, nullptr);
        time_ = other.time_;
        frame_ = other.frame_;
        picture_ = std::exchange(other.picture_, nullptr);
    }
    return *this;
}

void qvl_queuerecord::write_to(uint8_t* target) const
{
    // The target must have room for length() bytes; an empty record writes nothing.
    if (picture_)
        write_planes_to(target);
    else if (data_)
        std::memcpy(target, data_, length_);
}

// The rows of luma, then of V, then of U, each plane without padding.
void qvl_queuerecord::write_planes_to(uint8_t* target) const
{
    const int width = picture_->width;
    const int height = picture_->height;
    const size_t pixels = size_t(width) * size_t(height);
    // FFmpeg keeps U in plane 1 and V in plane 2, so this order puts V first. At 640 x 480, V
    // starts at byte 307200 and U at 384000.
    const int plane_order[3] = {0, 2, 1};
    const size_t plane_start[3] = {0, pixels, pixels + pixels / 4};
    for (int i = 0; i < 3; ++i) {
        const int plane = plane_order[i];
        const int plane_width = plane == 0 ? width : width / 2;
        const int rows = plane == 0 ? height : height / 2;
        // Copied row by row because linesize may be larger than the visible width; the signed
        // offset also allows a negative linesize.
        for (int row = 0; row < rows; ++row)
            std::memcpy(target + plane_start[i] + size_t(row) * size_t(plane_width),
                        picture_->data[plane] + ptrdiff_t(row) * picture_->linesize[plane], size_t(plane_width));
    }
}

void qvl_queuerecord::release()
{
    // Accepts a null frame and sets picture_ to null, so a repeated release does no harm.
    av_frame_free(&picture_);
    if (!data_)
        return;
    if (length_ > largest_heap_block)
        qvl_use<qvl_bufferpool>()->recycle(data_);
    else
        delete[] data_;
    data_ = nullptr;
}
