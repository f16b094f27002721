#pragma once
// One opened video file: demultiplexes the container, keeps the packets of
// the first video and the first audio stream in two packet rings, decodes
// pictures and 16-bit interleaved audio on request, tracks the position of
// each stream in milliseconds, seeks (by a container seek where the file
// allows it, else by reopening or decoding forward) and converts the current
// picture into planar YUV 4:2:0 or packed BGRA of the size found at open.
// A video stream of more pixels than largest_picture_pixels is refused at
// open (code 10) before anything of its size is allocated; pictures wider or
// higher than the largest side the owner sets are scaled down to fit.
//
// A plain object without threads or locks: one thread at a time uses it.
// Every operation answers a ReturnCode, and every step of an operation runs
// only while the code so far is 0.
#include "video/qvl_fobs_packetqueue.h"
#include "video/qvl_fobs_returncode.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwrContext;
struct SwsContext;

namespace fobs {

class FileInput;

class Decoder {
public:
    // The most pixels a decoded picture may have: 8192 x 4352, the largest
    // picture of the highest levels of the common video codecs (8K).
    static constexpr int64_t largest_picture_pixels = int64_t(8192) * 4352;

    explicit Decoder(const std::string& file_name);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // ---- Opening ----

    // Opens, decodes to the first picture (or audio), finds the duration
    // and opens again at the start.
    ReturnCode open();
    ReturnCode open_streams();
    // 11 on a closed decoder.
    ReturnCode close();
    bool is_open() const { return open_; }
    // Pictures are converted to fit within side x side (keeping their
    // shape); 0, the default, keeps their size. Set before opening.
    void set_largest_side(int side) { largest_side_ = side; }
    // The size of the video stream as the file states it, also after the
    // stream was refused; 0 before a stream was found.
    uint32_t get_stated_width() const { return static_cast<uint32_t>(stated_width_); }
    uint32_t get_stated_height() const { return static_cast<uint32_t>(stated_height_); }
    // Why the file did not open (code 13), in the user's words (UTF-8);
    // empty when the file opened and its content was refused.
    const std::string& get_refusal() const { return refusal_; }

    // ---- Packets ----

    ReturnCode read_packet();
    ReturnCode fetch_packet(bool video);
    ReturnCode decode_video_packet();
    ReturnCode decode_audio_packet();
    ReturnCode next_frame();
    ReturnCode next_audio_frame();
    ReturnCode prev_frame();

    // ---- Facts ----

    bool has_video() const;
    bool has_audio() const;
    uint32_t get_width() const;
    uint32_t get_height() const;
    // Frames per second of the video stream; -1 without one.
    double get_frame_rate() const;
    int64_t get_duration_ms() const { return duration_; }
    const std::string& get_file_name() const { return file_name_; }
    uint64_t get_frame_index() const;
    // Video time from the first picture, in ms and in seconds.
    int64_t get_time() const;
    double get_time_s() const;
    uint32_t get_sample_rate() const;
    uint32_t get_channels() const;
    double get_audio_time_s() const;
    // The decoded pixel format of the video codec (an AVPixelFormat), -1 without video.
    int get_pixel_format() const;
    // Bits per coded sample of the video stream.
    int get_bits_per_coded_sample() const;
    bool is_interlaced() const { return interlaced_; }

    // ---- Audio of the last decoded audio frame ----

    const int16_t* get_audio_samples() const;
    int32_t get_audio_bytes() const { return audio_bytes_; }

    // ---- Pictures (null when closed) ----

    // Planar YUV 4:2:0 in the I420 order (luma, U, V), deinterlaced when the
    // picture was interlaced.
    const uint8_t* get_yuv();
    // BGRA rows of width x 4 bytes.
    const uint8_t* get_bgra();
    // Luma into the first buffer, V into the second, U into the third;
    // answers the first.
    uint8_t* get_yuv_into(uint8_t* luma, uint8_t* v_plane, uint8_t* u_plane);
    // Where the current picture already is what get_yuv_into copies (planar
    // 4:2:0 at the opened size, progressive), target takes a reference to
    // it instead: the pixels stay valid until target is unreferenced,
    // however the decoder goes on. False otherwise, and target stays empty.
    bool take_yuv_reference(AVFrame* target);

    // ---- Seeking ----

    ReturnCode set_frame(uint64_t index);
    ReturnCode set_position(int64_t target_ms);
    ReturnCode skip_video_to(int64_t target_ms);
    ReturnCode skip_audio_to(int64_t target_ms);
    ReturnCode set_frame_classic(int64_t target_ms);
    ReturnCode set_audio_classic(int64_t target_ms);

private:
    // One conversion of the current picture, kept while the picture is the same.
    struct conversion {
        uint64_t serial = 0;
        bool valid = false;
        // The planes point into the decoded picture instead of the buffer.
        bool borrowed = false;
        uint8_t* planes[4] = {};
        int line_sizes[4] = {};
        uint8_t* buffer = nullptr;
    };

    // Frames per second of a stream that names none.
    static constexpr double default_frame_rate = 25;

    ReturnCode open_container();
    ReturnCode find_stream_info();
    bool states_a_picture_too_large();
    void choose_streams();
    ReturnCode open_codec(int stream_index, AVCodecContext*& context);
    void fit_opened_size(int width, int height);
    void read_through_duration(ReturnCode& code);
    void free_conversions();
    void update_audio_time(const AVPacket& packet);
    void update_video_time(const AVPacket& packet);
    ReturnCode take_raw_picture(AVPacket& packet);
    ReturnCode receive_picture();
    ReturnCode drain_video();
    ReturnCode convert_audio(const AVFrame& frame);
    void flush_codecs();
    bool within_one_frame(int64_t a, int64_t b) const;
    bool reached(int64_t target) const;
    ReturnCode decode_forward_to(int64_t target, bool (*decodable)(const AVPacket&, int64_t, int64_t));
    double time_base_ms(const AVStream& stream) const;
    int64_t stamp_to_ms(int64_t stamp, const AVStream& stream) const;
    int64_t unstamped_time(int64_t index) const;
    int64_t newest_picture_index() const;
    bool is_raw_video() const;
    bool picture_is(int format) const;
    bool cached(const conversion& target) const;
    // The current picture converted into the target's buffer at the opened size.
    bool convert(conversion& target, int format);
    void deinterlace(conversion& target);
    const conversion* current_yuv();
    void copy_yuv(const conversion& source, uint8_t* luma, uint8_t* u_plane, uint8_t* v_plane) const;

    int video_stream_ = -1;
    int audio_stream_ = -1;
    std::unique_ptr<FileInput> input_;
    AVFormatContext* format_ = nullptr;
    AVCodecContext* video_codec_ = nullptr;
    AVCodecContext* audio_codec_ = nullptr;
    bool position_valid_ = false;
    bool open_ = false;
    conversion yuv_conversion_;
    conversion bgra_conversion_;
    std::vector<uint8_t> yuv_output_;
    // The current picture: the last decoded frame, or a raw packet's bytes
    // (raw_packet_ keeps them), numbered by picture_serial_.
    AVFrame* picture_ = nullptr;
    bool has_picture_ = false;
    uint64_t picture_serial_ = 0;
    // A seek decoded the picture at its target: the next next_frame answers it.
    bool picture_held_ = false;
    AVFrame* decoded_ = nullptr;
    AVPacket* raw_packet_ = nullptr;
    AVPacket* packet_ = nullptr;
    // The video codec was told that no packets follow.
    bool draining_ = false;
    std::string file_name_;
    std::string refusal_;
    bool no_time_stamps_ = false;
    int64_t duration_ = 0;
    int64_t video_time_ = 0;
    int64_t video_start_offset_ = 0;
    bool video_start_valid_ = false;
    // The start offset is the first picture's presentation time: packets
    // decoded before it (reordering codecs) do not lower it.
    bool start_from_picture_ = false;
    int64_t first_video_time_ = -1;
    // Video packets read since the container was opened, and those sent to
    // the codec whose pictures have not come out yet.
    int64_t video_packets_read_ = 0;
    int64_t codec_pending_ = 0;
    // The decoding stamp of the last audio packet inspected.
    int64_t last_audio_stamp_ = INT64_MIN;
    std::vector<int16_t> audio_buffer_;
    int32_t audio_bytes_ = 0;
    int64_t first_audio_time_ = -1;
    int64_t audio_time_ = 0;
    int64_t audio_start_offset_ = 0;
    bool audio_start_valid_ = false;
    SwrContext* resampler_ = nullptr;
    int resampler_format_ = -1;
    int resampler_rate_ = 0;
    int resampler_channels_ = 0;
    PacketQueue video_packets_;
    PacketQueue audio_packets_;
    bool interlaced_ = false;
    SwsContext* converter_ = nullptr;
    int opened_width_ = 0;
    int opened_height_ = 0;
    int largest_side_ = 0;
    int stated_width_ = 0;
    int stated_height_ = 0;
};

} // namespace fobs
