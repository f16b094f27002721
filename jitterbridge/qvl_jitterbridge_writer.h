#pragma once
// The plug-in's side of the jitter bridge, shared by all its objects: the
// four channel handles, opened once and kept for the life of the process,
// the table in the control region, and the copy of a frame into a channel.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <cstdint>

class IPCMemory;

class qvl_jitterbridge_writer {
public:
    // Opens the channel handles unless the process holds them already.
    static void open_channels();
    static bool has_channels();
    // Zeroes the control region but for the frame sequence numbers and
    // writes each channel's entry: its name, the reference to the handle,
    // the size 0 x 0.
    static void write_table(void* control);
    // Copies a frame of width x height pixels whose rows lie row_stride
    // bytes apart into the channel, when its semaphore is free; 0, also
    // for a frame dropped because the channel was busy, EROR when the
    // channel cannot be written (no handles, no mapping).
    static qvl_patch_error write_frame(void* control, int64_t channel, const uint8_t* frame, int64_t width,
                                       int64_t height, int64_t row_stride);

private:
    static void copy(uint8_t* to, const uint8_t* frame, int64_t width, int64_t height, int64_t row_stride);
};
