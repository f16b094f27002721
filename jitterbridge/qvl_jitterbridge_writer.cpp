/*
 * Owns the process's channel handles, describes them in the control region's table and copies
 * frames into the channels. Opening comes first, as both the table and the frame copy need the
 * handles. Callers pass in the mapped control region and hold it meanwhile, since the table and
 * the frame sequence numbers lie there.
 */
#include "jitterbridge/qvl_jitterbridge_writer.h"

#include "platform/qvl_frame_sequence.h"
#include "platform/qvl_ipcmemory.h"
#include "platform/qvl_jitterbridge_layout.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

namespace {

using layout = qvl_jitterbridge_layout;

const qvl_patch_error channel_unwritable = qvl_patch_code("EROR");
const qvl_patch_error accepted = 0;

// The process's channel handles: none, or all four.
IPCMemory* jit_quorvelle_channels[layout::channel_count] = {};

std::string channel_name(int64_t channel)
{
    // Channel 2 gets the control region's name with "2" appended.
    return layout::control_name + std::to_string(channel);
}

void put_int64(uint8_t* at, int64_t value)
{
    std::memcpy(at, &value, sizeof value);
}

} // namespace

void qvl_jitterbridge_writer::open_channels()
{
    if (has_channels())
        return;
    try {
        // The handles stay with these owners until all four exist. If the third allocation fails,
        // the first two are closed again and the array stays empty, which is why has_channels can
        // judge by element 0 alone.
        std::unique_ptr<IPCMemory> opened[layout::channel_count];
        for (int64_t i = 0; i < layout::channel_count; ++i)
            opened[i] = std::make_unique<IPCMemory>(channel_name(i), layout::channel_size, -1);
        for (int64_t i = 0; i < layout::channel_count; ++i)
            jit_quorvelle_channels[i] = opened[i].release();
    } catch (const std::bad_alloc&) {
        // No memory for the handles: the next object tries again.
    }
}

bool qvl_jitterbridge_writer::has_channels()
{
    return jit_quorvelle_channels[0] != nullptr;
}

void qvl_jitterbridge_writer::write_table(void* control)
{
    auto* bytes = static_cast<uint8_t*>(control);
    std::memset(bytes, 0, layout::first_sequence);
    // The two clears leave out the sequence numbers between them, 4 x 8 = 32 bytes, so their
    // values outlive a rewrite of the table.
    const size_t after_sequences = layout::first_sequence + sizeof(uint64_t) * layout::channel_count;
    std::memset(bytes + after_sequences, 0, layout::control_size - after_sequences);
    if (!has_channels())
        return;
    for (int64_t i = 0; i < layout::channel_count; ++i) {
        uint8_t* entry = layout::entry(control, i);
        const std::string name = channel_name(i);
        // Copies no terminating zero; the clearing above has already put zeros behind the name.
        std::memcpy(entry, name.c_str(), name.size());
        // This is an address in the present process and can be followed only there.
        const uint64_t reference = reinterpret_cast<uintptr_t>(jit_quorvelle_channels[i]);
        std::memcpy(entry + layout::reference_offset, &reference, sizeof reference);
        put_int64(entry + layout::width_offset, 0);
        put_int64(entry + layout::height_offset, 0);
    }
}

qvl_patch_error qvl_jitterbridge_writer::write_frame(void* control, int64_t channel, const uint8_t* frame,
                                                     int64_t width, int64_t height, int64_t row_stride)
{
    if (!has_channels())
        return channel_unwritable;
    // The channel is not checked here; it must be 0 to 3.
    IPCMemory& region = *jit_quorvelle_channels[channel];
    const qvl_patch_error result = region.mMemory ? accepted : channel_unwritable;
    if (region.try_take() && region.mMemory) {
        qvl_frame_sequence sequence(layout::sequence(control, channel));
        // The begin and end marks enclose the whole copy, so the sequence number shows when the
        // pixels are being changed.
        sequence.begin_write();
        copy(static_cast<uint8_t*>(region.mMemory), frame, width, height, row_stride);
        sequence.end_write();
    }
    region.post();
    return result;
}

void qvl_jitterbridge_writer::copy(uint8_t* to, const uint8_t* frame, int64_t width, int64_t height,
                                   int64_t row_stride)
{
    const size_t row_bytes = static_cast<size_t>(width * layout::pixel_bytes);
    // Rows without padding go over in one piece. Otherwise each row is copied alone and packed: 3
    // pixels of 4 bytes with a stride of 16 make 12-byte rows, so row 2 is read at byte 32 and
    // written at byte 24.
    if (row_stride == width * layout::pixel_bytes) {
        std::memcpy(to, frame, row_bytes * static_cast<size_t>(height));
        return;
    }
    for (int64_t row = 0; row < height; ++row)
        std::memcpy(to + row_bytes * static_cast<size_t>(row), frame + row_stride * row, row_bytes);
}
