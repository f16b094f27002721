/*
 * Reads bits from the highest of each byte down, and whole numbers from the next byte boundary,
 * through one shared position. That position stays at or below the size, so the subtraction in
 * skip cannot wrap.
 */
#include "platform/qvl_swfbits.h"

uint32_t qvl_swfbits::ubits(int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        if (position_ >= size_) {
            // A field cut by the end yields 0, not the bits read so far.
            overrun_ = true;
            return 0;
        }
        const uint32_t bit = (data_[position_] >> (7 - bit_)) & 1;
        value = (value << 1) | bit;
        if (++bit_ == 8) {
            bit_ = 0;
            ++position_;
        }
    }
    return value;
}

int32_t qvl_swfbits::sbits(int count)
{
    if (count <= 0)
        return 0;
    const uint32_t value = ubits(count);
    // Extends the sign from the field's top bit: the five bits 11110 read as 30 and become -2.
    if (count < 32 && (value & (1u << (count - 1))))
        return int32_t(value | ~((1u << count) - 1));
    return int32_t(value);
}

uint8_t qvl_swfbits::u8()
{
    align();
    if (position_ >= size_) {
        overrun_ = true;
        return 0;
    }
    return data_[position_++];
}

uint16_t qvl_swfbits::u16()
{
    const uint16_t low = u8();
    return uint16_t(low | (u8() << 8));
}

uint32_t qvl_swfbits::u32()
{
    const uint32_t low = u16();
    return low | (uint32_t(u16()) << 16);
}

void qvl_swfbits::skip(size_t bytes)
{
    align();
    if (bytes > size_ - position_) {
        overrun_ = true;
        position_ = size_;
        return;
    }
    position_ += bytes;
}

void qvl_swfbits::seek(size_t position)
{
    bit_ = 0;
    position_ = position > size_ ? size_ : position;
}
