#pragma once
// Turns one camera frame into 32-bit ARGB pixels (bytes A, R, G, B) of a
// fixed size, rows of width x 4 bytes one after the other. Frames arrive as
// packed YUV 4:2:2 (YUYV), as JPEG pictures (MJPEG) or as 24-bit RGB, each
// with the row length the device reports; a frame of another size than the
// fixed one is scaled to it.
#include <cstddef>
#include <cstdint>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

class qvl_argb_converter {
public:
    enum class source_format { yuyv, mjpeg, rgb24 };

    qvl_argb_converter(int width, int height);
    ~qvl_argb_converter();
    qvl_argb_converter(const qvl_argb_converter&) = delete;
    qvl_argb_converter& operator=(const qvl_argb_converter&) = delete;

    // Converts a frame of the format and size (row_bytes per row for YUYV and
    // RGB; the whole JPEG for MJPEG) of bytes bytes into argb, which holds
    // width x height x 4 bytes. False when the frame is short or cannot be
    // read; argb is then unchanged.
    bool convert(source_format format, const uint8_t* frame, size_t bytes, int frame_width, int frame_height,
                 int row_bytes, uint8_t* argb);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool convert_jpeg(const uint8_t* frame, size_t bytes, uint8_t* argb);
    bool scale(const uint8_t* const planes[], const int row_bytes[], int pixel_format, int frame_width,
               int frame_height, uint8_t* argb);

    int width_;
    int height_;
    SwsContext* scaler_ = nullptr;
    AVCodecContext* jpeg_ = nullptr;
    AVFrame* picture_ = nullptr;
    AVPacket* packet_ = nullptr;
};
