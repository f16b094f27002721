/*
 * Plays a media file through the FFmpeg libraries: pictures come out as planar 4:2:0 or BGRA,
 * audio as interleaved 16-bit samples. After open succeeds, packets pass from the container into a
 * video and an audio queue; the head of a queue sets the current time and is then decoded into the
 * current picture or the audio buffer. A serial number raised with each new picture tells the
 * cached conversions when they are out of date. Seeking empties the queues, asks the container to
 * jump and decodes forward to the target; without a container seek it reads forward, reopening the
 * file to go back.
 */
#include "video/qvl_fobs_decoder.h"

#include "video/qvl_fobs_fileinput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace fobs {

namespace {

// A forward classic seek decodes a key frame less than this before the target...
constexpr int64_t key_frame_reach_ms = 5000;
// ... or any packet at most this before it.
constexpr int64_t any_frame_reach_ms = 3499;
// Container seeks land this far before the target.
constexpr int64_t seek_lead_ms = 1000;
// The audio output is 16-bit whatever the codec delivers, so byte counts are samples times
// channels times 2.
constexpr int bytes_per_sample = 2;

// A planar 4:2:0 picture of the size with the planes in one block.
struct planar_picture {
    uint8_t* planes[4];
    int line_sizes[4];
};

} // namespace

// The frames and packets made here are reused for the object's whole life. A constructor that
// throws gets no destructor call, so the ones that were allocated are freed here before the
// exception; the free functions accept a null pointer.
Decoder::Decoder(const std::string& file_name) : file_name_(file_name)
{
    picture_ = av_frame_alloc();
    decoded_ = av_frame_alloc();
    raw_packet_ = av_packet_alloc();
    packet_ = av_packet_alloc();
    if (!picture_ || !decoded_ || !raw_packet_ || !packet_) {
        av_frame_free(&picture_);
        av_frame_free(&decoded_);
        av_packet_free(&raw_packet_);
        av_packet_free(&packet_);
        throw std::bad_alloc();
    }
}

Decoder::~Decoder()
{
    // close comes first because it still unreferences the picture and the raw packet, which are
    // freed below. On a decoder that is not open it does nothing.
    close();
    av_frame_free(&picture_);
    av_frame_free(&decoded_);
    av_packet_free(&raw_packet_);
    av_packet_free(&packet_);
}

// ---- Opening ----

ReturnCode Decoder::open()
{
    if (open_)
        return AlreadyInitialized;
    // The file is opened twice. The first pass decodes up to the first picture or, without video,
    // the first samples, which fixes the start offset and first time, and finds the duration. The
    // second pass starts again at the first packet, so the caller loses nothing that the first one
    // consumed.
    video_start_valid_ = false;
    start_from_picture_ = false;
    audio_start_valid_ = false;
    ReturnCode code = open_streams();
    if (code == OkCode) {
        if (has_video())
            while (code == OkCode && first_video_time_ == -1)
                code = next_frame();
        else
            while (code == OkCode && first_audio_time_ == -1)
                code = next_audio_frame();
    }
    if (code == OkCode) {
        // The container states its duration in microseconds: 12500000 prints 12.5 seconds and is
        // kept as 12500 ms. An unknown or non-positive duration is measured by reading the file
        // instead.
        if (format_->duration == AV_NOPTS_VALUE || format_->duration <= 0) {
            read_through_duration(code);
        } else {
            std::printf("%g", static_cast<double>(format_->duration) / AV_TIME_BASE);
            std::fflush(stdout);
            duration_ = format_->duration / 1000;
        }
    }
    // This also runs after a failure, where open_streams may have closed already; the answer of
    // close is therefore ignored. The first times, start offsets and duration are not reset by
    // close and so reach the second pass.
    close();
    if (code == OkCode)
        code = open_streams();
    return code;
}

// Without a container duration the leading stream is read to its end.
void Decoder::read_through_duration(ReturnCode& code)
{
    // Nothing is decoded: fetch_packet sets the time from the head of the queue and the packet is
    // dropped. The duration ends up as the time of the last packet read, so the length of that
    // last frame is not included. A result of 0 refuses the file.
    const bool video = has_video();
    PacketQueue& packets = video ? video_packets_ : audio_packets_;
    while (fetch_packet(video) == OkCode) {
        packets.drop();
        duration_ = video ? video_time_ : audio_time_;
    }
    if (duration_ == 0)
        code = FormatUnsupported;
}

ReturnCode Decoder::open_streams()
{
    // Opens container and codecs without looking for first times or duration; open and the classic
    // seeks use it to start over at the beginning of the file.
    if (open_)
        return AlreadyInitialized;
    const ReturnCode container = open_container();
    if (container != OkCode)
        return container;
    ReturnCode code = OkCode;
    const AVCodecParameters* video = has_video() ? format_->streams[video_stream_]->codecpar : nullptr;
    if (video && (video->width <= 0 || video->height <= 0))
        code = FormatUnsupported;
    if (code == OkCode && video)
        code = open_codec(video_stream_, video_codec_);
    // A file whose audio cannot be decoded still opens, with the audio stream dropped. If there is
    // no video either, open then fails when it asks for the first samples.
    if (code == OkCode && has_audio() && open_codec(audio_stream_, audio_codec_) != OkCode) {
        audio_stream_ = -1;
        std::printf("Audio codec unsupported!\n");
        std::fflush(stdout);
    }
    if (code == OkCode && video) {
        fit_opened_size(video->width, video->height);
        try {
            // The block holds 2 bytes per pixel, more than the one and a half that 4:2:0 takes: at
            // 640x480 it has 614400 bytes, of which get_yuv fills 460800.
            yuv_output_.assign(static_cast<size_t>(opened_width_) * opened_height_ * 2, 0);
        } catch (const std::bad_alloc&) {
            code = MemoryError;
        }
    }
    if (code != OkCode) {
        // close returns at once unless the decoder counts as open, so the flag is raised to have
        // it release the container and the codecs opened so far.
        open_ = true;
        close();
        return code;
    }
    // A first time is forgotten only while no start offset is known. When the file is reopened the
    // offset is still valid, so the old first time stays and times before and after the reopening
    // agree.
    if (!video_start_valid_)
        first_video_time_ = -1;
    if (!audio_start_valid_)
        first_audio_time_ = -1;
    open_ = true;
    return OkCode;
}

// The file is opened through the opener of show files, and the container
// read from what it opened.
ReturnCode Decoder::open_container()
{
    // The input object has to outlive the format context that reads through it, which is why the
    // context is released before the input on the failure paths here and in close.
    refusal_.clear();
    input_ = std::make_unique<FileInput>(file_name_);
    format_ = input_->make_context();
    if (!format_ || avformat_open_input(&format_, file_name_.c_str(), nullptr, nullptr) < 0) {
        // avformat_open_input frees the context and sets the pointer to null when it fails, and
        // freeing null does nothing. The reason for the refusal is copied out before the input
        // that holds it is destroyed.
        avformat_free_context(format_);
        format_ = nullptr;
        refusal_ = input_->refusal().utf8_string();
        input_.reset();
        return FileOpenError;
    }
    // The size the header states is checked before the stream information
    // is looked for, which decodes pictures, and again after it.
    ReturnCode code = states_a_picture_too_large() ? MemoryError : find_stream_info();
    if (code == OkCode) {
        choose_streams();
        if (states_a_picture_too_large())
            code = MemoryError;
        else if (video_stream_ < 0 && audio_stream_ < 0)
            code = NoVideoStream;
    }
    // open_ is still false at this point, so close would do nothing; container and input are
    // released here instead.
    if (code != OkCode) {
        avformat_close_input(&format_);
        input_.reset();
    }
    return code;
}

// Pictures the stream information decodes are held to the largest picture.
ReturnCode Decoder::find_stream_info()
{
    // avformat_find_stream_info takes one dictionary per stream, in stream order. Entries it does
    // not use stay in the dictionaries, so they are freed whether the call succeeds or not.
    std::vector<AVDictionary*> options(format_->nb_streams, nullptr);
    for (AVDictionary*& stream_options : options)
        av_dict_set_int(&stream_options, "max_pixels", largest_picture_pixels, 0);
    const int found = avformat_find_stream_info(format_, options.data());
    for (AVDictionary*& stream_options : options)
        av_dict_free(&stream_options);
    return found < 0 ? FormatUnsupported : OkCode;
}

// Whether the first video stream states more pixels than a picture may
// have; its stated size is kept.
bool Decoder::states_a_picture_too_large()
{
    // Cover pictures are passed over as in choose_streams, so the stream judged here is the one
    // chosen there. The product is taken in 64 bits: 65536 times 65536 would overflow an int and
    // could slip under the limit.
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO || (stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        stated_width_ = stream->codecpar->width;
        stated_height_ = stream->codecpar->height;
        return int64_t(stated_width_) * stated_height_ > largest_picture_pixels;
    }
    return false;
}

// Takes the first stream of each kind in container order; -1 means there is none, which has_video
// and has_audio rely on.
void Decoder::choose_streams()
{
    video_stream_ = -1;
    audio_stream_ = -1;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        const AVStream* stream = format_->streams[i];
        const AVMediaType type = stream->codecpar->codec_type;
        // A cover picture is no video stream.
        if (type == AVMEDIA_TYPE_VIDEO && video_stream_ < 0 && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC))
            video_stream_ = static_cast<int>(i);
        if (type == AVMEDIA_TYPE_AUDIO && audio_stream_ < 0)
            audio_stream_ = static_cast<int>(i);
    }
}

// On success the context belongs to the member passed in, and close frees it. On failure
// avcodec_free_context also sets it to null, so later null checks on the codec hold.
ReturnCode Decoder::open_codec(int stream_index, AVCodecContext*& context)
{
    const AVCodecParameters* parameters = format_->streams[stream_index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return CodecUnsupported;
    context = avcodec_alloc_context3(codec);
    if (!context || avcodec_parameters_to_context(context, parameters) < 0) {
        avcodec_free_context(&context);
        return CodecUnsupported;
    }
    // With a single thread the codec does not hold back additional pictures for frame threading.
    context->thread_count = 1;
    // The limit is set on the codec too, since the picture size can change inside the stream after
    // the container's stated size has passed the check.
    context->max_pixels = largest_picture_pixels;
    context->pkt_timebase = format_->streams[stream_index]->time_base;
    if (avcodec_open2(context, codec, nullptr) < 0) {
        avcodec_free_context(&context);
        return CodecUnsupported;
    }
    return OkCode;
}

// Pictures longer than the largest side are scaled down to it, keeping
// their shape; even sides keep the halved planes of 4:2:0 whole.
void Decoder::fit_opened_size(int width, int height)
{
    // With a largest side of 960, 1920x1082 has the scale 0.5 and becomes 960x541, then 960x540
    // once the low bit is cleared. A very flat picture keeps at least 2 rows. A limit of 0 or
    // less, or a picture that already fits, leaves the size as it is, odd sides included.
    opened_width_ = width;
    opened_height_ = height;
    const int longest = std::max(width, height);
    if (largest_side_ <= 0 || longest <= largest_side_)
        return;
    const double scale = static_cast<double>(largest_side_) / longest;
    opened_width_ = std::max(2, static_cast<int>(width * scale) & ~1);
    opened_height_ = std::max(2, static_cast<int>(height * scale) & ~1);
}

// Returns the decoder to its state before opening, apart from what a reopening needs: the start
// offsets and whether they are valid, the first times, the duration and the finding that the
// stream has no stamps. The file can be opened again afterwards.
ReturnCode Decoder::close()
{
    if (!open_)
        return NotInitialized;
    free_conversions();
    yuv_output_.clear();
    yuv_output_.shrink_to_fit();
    avcodec_free_context(&video_codec_);
    avcodec_free_context(&audio_codec_);
    avformat_close_input(&format_);
    input_.reset();
    sws_freeContext(converter_);
    converter_ = nullptr;
    swr_free(&resampler_);
    // The planes of a raw picture point into the raw packet, so the two are released together.
    av_frame_unref(picture_);
    av_packet_unref(raw_packet_);
    position_valid_ = false;
    video_time_ = 0;
    audio_time_ = 0;
    video_packets_read_ = 0;
    video_stream_ = -1;
    audio_stream_ = -1;
    video_packets_.clear();
    audio_packets_.clear();
    draining_ = false;
    picture_held_ = false;
    has_picture_ = false;
    codec_pending_ = 0;
    last_audio_stamp_ = AV_NOPTS_VALUE;
    open_ = false;
    return OkCode;
}

void Decoder::free_conversions()
{
    // Borrowed planes belong to the current picture and are not freed here; only the conversion's
    // own buffer is, and av_freep accepts a null one. Resetting the whole struct also drops the
    // size-dependent planes, so a file of another size gets new ones.
    for (conversion* kind : {&yuv_conversion_, &bgra_conversion_}) {
        av_freep(&kind->buffer);
        *kind = conversion();
    }
}

// ---- Packets ----

ReturnCode Decoder::read_packet()
{
    // Queues one packet of the chosen streams per call and skips packets of others, such as
    // subtitles. A read error is answered like the end of the file.
    if (!open_)
        return NotInitialized;
    for (;;) {
        if (av_read_frame(format_, packet_) < 0)
            return VideoEndReached;
        if (packet_->stream_index == video_stream_) {
            video_packets_.push(packet_);
            // This count is not lowered when packets leave the queue; the difference between it
            // and the queue's count is what times streams without stamps.
            ++video_packets_read_;
        }
        else if (packet_->stream_index == audio_stream_)
            audio_packets_.push(packet_);
        // The stream index must be compared before the unreference, which resets the packet's
        // fields.
        const bool ours = packet_->stream_index == video_stream_ || packet_->stream_index == audio_stream_;
        av_packet_unref(packet_);
        if (ours)
            return OkCode;
    }
}

// Makes sure the wanted queue has a head and sets the current time from it, leaving the packet in
// place for the decode methods. Packets of the other stream met on the way wait in their own
// queue. A missing audio stream is answered with NoVideoStream as well.
ReturnCode Decoder::fetch_packet(bool video)
{
    if (!open_)
        return NotInitialized;
    if (video ? !has_video() : !has_audio())
        return NoVideoStream;
    PacketQueue& packets = video ? video_packets_ : audio_packets_;
    while (packets.count() == 0) {
        const ReturnCode code = read_packet();
        if (code != OkCode)
            return code;
    }
    const AVPacket* head = packets.peek();
    if (!head)
        return FrameBufferEmpty;
    // An empty packet is not used for timing: the time stays as it was and the position is marked
    // as unknown until the next usable video packet.
    if (head->size < 1) {
        position_valid_ = false;
        return OkCode;
    }
    if (video)
        update_video_time(*head);
    else
        update_audio_time(*head);
    return OkCode;
}

double Decoder::time_base_ms(const AVStream& stream) const
{
    return av_q2d(stream.time_base) * 1000.0;
}

// Converts a stamp to whole milliseconds, cutting off the fraction. With a time base of 1/12800 a
// tick is 0.078125 ms, so stamp 513 gives 40.08 and thus 40 ms.
int64_t Decoder::stamp_to_ms(int64_t stamp, const AVStream& stream) const
{
    return static_cast<int64_t>(static_cast<double>(stamp) * time_base_ms(stream));
}

// Sets the audio time from the packet's decoding stamp, relative to the smallest one seen so far.
// Without usable stamps the time advances by the length of the samples decoded last.
void Decoder::update_audio_time(const AVPacket& packet)
{
    const AVStream& stream = *format_->streams[audio_stream_];
    // Stamps that stay at 0 from one packet to the next are no stamps.
    if (!has_video() && packet.dts == 0 && packet.pts == 0 && last_audio_stamp_ == 0)
        no_time_stamps_ = true;
    last_audio_stamp_ = packet.dts;
    if (!no_time_stamps_ && packet.dts != AV_NOPTS_VALUE) {
        const int64_t ms = stamp_to_ms(packet.dts, stream);
        if (!audio_start_valid_ || ms < audio_start_offset_) {
            audio_start_offset_ = ms;
            audio_start_valid_ = true;
        }
        // The offset is turned back into stamp units so that the subtraction is done on stamps.
        // With a time base of 1/8000 and an offset of 500 ms the start is stamp 4000; a packet
        // stamped 12000 is then 8000 ticks in, at 1000 ms.
        const int64_t start_stamp = static_cast<int64_t>(static_cast<double>(audio_start_offset_) / time_base_ms(stream));
        audio_time_ = stamp_to_ms(packet.dts - start_stamp, stream);
        return;
    }
    const int channels = static_cast<int>(get_channels());
    const int rate = static_cast<int>(get_sample_rate());
    // The factor 0.5 stands for two bytes per sample: 17640 bytes in 2 channels at 44100 Hz are
    // 4410 samples per channel, or 100 ms. When the last decode gave no samples, audio_bytes_ is 0
    // and the time stands still.
    if (channels > 0 && rate > 0)
        audio_time_ += static_cast<int64_t>(audio_bytes_ * 1000.0 / channels * 0.5 / rate);
    // An unstamped audio stream takes the current video time as its start.
    if (!audio_start_valid_) {
        audio_start_offset_ = video_time_;
        audio_start_valid_ = true;
    } else {
        audio_start_offset_ = std::min(audio_start_offset_, audio_time_);
    }
}

// Stamped packets are timed from the stream's start; unstamped ones count
// frame periods from the first packet after opening, and the container,
// which cannot find such times, is no longer asked to seek.
void Decoder::update_video_time(const AVPacket& packet)
{
    // The time set here is provisional where the codec delivers a picture with its own stamp,
    // since receive_picture then replaces it. It still guides seeking, which judges packets before
    // they are decoded.
    const AVStream& stream = *format_->streams[video_stream_];
    position_valid_ = true;
    if (packet.dts != AV_NOPTS_VALUE) {
        const int64_t ms = stamp_to_ms(packet.dts, stream);
        // A packet earlier than the start moves the start back, unless the start came from the
        // first picture's presentation stamp. Decoding stamps may lie before that one and would
        // shift the times of all later pictures.
        if (!video_start_valid_ || (ms < video_start_offset_ && !start_from_picture_)) {
            video_start_offset_ = ms;
            video_start_valid_ = true;
        }
        video_time_ = ms - video_start_offset_;
        return;
    }
    no_time_stamps_ = true;
    // The head is still in the queue and is counted there: after the first packet is read this is
    // 1 - 1 = 0, so the stream begins at time 0.
    video_time_ = unstamped_time(video_packets_read_ - video_packets_.count());
    if (!video_start_valid_ || video_time_ < video_start_offset_) {
        video_start_offset_ = video_time_;
        video_start_valid_ = true;
    }
}

// The time of the packet or picture of that index in a stream without stamps.
int64_t Decoder::unstamped_time(int64_t index) const
{
    // The frame period is cut to whole milliseconds before it is multiplied: 25 frames per second
    // give 40 ms, and 30 give 33, which puts picture 30 at 990 ms. Needs a video stream, as
    // get_frame_rate answers -1 without one.
    return index * static_cast<int64_t>(1000.0 / get_frame_rate());
}

// Packets taken out of the video ring since opening, less the pictures the
// codec still holds, count the pictures before the newest one.
int64_t Decoder::newest_picture_index() const
{
    // With 3 packets read, 1 still queued and 1 picture still inside the codec, the newest picture
    // is 3 - 1 - 1 - 1 = 0, the first of the stream.
    return video_packets_read_ - video_packets_.count() - codec_pending_ - 1;
}

bool Decoder::is_raw_video() const
{
    return video_codec_ && video_codec_->codec_id == AV_CODEC_ID_RAWVIDEO;
}

// Decodes the head of the video queue, which fetch_packet must have supplied. NoFrame is no error:
// the codec took the packet but needs more before it delivers a picture, and next_frame goes on
// with the next one.
ReturnCode Decoder::decode_video_packet()
{
    if (!open_)
        return NotInitialized;
    if (!has_video())
        return NoVideoStream;
    const AVPacket* head = video_packets_.peek();
    if (!head)
        return FrameBufferEmpty;
    if (head->size == 0)
        return BadArguments;
    video_packets_.pop(packet_);
    ReturnCode code = NoFrame;
    if (is_raw_video()) {
        code = take_raw_picture(*packet_);
    } else {
        const int sent = avcodec_send_packet(video_codec_, packet_);
        // A full codec has not taken the packet, so it goes back to the front of the queue to be
        // sent again. Receiving a picture below makes room for it. A packet refused for another
        // reason is dropped.
        if (sent == AVERROR(EAGAIN))
            video_packets_.unget(packet_);
        else if (sent >= 0)
            ++codec_pending_;
        code = receive_picture();
    }
    av_packet_unref(packet_);
    // The first picture after opening fixes the first time. This comes after the picture was
    // received, because its own stamp may have replaced the packet's time.
    if (code == OkCode && first_video_time_ == -1)
        first_video_time_ = video_time_;
    return code;
}

// A raw picture is the packet's bytes, when the packet holds a whole one.
ReturnCode Decoder::take_raw_picture(AVPacket& packet)
{
    const AVCodecParameters* parameters = format_->streams[video_stream_]->codecpar;
    const AVPixelFormat format = static_cast<AVPixelFormat>(parameters->format);
    // The size is computed with rows packed without padding, as av_image_fill_arrays below assumes
    // too; 640x480 in 4:2:0 needs 460800 bytes.
    const int needed = av_image_get_buffer_size(format, parameters->width, parameters->height, 1);
    if (needed <= 0 || packet.size < needed)
        return NoFrame;
    // The old picture may point into the old raw packet, so both go before the new packet moves
    // in. The new one must be kept for as long as the picture is current, since no pixels are
    // copied. The move leaves the caller's packet empty, so its own unreference does no harm.
    av_frame_unref(picture_);
    av_packet_unref(raw_packet_);
    av_packet_move_ref(raw_packet_, &packet);
    if (av_image_fill_arrays(picture_->data, picture_->linesize, raw_packet_->data, format, parameters->width,
                             parameters->height, 1) < 0)
        return NoFrame;
    picture_->format = format;
    picture_->width = parameters->width;
    picture_->height = parameters->height;
    if (no_time_stamps_)
        video_time_ = unstamped_time(newest_picture_index());
    interlaced_ = false;
    // Invalidates the cached conversions of the previous picture.
    ++picture_serial_;
    has_picture_ = true;
    return OkCode;
}

// The decoder's next picture becomes the current one, timed by its own
// presentation stamp where it has one.
ReturnCode Decoder::receive_picture()
{
    // Every negative answer, whether more input is needed, the codec is drained or decoding
    // failed, becomes NoFrame. The current picture is left untouched then, because decoding goes
    // into a separate frame first.
    if (avcodec_receive_frame(video_codec_, decoded_) < 0)
        return NoFrame;
    av_frame_unref(picture_);
    av_packet_unref(raw_packet_);
    av_frame_move_ref(picture_, decoded_);
    interlaced_ = picture_->interlaced_frame != 0;
    ++picture_serial_;
    has_picture_ = true;
    // The counter stops at 0 in case the codec delivers more pictures than packets were counted.
    codec_pending_ = std::max<int64_t>(codec_pending_ - 1, 0);
    if (picture_->best_effort_timestamp == AV_NOPTS_VALUE) {
        if (no_time_stamps_)
            video_time_ = unstamped_time(newest_picture_index());
    } else {
        const int64_t ms = stamp_to_ms(picture_->best_effort_timestamp, *format_->streams[video_stream_]);
        // The first picture becomes time 0. If its packet was stamped -80 ms for decoding and the
        // picture 0 ms for presentation, the offset moves from -80 to 0, and a picture stamped 40
        // ms then lies at 40 and not at 120.
        if (first_video_time_ == -1) {
            video_start_offset_ = ms;
            video_start_valid_ = true;
            start_from_picture_ = true;
        }
        video_time_ = ms - video_start_offset_;
    }
    return OkCode;
}

// At the end of the packets the pictures the codec still holds come out.
ReturnCode Decoder::drain_video()
{
    // Raw pictures are taken straight from their packets, so none can be waiting in the codec.
    if (is_raw_video())
        return VideoEndReached;
    if (!draining_) {
        // The null packet puts the codec into draining and is sent once; each later call fetches
        // one more picture until none is left. The codec accepts packets again only after
        // flush_codecs.
        avcodec_send_packet(video_codec_, nullptr);
        draining_ = true;
    }
    return receive_picture() == OkCode ? OkCode : VideoEndReached;
}

// Puts the next decoded frame into the audio buffer. OkCode with audio_bytes_ at 0 means that
// nothing came out yet, so callers must check both, as next_audio_frame does.
ReturnCode Decoder::decode_audio_packet()
{
    if (!open_)
        return NotInitialized;
    if (!has_audio())
        return NoVideoStream;
    // A frame left over from the last packet comes first.
    if (avcodec_receive_frame(audio_codec_, decoded_) == 0)
        return convert_audio(*decoded_);
    const AVPacket* head = audio_packets_.peek();
    if (!head)
        return FrameBufferEmpty;
    if (head->size == 0) {
        audio_packets_.drop();
        return BadArguments;
    }
    audio_packets_.pop(packet_);
    const int sent = avcodec_send_packet(audio_codec_, packet_);
    if (sent == AVERROR(EAGAIN))
        audio_packets_.unget(packet_);
    av_packet_unref(packet_);
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        // Clearing the count keeps samples of the previous frame from being taken for new ones.
        audio_bytes_ = 0;
        return GenericError;
    }
    const int received = avcodec_receive_frame(audio_codec_, decoded_);
    if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) {
        audio_bytes_ = 0;
        return OkCode;
    }
    if (received < 0) {
        audio_bytes_ = 0;
        return GenericError;
    }
    return convert_audio(*decoded_);
}

// The frame as interleaved 16-bit samples in the audio buffer, which grows
// to hold the whole frame.
ReturnCode Decoder::convert_audio(const AVFrame& frame)
{
    // Both callers pass decoded_ itself, so each unreference of decoded_ below also empties the
    // frame; what is needed later has to be read from it before that.
    const int channels = frame.ch_layout.nb_channels;
    audio_bytes_ = 0;
    if (channels <= 0 || frame.nb_samples <= 0) {
        av_frame_unref(decoded_);
        return OkCode;
    }
    const size_t samples = static_cast<size_t>(frame.nb_samples) * static_cast<size_t>(channels);
    // Growing may move the buffer, so a pointer from get_audio_samples does not outlast the next
    // audio decode.
    if (audio_buffer_.size() < samples)
        audio_buffer_.resize(samples);
    int converted = 0;
    if (frame.format == AV_SAMPLE_FMT_S16) {
        std::memcpy(audio_buffer_.data(), frame.data[0], samples * bytes_per_sample);
        converted = frame.nb_samples;
    } else {
        // The resampler is kept from frame to frame and rebuilt when sample format, rate or
        // channel count changes. It changes the sample format alone; rate and layout are the same
        // on both sides.
        const bool stale = !resampler_ || resampler_format_ != frame.format || resampler_rate_ != frame.sample_rate ||
                           resampler_channels_ != channels;
        if (stale) {
            swr_free(&resampler_);
            AVChannelLayout* layout = const_cast<AVChannelLayout*>(&frame.ch_layout);
            if (swr_alloc_set_opts2(&resampler_, layout, AV_SAMPLE_FMT_S16, frame.sample_rate, layout,
                                    static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr) < 0 ||
                swr_init(resampler_) < 0) {
                // Freeing sets the pointer to null, so the next frame finds the resampler stale
                // and tries to build it again.
                swr_free(&resampler_);
                av_frame_unref(decoded_);
                return GenericError;
            }
            resampler_format_ = frame.format;
            resampler_rate_ = frame.sample_rate;
            resampler_channels_ = channels;
        }
        uint8_t* output = reinterpret_cast<uint8_t*>(audio_buffer_.data());
        // Interleaved output needs a single plane pointer. As the rate does not change, room for
        // as many samples as came in is enough.
        converted = swr_convert(resampler_, &output, frame.nb_samples, const_cast<const uint8_t**>(frame.extended_data),
                                frame.nb_samples);
    }
    av_frame_unref(decoded_);
    if (converted < 0)
        return GenericError;
    // 1024 samples per channel in stereo make 4096 bytes.
    audio_bytes_ = converted * channels * bytes_per_sample;
    if (audio_bytes_ > 0 && first_audio_time_ == -1)
        first_audio_time_ = audio_time_;
    return OkCode;
}

// Brings the next picture, feeding packets until the codec delivers one. At the end of the file it
// hands out the pictures still inside the codec, one per call, before it answers VideoEndReached.
ReturnCode Decoder::next_frame()
{
    if (!open_)
        return NotInitialized;
    if (!has_video())
        return NoVideoStream;
    // A seek has already decoded the picture it stopped at; it is answered here once without
    // decoding, or the caller would get the one after it.
    if (picture_held_) {
        picture_held_ = false;
        return OkCode;
    }
    for (;;) {
        const ReturnCode fetched = fetch_packet(true);
        if (fetched == VideoEndReached)
            return drain_video();
        if (fetched != OkCode)
            return fetched;
        const AVPacket* head = video_packets_.peek();
        if (!head)
            return FrameBufferEmpty;
        if (head->size == 0) {
            video_packets_.drop();
            continue;
        }
        const ReturnCode code = decode_video_packet();
        if (code != NoFrame)
            return code;
    }
}

// Decodes audio packets until samples come out or an error or the end of the file stops it;
// packets that yield no samples are passed over.
ReturnCode Decoder::next_audio_frame()
{
    if (!open_)
        return NotInitialized;
    if (!has_audio())
        return NoVideoStream;
    for (;;) {
        const ReturnCode fetched = fetch_packet(false);
        if (fetched != OkCode)
            return fetched;
        const AVPacket* head = audio_packets_.peek();
        if (!head)
            return FrameBufferEmpty;
        if (head->size == 0) {
            audio_packets_.drop();
            continue;
        }
        const ReturnCode code = decode_audio_packet();
        if (code != OkCode || audio_bytes_ > 0)
            return code;
    }
}

// There is no backward decoding, so this is a full seek to the index before the current one. At
// the first picture it fails with BadArguments.
ReturnCode Decoder::prev_frame()
{
    const uint64_t index = get_frame_index();
    if (index == 0)
        return BadArguments;
    return set_frame(index - 1);
}

// ---- Facts ----

bool Decoder::has_video() const
{
    return video_stream_ >= 0;
}

bool Decoder::has_audio() const
{
    return audio_stream_ >= 0;
}

// The size of the converted pictures, after any scaling to the largest side, which can differ from
// the size stated in the stream.
uint32_t Decoder::get_width() const
{
    return open_ && has_video() ? static_cast<uint32_t>(opened_width_) : 0;
}

uint32_t Decoder::get_height() const
{
    return open_ && has_video() ? static_cast<uint32_t>(opened_height_) : 0;
}

// Answers the first usable rate in the order real base rate, average rate, default, so with a
// video stream the rate is above 0. Without one it is -1, which callers have to test before they
// divide.
double Decoder::get_frame_rate() const
{
    if (!format_ || video_stream_ < 0)
        return -1;
    const AVStream* stream = format_->streams[video_stream_];
    for (const AVRational rate : {stream->r_frame_rate, stream->avg_frame_rate})
        if (rate.num > 0 && rate.den > 0)
            return av_q2d(rate);
    return default_frame_rate;
}

uint64_t Decoder::get_frame_index() const
{
    const double rate = get_frame_rate();
    const int64_t time = get_time();
    // Rounds to the nearest picture because times are cut to whole milliseconds: at 30 frames per
    // second, picture 1 lies at 33 ms, which is 0.99 pictures and must give 1.
    return rate > 0 && time > 0 ? static_cast<uint64_t>(std::floor(static_cast<double>(time) * rate / 1000.0 + 0.5))
                                : 0;
}

int64_t Decoder::get_time() const
{
    if (!open_)
        return 0;
    // The time counts from the first picture; while that is still unknown (-1), nothing is
    // subtracted.
    return video_time_ - std::max<int64_t>(first_video_time_, 0);
}

double Decoder::get_time_s() const
{
    return static_cast<double>(get_time()) / 1000.0;
}

uint32_t Decoder::get_sample_rate() const
{
    return audio_codec_ && has_audio() ? static_cast<uint32_t>(std::max(audio_codec_->sample_rate, 0)) : 0;
}

uint32_t Decoder::get_channels() const
{
    return audio_codec_ && has_audio() ? static_cast<uint32_t>(std::max(audio_codec_->ch_layout.nb_channels, 0)) : 0;
}

double Decoder::get_audio_time_s() const
{
    return static_cast<double>(audio_time_ - std::max<int64_t>(first_audio_time_, 0)) / 1000.0;
}

int Decoder::get_pixel_format() const
{
    return video_codec_ ? video_codec_->pix_fmt : -1;
}

int Decoder::get_bits_per_coded_sample() const
{
    return open_ && has_video() ? format_->streams[video_stream_]->codecpar->bits_per_coded_sample : 0;
}

// The decoder keeps ownership, and the next audio decode overwrites the samples.
const int16_t* Decoder::get_audio_samples() const
{
    return audio_buffer_.data();
}

bool Decoder::within_one_frame(int64_t a, int64_t b) const
{
    // For video, within one frame means half a frame period either way: 20 ms at 25 frames per
    // second. For audio it is one sample period, which at 44100 Hz is below a millisecond, so the
    // times have to be equal.
    const double difference = std::fabs(static_cast<double>(a - b));
    if (has_video())
        return difference <= 500.0 / get_frame_rate();
    const uint32_t rate = get_sample_rate();
    return rate > 0 ? difference <= 1000.0 / rate : difference == 0;
}

// ---- Pictures ----

bool Decoder::cached(const conversion& target) const
{
    return target.valid && target.serial == picture_serial_;
}

// Scales and converts the current picture into the target's own buffer. The buffer is allocated at
// first use for the opened size and reused until close; its rows are packed without padding.
bool Decoder::convert(conversion& target, int format)
{
    const AVPixelFormat wanted = static_cast<AVPixelFormat>(format);
    if (!target.buffer) {
        const int bytes = av_image_get_buffer_size(wanted, opened_width_, opened_height_, 1);
        target.buffer = bytes > 0 ? static_cast<uint8_t*>(av_malloc(static_cast<size_t>(bytes))) : nullptr;
        if (!target.buffer ||
            av_image_fill_arrays(target.planes, target.line_sizes, target.buffer, wanted, opened_width_,
                                 opened_height_, 1) < 0) {
            av_freep(&target.buffer);
            return false;
        }
    }
    // Reuses the converter while sizes and formats stay the same and replaces it otherwise. Both
    // conversions share it, and a stream that changes its picture size midway is still scaled to
    // the opened size.
    converter_ = sws_getCachedContext(converter_, picture_->width, picture_->height,
                                      static_cast<AVPixelFormat>(picture_->format), opened_width_, opened_height_,
                                      wanted, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!converter_)
        return false;
    sws_scale(converter_, picture_->data, picture_->linesize, 0, picture_->height, target.planes, target.line_sizes);
    return true;
}

// Whether the current picture is of the format at the size found at open.
bool Decoder::picture_is(int format) const
{
    return picture_->format == format && picture_->width == opened_width_ && picture_->height == opened_height_;
}

// The current picture in planar 4:2:0 at the opened size, deinterlaced.
const Decoder::conversion* Decoder::current_yuv()
{
    if (!open_ || !has_video() || !has_picture_)
        return nullptr;
    conversion& target = yuv_conversion_;
    if (cached(target))
        return &target;
    // Cleared first, so that a failure below does not leave an old result marked as valid.
    target.valid = false;
    if (picture_is(AV_PIX_FMT_YUV420P) && !interlaced_) {
        // No pixels are copied here: the planes point into the current picture and keep its line
        // sizes, which may be wider than the picture. They hold only until the next picture is
        // decoded.
        std::copy(picture_->data, picture_->data + 4, target.planes);
        std::copy(picture_->linesize, picture_->linesize + 4, target.line_sizes);
        target.borrowed = true;
    } else {
        if (target.borrowed)
            target = conversion();
        if (!convert(target, AV_PIX_FMT_YUV420P))
            return nullptr;
        if (interlaced_)
            deinterlace(target);
    }
    target.valid = true;
    target.serial = picture_serial_;
    return &target;
}

// Runs the picture through the deinterlacing filter (mode 0, frames marked
// interlaced) and puts the result back into the conversion's planes.
void Decoder::deinterlace(conversion& target)
{
    // The graph is built for this one picture and torn down again. If any step fails or the sink
    // gives no frame, the planes stay as convert left them.
    AVFilterGraph* graph = avfilter_graph_alloc();
    AVFilterContext* source = nullptr;
    AVFilterContext* filter = nullptr;
    AVFilterContext* sink = nullptr;
    AVFrame* input = av_frame_alloc();
    AVFrame* output = av_frame_alloc();
    char arguments[128];
    // The filter sees a single frame with stamp 0, so the time base and pixel aspect are mere
    // placeholders that the source filter requires.
    std::snprintf(arguments, sizeof arguments, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1",
                  opened_width_, opened_height_, AV_PIX_FMT_YUV420P);
    const bool built =
        graph && input && output &&
        avfilter_graph_create_filter(&source, avfilter_get_by_name("buffer"), "in", arguments, nullptr, graph) >= 0 &&
        avfilter_graph_create_filter(&filter, avfilter_get_by_name("yadif"), "deinterlace", "mode=0:deint=interlaced",
                                     nullptr, graph) >= 0 &&
        avfilter_graph_create_filter(&sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph) >= 0 &&
        avfilter_link(source, 0, filter, 0) >= 0 && avfilter_link(filter, 0, sink, 0) >= 0 &&
        avfilter_graph_config(graph, nullptr) >= 0;
    if (built) {
        input->format = AV_PIX_FMT_YUV420P;
        input->width = opened_width_;
        input->height = opened_height_;
        // The filter is set to work on frames marked as interlaced, and the converted planes carry
        // no mark of their own, so the mark and the field order are set on the frame by hand.
        input->interlaced_frame = 1;
        input->top_field_first = picture_->top_field_first;
        input->pts = 0;
        std::copy(target.planes, target.planes + 4, input->data);
        std::copy(target.line_sizes, target.line_sizes + 4, input->linesize);
        if (av_buffersrc_add_frame_flags(source, input, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 &&
            av_buffersink_get_frame(sink, output) >= 0)
            av_image_copy(target.planes, target.line_sizes, const_cast<const uint8_t**>(output->data),
                          output->linesize, AV_PIX_FMT_YUV420P, opened_width_, opened_height_);
    }
    av_frame_free(&output);
    // The input frame holds plain pointers to the conversion's planes and no buffer references, so
    // freeing it leaves the planes alone.
    av_frame_free(&input);
    avfilter_graph_free(&graph);
}

// Copies row by row to drop the padding of the source lines, so each output plane is packed.
// Chroma planes are half as wide and high, rounded down. Line sizes are signed, hence the signed
// row offsets.
void Decoder::copy_yuv(const conversion& source, uint8_t* luma, uint8_t* u_plane, uint8_t* v_plane) const
{
    const int width = opened_width_;
    const int height = opened_height_;
    for (int row = 0; row < height; ++row)
        std::memcpy(luma + static_cast<size_t>(row) * width,
                    source.planes[0] + static_cast<ptrdiff_t>(row) * source.line_sizes[0], static_cast<size_t>(width));
    const int chroma_width = width / 2;
    for (int row = 0; row < height / 2; ++row) {
        std::memcpy(u_plane + static_cast<size_t>(row) * chroma_width,
                    source.planes[1] + static_cast<ptrdiff_t>(row) * source.line_sizes[1],
                    static_cast<size_t>(chroma_width));
        std::memcpy(v_plane + static_cast<size_t>(row) * chroma_width,
                    source.planes[2] + static_cast<ptrdiff_t>(row) * source.line_sizes[2],
                    static_cast<size_t>(chroma_width));
    }
}

const uint8_t* Decoder::get_yuv()
{
    const conversion* source = current_yuv();
    if (!source)
        return nullptr;
    // The planes follow each other as Y, U, V: at 640x480, U starts at byte 307200 and V at
    // 384000, ending at 460800. The block belongs to the decoder and is overwritten by the next
    // call.
    const size_t pixels = static_cast<size_t>(opened_width_) * opened_height_;
    uint8_t* output = yuv_output_.data();
    copy_yuv(*source, output, output + pixels, output + pixels * 5 / 4);
    return output;
}

uint8_t* Decoder::get_yuv_into(uint8_t* luma, uint8_t* v_plane, uint8_t* u_plane)
{
    // The V plane comes before the U plane in this method's parameters, the reverse of copy_yuv.
    // The caller provides width times height bytes for luma and a quarter of that for each chroma
    // plane.
    const conversion* source = current_yuv();
    if (!source)
        return nullptr;
    copy_yuv(*source, luma, u_plane, v_plane);
    return luma;
}

bool Decoder::take_yuv_reference(AVFrame* target)
{
    // Succeeds only when the picture can be used as decoded, with no scaling, conversion or
    // deinterlacing; on false the caller has to copy through get_yuv or get_yuv_into.
    if (!open_ || !has_video() || !has_picture_ || interlaced_ || !picture_is(AV_PIX_FMT_YUV420P))
        return false;
    // The reference keeps the pixels alive after the decoder moves on. A raw picture has no
    // reference-counted buffer, so av_frame_ref copies it instead.
    return av_frame_ref(target, picture_) == 0;
}

// Rows are packed at 4 bytes per pixel. The buffer belongs to the decoder and is reused for the
// next picture. Unlike the planar path, this one runs no deinterlacing.
const uint8_t* Decoder::get_bgra()
{
    if (!open_ || !has_video() || !has_picture_)
        return nullptr;
    conversion& target = bgra_conversion_;
    if (cached(target))
        return target.buffer;
    target.valid = false;
    if (picture_is(AV_PIX_FMT_BGRA)) {
        if (!target.buffer && !(target.buffer = static_cast<uint8_t*>(
                                    av_malloc(static_cast<size_t>(opened_width_) * opened_height_ * 4))))
            return nullptr;
        // A picture already in BGRA at the opened size needs no converter; the copy only removes
        // the padding at the ends of its lines.
        av_image_copy_plane(target.buffer, opened_width_ * 4, picture_->data[0], picture_->linesize[0],
                            opened_width_ * 4, opened_height_);
    } else if (!convert(target, AV_PIX_FMT_BGRA)) {
        return nullptr;
    }
    target.valid = true;
    target.serial = picture_serial_;
    return target.buffer;
}

// ---- Seeking ----

ReturnCode Decoder::set_frame(uint64_t index)
{
    const double rate = get_frame_rate();
    if (rate <= 0)
        return NoVideoStream;
    // Frame 50 at 25 frames per second is 2000 ms. The fraction is cut off, which the half-period
    // tolerance of within_one_frame absorbs.
    return set_position(static_cast<int64_t>(static_cast<double>(index) / rate * 1000.0));
}

ReturnCode Decoder::set_position(int64_t target)
{
    if (!open_)
        return NotInitialized;
    ReturnCode code = OkCode;
    // The first times bound the target below and need a decoded picture or samples, so a seek
    // directly after opening may decode first.
    if (has_video() && first_video_time_ == -1)
        code = next_frame();
    if (code == OkCode && has_audio() && first_audio_time_ == -1)
        code = next_audio_frame();
    if (code != OkCode)
        return code;
    if (target > duration_)
        return BadArguments;
    const bool video = has_video();
    const int64_t current = video ? video_time_ : audio_time_;
    const int64_t first = std::max<int64_t>(video ? first_video_time_ : first_audio_time_, 0);
    // Already there: nothing is read, and the current picture stays.
    if (within_one_frame(target, current) && (!video || has_picture_))
        return OkCode;
    // Queued packets belong to the old position. In a stream without stamps the cleared ones count
    // as taken out, so the picture count still matches the place reached in the file.
    video_packets_.clear();
    audio_packets_.clear();
    last_audio_stamp_ = AV_NOPTS_VALUE;
    const int64_t effective = std::max(target, first);
    int seeked = -1;
    if (!no_time_stamps_) {
        // The seek is made in microseconds as no stream is named: a target of 5000 ms asks for
        // 4000000, and targets within a second of the first picture ask for 0. The lead leaves
        // room to find a key frame and decode up to the target.
        const int64_t lead = target - seek_lead_ms < first ? 0 : (target - seek_lead_ms) * 1000;
        seeked = av_seek_frame(format_, -1, lead, AVSEEK_FLAG_BACKWARD);
    }
    // The codecs are flushed only after a real jump. When reading simply goes on, the pictures
    // inside them are still part of the sequence.
    if (seeked >= 0)
        flush_codecs();
    if (video) {
        code = seeked < 0 ? set_frame_classic(effective) : skip_video_to(effective);
    } else {
        std::printf("Performing Audio seek: %d\n", seeked);
        std::fflush(stdout);
        code = seeked < 0 ? set_audio_classic(effective) : skip_audio_to(effective);
    }
    // Audio queued while the video was searched belongs to the stretch that was skipped.
    audio_packets_.clear();
    return code;
}

// Drops what the codecs hold from before a jump and resets the state tied to it: draining, the
// held picture and the count of pending pictures. A codec that had been drained can take packets
// again.
void Decoder::flush_codecs()
{
    if (video_codec_)
        avcodec_flush_buffers(video_codec_);
    if (audio_codec_)
        avcodec_flush_buffers(audio_codec_);
    draining_ = false;
    picture_held_ = false;
    codec_pending_ = 0;
}

bool Decoder::reached(int64_t target) const
{
    return within_one_frame(video_time_, target) || video_time_ >= target;
}

// Decodes forward from the ring's head: until the first decode, packets the
// test refuses are dropped; then picture after picture until one reaches
// the target, which the next next_frame answers.
ReturnCode Decoder::decode_forward_to(int64_t target, bool (*decodable)(const AVPacket&, int64_t, int64_t))
{
    ReturnCode code = fetch_packet(true);
    bool decoded = false;
    while (code == OkCode) {
        if (!decoded) {
            const AVPacket* head = video_packets_.peek();
            if (!head)
                return FrameBufferEmpty;
            if (!decodable(*head, video_time_, target)) {
                video_packets_.drop();
                code = fetch_packet(true);
                continue;
            }
            decoded = true;
            code = decode_video_packet();
            // The first packet may yield no picture yet; next_frame then continues from the
            // following one, and no more packets are dropped.
            if (code == NoFrame) {
                code = OkCode;
                continue;
            }
        } else {
            code = next_frame();
        }
        if (code == OkCode && reached(target)) {
            // The time is already at the target, so the picture is kept for the next call of
            // next_frame.
            picture_held_ = true;
            break;
        }
    }
    return code;
}

// After a jump, decoding starts at the first key frame, because earlier packets refer to pictures
// the flushed codec no longer has.
ReturnCode Decoder::skip_video_to(int64_t target)
{
    return decode_forward_to(target, [](const AVPacket& packet, int64_t, int64_t) {
        return (packet.flags & AV_PKT_FLAG_KEY) != 0;
    });
}

// Drops packets by their time without decoding them; the packet that reaches the target stays at
// the head of the queue.
ReturnCode Decoder::skip_audio_to(int64_t target)
{
    ReturnCode code = fetch_packet(false);
    while (code == OkCode) {
        if (within_one_frame(audio_time_, target) || audio_time_ >= target)
            break;
        audio_packets_.drop();
        code = fetch_packet(false);
    }
    return code;
}

ReturnCode Decoder::set_frame_classic(int64_t target)
{
    std::printf("SetFrameClassic Called... Use another video format!\n");
    std::fflush(stdout);
    if (!open_)
        return NotInitialized;
    if (target > duration_)
        return BadArguments;
    if (position_valid_ && has_picture_ && within_one_frame(target, video_time_))
        return OkCode;
    // Reading cannot go backward, so the file is reopened and the seek repeated from its start.
    // close clears position_valid_ and the time, which keeps the repeated call from ending up here
    // again.
    if (position_valid_ && video_time_ >= target) {
        std::printf("Begin reading video again\n");
        std::fflush(stdout);
        close();
        const ReturnCode code = open_streams();
        return code == OkCode ? set_position(target) : code;
    }
    return decode_forward_to(target, [](const AVPacket& packet, int64_t time, int64_t goal) {
        // For a target of 20000 ms, a key frame at 15040 starts decoding, being 4960 ms away,
        // while one at 15000 is dropped. From 16501 on, 3499 ms away, any packet will do, so a
        // stream with rare key frames still reaches the target.
        const int64_t ahead = goal - time;
        return ((packet.flags & AV_PKT_FLAG_KEY) && ahead < key_frame_reach_ms) || ahead <= any_frame_reach_ms;
    });
}

ReturnCode Decoder::set_audio_classic(int64_t target)
{
    // Serves files without video when the container was not asked to seek or could not; the audio
    // time from fetch_packet alone decides which packets are dropped.
    std::printf("SetAudioClassic Called... Use another format!\n");
    std::fflush(stdout);
    if (!open_)
        return NotInitialized;
    if (target > duration_)
        return BadArguments;
    if (within_one_frame(target, audio_time_))
        return OkCode;
    if (video_time_ < target) {
        skip_audio_to(target);
        return OkCode;
    }
    close();
    const ReturnCode code = open_streams();
    return code == OkCode ? set_position(target) : code;
}

} // namespace fobs
