#pragma once
// The jitter bridge as the patching environment's plug-in writes it and the
// program reads it: a control region (/tmp/quorvelle-jitter-bridge, 4096
// bytes) and four channel regions (the same name followed by 0 to 3, made
// with 4,194,304 bytes), each with its semaphore of the same name.
//
// The control region holds at 8 + 280 i the entry of channel i (its region
// name, NUL-terminated in 256 bytes; the writer's reference to its handle;
// the width and the height of the channel's frame, each a little-endian
// int64) and at 1128 + 8 i the channel's frame sequence number (see
// qvl_frame_sequence); every other byte is zero. A channel holds its frame
// at offset 0: rows of width pixels of four bytes, packed, top row first.
#include <cstddef>
#include <cstdint>

struct qvl_jitterbridge_layout {
    static constexpr const char* control_name = "quorvelle-jitter-bridge";
    static constexpr int32_t control_size = 4096;
    static constexpr int32_t channel_size = 4194304;
    static constexpr int64_t channel_count = 4;

    static constexpr size_t first_entry = 8;
    static constexpr size_t entry_size = 280;
    // Within an entry.
    static constexpr size_t name_size = 256;
    static constexpr size_t reference_offset = 256;
    static constexpr size_t width_offset = 264;
    static constexpr size_t height_offset = 272;
    static constexpr size_t first_sequence = first_entry + entry_size * channel_count;

    static constexpr int64_t largest_side = 1023;
    static constexpr int64_t pixel_bytes = 4;
    // What an entry holds while a matrix is tested, and after one is refused.
    static constexpr int64_t refused_width = 555;
    static constexpr int64_t refused_height = 666;

    static uint8_t* entry(void* control, int64_t channel)
    {
        return static_cast<uint8_t*>(control) + first_entry + entry_size * static_cast<size_t>(channel);
    }

    static uint64_t* sequence(void* control, int64_t channel)
    {
        return reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(control) + first_sequence +
                                           sizeof(uint64_t) * static_cast<size_t>(channel));
    }
};

static_assert(qvl_jitterbridge_layout::first_sequence == 1128, "the sequence numbers follow the table");
