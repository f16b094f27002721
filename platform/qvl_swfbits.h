#pragma once
// Reads the bit fields and little-endian numbers of an SWF stream. Reading
// past the end gives zeros and sets the overrun flag; nothing reads outside
// the bytes given.
#include <cstddef>
#include <cstdint>

class qvl_swfbits {
public:
    qvl_swfbits(const unsigned char* data, size_t size) : data_(data), size_(size) {}

    uint32_t ubits(int count);
    int32_t sbits(int count);
    // A 16.16 fixed-point bit field.
    double fbits(int count) { return sbits(count) / 65536.0; }
    // Skips to the next whole byte.
    void align()
    {
        if (bit_ != 0) {
            bit_ = 0;
            ++position_;
        }
    }
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    void skip(size_t bytes);

    size_t position() const { return position_; }
    void seek(size_t position);
    size_t size() const { return size_; }
    bool overrun() const { return overrun_; }

private:
    const unsigned char* data_;
    size_t size_;
    size_t position_ = 0;
    int bit_ = 0; // bits of the current byte already read
    bool overrun_ = false;
};
