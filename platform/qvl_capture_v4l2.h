#pragma once
// The camera layer: capture devices of the system's video interface
// (/dev/video*), found by their card name. A device is opened for a size and
// frame rate (the values in force are written back), asked for YUYV frames,
// else MJPEG, else 24-bit RGB, and, while it runs, delivers every frame on a
// capture thread of its own as 32-bit ARGB of the opened size, numbered from
// one counter that all devices share.
#include "platform/qvl_argb_converter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class qvl_capture_v4l2 {
public:
    // Called on the capture thread with width x height x 4 bytes of ARGB.
    using frame_sink = std::function<void(const uint8_t* argb, int64_t bytes, int64_t frame_number)>;

    explicit qvl_capture_v4l2(frame_sink sink);
    // Shuts the device down.
    ~qvl_capture_v4l2();
    qvl_capture_v4l2(const qvl_capture_v4l2&) = delete;
    qvl_capture_v4l2& operator=(const qvl_capture_v4l2&) = delete;

    // The card names of the capture devices, in the order of their nodes.
    static std::vector<std::string> list_devices();

    // Opens the last device of that name for the size and rate and writes
    // back the values in force; false (reported on the error stream) when
    // no device of that name can capture.
    bool initialize(const std::string& name, int64_t& width, int64_t& height, int64_t& fps);
    // Starts or stops capturing.
    void run(bool on);
    // Stops and closes the device.
    void shutdown();

    // The number of the next frame of any device, then counted on.
    static int32_t take_frame_number();

private:
    struct mapped_buffer {
        void* start;
        size_t length;
    };

    bool choose_format(int64_t width, int64_t height);
    void set_rate(int64_t fps);
    void read_back(int64_t& width, int64_t& height, int64_t& fps);
    bool map_buffers();
    void capture_loop();
    void deliver(const mapped_buffer& buffer, size_t bytes);
    void stop_thread();

    frame_sink sink_;
    int fd_ = -1;
    qvl_argb_converter::source_format format_ = qvl_argb_converter::source_format::yuyv;
    int frame_width_ = 0;
    int frame_height_ = 0;
    int row_bytes_ = 0;
    std::unique_ptr<qvl_argb_converter> converter_;
    std::vector<uint8_t> argb_;
    std::vector<mapped_buffer> buffers_;
    std::thread thread_;
    std::atomic<bool> running_{false};
};
