/*
 * Opening a device finds its node by card name, settles format and rate, reads back what the
 * driver chose, and maps and queues the buffers. Running then starts the stream and a thread that
 * takes filled buffers, converts them, passes the pixels to the sink and returns the buffers to
 * the driver. The thread uses the descriptor, mappings and converter without a lock, so they are
 * set up before it starts and released only after it is joined. The atomic running flag is what
 * tells it to end.
 */
#include "platform/qvl_capture_v4l2.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

const char* const device_folder = "/dev";
const char* const node_prefix = "video";
constexpr uint32_t capture_buffers = 4;
// How long the capture thread waits for a frame before it looks whether to end.
constexpr int frame_wait_ms = 100;

// Atomic because the capture threads of several devices draw from it at once.
std::atomic<int32_t> frame_counter{0};

int xioctl(int fd, unsigned long request, void* argument)
{
    int result = 0;
    do
        result = ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// The device's card name when it captures by streaming, else empty.
std::string capture_card(int fd)
{
    v4l2_capability capability{};
    if (xioctl(fd, VIDIOC_QUERYCAP, &capability) != 0)
        return std::string();
    // With V4L2_CAP_DEVICE_CAPS set, capabilities describes the whole device and device_caps just
    // this node. One camera may have several nodes, of which some carry no video, so the node's
    // own flags decide.
    const uint32_t caps =
        (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING))
        return std::string();
    return std::string(reinterpret_cast<const char*>(capability.card),
                       strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card));
}

// The capture nodes, in number order, with their card names.
std::vector<std::pair<std::string, std::string>> capture_nodes()
{
    std::vector<std::pair<int, std::string>> numbered;
    if (DIR* folder = opendir(device_folder)) {
        while (const dirent* entry = readdir(folder)) {
            const std::string name = entry->d_name;
            if (name.rfind(node_prefix, 0) == 0 && name.size() > std::strlen(node_prefix))
                numbered.emplace_back(std::atoi(name.c_str() + std::strlen(node_prefix)),
                                      std::string(device_folder) + "/" + name);
        }
        closedir(folder);
    }
    // Sorted by number, so video2 comes before video10, which text order would reverse.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::pair<std::string, std::string>> nodes;
    for (const auto& [number, path] : numbered) {
        // A node that cannot be opened, for instance for lack of permission, is left out of the
        // list.
        const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        const std::string card = capture_card(fd);
        close(fd);
        if (!card.empty())
            nodes.emplace_back(path, card);
    }
    return nodes;
}

} // namespace

qvl_capture_v4l2::qvl_capture_v4l2(frame_sink sink) : sink_(std::move(sink)) {}

qvl_capture_v4l2::~qvl_capture_v4l2()
{
    shutdown();
}

std::vector<std::string> qvl_capture_v4l2::list_devices()
{
    std::vector<std::string> names;
    for (const auto& node : capture_nodes())
        names.push_back(node.second);
    return names;
}

int32_t qvl_capture_v4l2::take_frame_number()
{
    return frame_counter.fetch_add(1);
}

bool qvl_capture_v4l2::initialize(const std::string& name, int64_t& width, int64_t& height, int64_t& fps)
{
    shutdown();
    std::string path;
    // There is no early exit: with the same card name on video0 and video2, path ends as video2.
    for (const auto& node : capture_nodes())
        if (node.second == name)
            path = node.first;
    if (path.empty() || (fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
        std::fprintf(stderr, "Could not open device %s\n", name.c_str());
        return false;
    }
    // The format comes first because the size of the buffers depends on it and drivers refuse to
    // change it once buffers exist.
    if (!choose_format(width, height)) {
        std::fprintf(stderr, "Failed to add Input\n");
        shutdown();
        return false;
    }
    set_rate(fps);
    read_back(width, height, fps);
    if (!map_buffers()) {
        std::fprintf(stderr, "Failed to add output\n");
        shutdown();
        return false;
    }
    // Uses the size written back by read_back, not the one asked for. For 640 x 480 the pixel
    // buffer holds 1228800 bytes.
    converter_ = std::make_unique<qvl_argb_converter>(static_cast<int>(width), static_cast<int>(height));
    argb_.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    return true;
}

bool qvl_capture_v4l2::choose_format(int64_t width, int64_t height)
{
    const std::pair<uint32_t, qvl_argb_converter::source_format> wanted[] = {
        {V4L2_PIX_FMT_YUYV, qvl_argb_converter::source_format::yuyv},
        {V4L2_PIX_FMT_MJPEG, qvl_argb_converter::source_format::mjpeg},
        {V4L2_PIX_FMT_RGB24, qvl_argb_converter::source_format::rgb24}};
    for (const auto& [pixel_format, source] : wanted) {
        v4l2_format format{};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = static_cast<uint32_t>(width);
        format.fmt.pix.height = static_cast<uint32_t>(height);
        format.fmt.pix.pixelformat = pixel_format;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        // A driver may succeed yet put in another pixel format, so the answer is compared with the
        // request. It may also change the size, which is accepted here and picked up by read_back.
        if (xioctl(fd_, VIDIOC_S_FMT, &format) == 0 && format.fmt.pix.pixelformat == pixel_format) {
            format_ = source;
            return true;
        }
    }
    return false;
}

void qvl_capture_v4l2::set_rate(int64_t fps)
{
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    parameters.parm.capture.timeperframe.numerator = 1;
    // The interface takes the time per frame, so 30 frames per second is 1/30; a rate below 1
    // counts as 1 to avoid a zero denominator. A refusal is only reported, and opening goes on.
    parameters.parm.capture.timeperframe.denominator = static_cast<uint32_t>(std::max<int64_t>(fps, 1));
    if (xioctl(fd_, VIDIOC_S_PARM, &parameters) != 0)
        std::fprintf(stderr, "setMinimumVideoFrameInterval / setAutomaticallyDropsLateVideoFrames failed\n");
}

void qvl_capture_v4l2::read_back(int64_t& width, int64_t& height, int64_t& fps)
{
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd_, VIDIOC_G_FMT, &format) != 0 || xioctl(fd_, VIDIOC_G_PARM, &parameters) != 0) {
        std::fprintf(stderr, "get pixelBufferAttributes / minimumVideoFrameInterval failed\n");
        frame_width_ = static_cast<int>(width);
        frame_height_ = static_cast<int>(height);
        // Without an answer from the driver the rows are taken as unpadded: 640 pixels make 1280
        // bytes in YUYV and 1920 in RGB. For MJPEG the converter ignores this value.
        row_bytes_ = frame_width_ * (format_ == qvl_argb_converter::source_format::rgb24 ? 3 : 2);
        return;
    }
    frame_width_ = static_cast<int>(format.fmt.pix.width);
    frame_height_ = static_cast<int>(format.fmt.pix.height);
    row_bytes_ = static_cast<int>(format.fmt.pix.bytesperline);
    width = frame_width_;
    height = frame_height_;
    const v4l2_fract period = parameters.parm.capture.timeperframe;
    // Whole division drops the fraction: a period of 1001/30000 gives 29. A zero numerator leaves
    // the requested rate as it was.
    if (period.numerator > 0)
        fps = period.denominator / period.numerator;
}

bool qvl_capture_v4l2::map_buffers()
{
    v4l2_requestbuffers request{};
    request.count = capture_buffers;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The driver may grant another number of buffers than asked for and writes it into count,
    // which the loop below follows.
    if (xioctl(fd_, VIDIOC_REQBUFS, &request) != 0 || request.count == 0)
        return false;
    for (uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (xioctl(fd_, VIDIOC_QUERYBUF, &buffer) != 0)
            return false;
        void* start = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED)
            return false;
        // Recorded before it is queued, so that shutdown unmaps it even when queueing fails.
        buffers_.push_back({start, buffer.length});
        if (xioctl(fd_, VIDIOC_QBUF, &buffer) != 0)
            return false;
    }
    return true;
}

void qvl_capture_v4l2::run(bool on)
{
    if (fd_ < 0 || on == running_)
        return;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (!on) {
        // The thread ends before the stream does, so it never asks a stopped stream for a frame.
        stop_thread();
        xioctl(fd_, VIDIOC_STREAMOFF, &type);
        return;
    }
    if (xioctl(fd_, VIDIOC_STREAMON, &type) != 0)
        return;
    // Must be set before the thread starts, or the loop could see false and end at once.
    running_ = true;
    thread_ = std::thread(&qvl_capture_v4l2::capture_loop, this);
}

// Waits for the current poll, at most about 100 ms, or for the frame in hand including its sink
// call. The sink must therefore not stop or shut down its own device, as a thread cannot join
// itself.
void qvl_capture_v4l2::stop_thread()
{
    running_ = false;
    if (thread_.joinable())
        thread_.join();
}

// Can be called repeatedly or with nothing open. The thread is joined before the buffers are
// unmapped and the descriptor closed, since it reads both.
void qvl_capture_v4l2::shutdown()
{
    if (fd_ >= 0)
        run(false);
    stop_thread();
    for (const mapped_buffer& buffer : buffers_)
        munmap(buffer.start, buffer.length);
    buffers_.clear();
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
}

void qvl_capture_v4l2::capture_loop()
{
    while (running_) {
        pollfd ready{fd_, POLLIN, 0};
        // A timeout gives 0 and an interrupted wait -1; both lead back to the test of the running
        // flag.
        if (poll(&ready, 1, frame_wait_ms) <= 0)
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (xioctl(fd_, VIDIOC_DQBUF, &buffer) != 0)
            continue;
        // The byte count is capped at the mapped length, so the converter is never told of more
        // data than the mapping holds.
        if (buffer.index < buffers_.size())
            deliver(buffers_[buffer.index], std::min<size_t>(buffer.bytesused, buffers_[buffer.index].length));
        // Returned only after delivery, because the driver may overwrite the buffer from here on.
        xioctl(fd_, VIDIOC_QBUF, &buffer);
    }
}

// The frame in ARGB of the opened size, whatever its own size and row length.
void qvl_capture_v4l2::deliver(const mapped_buffer& buffer, size_t bytes)
{
    if (!converter_->convert(format_, static_cast<const uint8_t*>(buffer.start), bytes, frame_width_, frame_height_,
                             row_bytes_, argb_.data()))
        return;
    // A frame that failed to convert has returned above without using up a number. The next frame
    // overwrites these pixels, so the sink must copy what it wants to keep.
    sink_(argb_.data(), static_cast<int64_t>(argb_.size()), take_frame_number());
}
