#include "video/qvl_t_unpacker.h"

#include "core/qvl_log.h"
#include "core/qvl_utils.h"

#include <wx/filename.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <utility>

namespace {

// How long the reader sleeps between looks while it waits for a decoder.
constexpr std::chrono::milliseconds idle_sleep{1};
// How long the reader sleeps between looks whether a seek took it from the
// end of the file: long enough that an idle reader costs next to nothing.
constexpr std::chrono::milliseconds end_of_file_sleep{10};
// How long one wait for the decoder thread lasts before the reader looks
// whether it is to end.
constexpr int wake_wait_ms = 250;
constexpr uint8_t opaque = 255;
// Pictures of fewer bytes keep their alpha.
constexpr uint64_t two_pixels = 8;

using locked = std::lock_guard<std::recursive_mutex>;

} // namespace

t_unpacker::t_unpacker(bool packed_yuv, bool keep_alpha, std::function<void()> changed)
    : packed_yuv_(packed_yuv), keep_alpha_(keep_alpha), changed_(std::move(changed))
{
}

t_unpacker::~t_unpacker()
{
    finish();
    clear_video();
    clear_audio();
}

void t_unpacker::start()
{
    thread_ = std::thread(&t_unpacker::entry, this);
}

void t_unpacker::finish()
{
    end_ = true;
    wake_.Post();
    if (thread_.joinable())
        thread_.join();
}

void t_unpacker::hand_over(fobs::Decoder* decoder)
{
    {
        locked video(video_mutex);
        locked audio(audio_mutex);
        decoder_ = decoder;
    }
    handed_over_ = true;
}

void t_unpacker::wake()
{
    wake_.Post();
}

void t_unpacker::pause()
{
    {
        locked video(video_mutex);
        locked audio(audio_mutex);
        paused_ = true;
    }
    report_change();
}

void t_unpacker::report_change()
{
    if (changed_)
        changed_();
}

void t_unpacker::resume()
{
    paused_ = false;
    wake_.Post();
}

bool t_unpacker::idle() const
{
    return last_result == fobs::VideoEndReached || paused_ || finished_;
}

void t_unpacker::pop_video()
{
    locked lock(video_mutex);
    if (!video_queue.empty())
        video_queue.pop_front();
}

void t_unpacker::pop_audio()
{
    locked lock(audio_mutex);
    if (!audio_queue.empty())
        audio_queue.pop_front();
}

void t_unpacker::clear_video()
{
    locked lock(video_mutex);
    video_queue.clear();
}

void t_unpacker::clear_audio()
{
    locked lock(audio_mutex);
    audio_queue.clear();
}

void t_unpacker::entry()
{
    while (!handed_over_ && !end_)
        std::this_thread::sleep_for(idle_sleep);
    init_thread_hook();
    {
        locked video(video_mutex);
        if (decoder_)
            set_thread_name("ffunpacker_" + wxFileName(wxString::FromUTF8(decoder_->get_file_name())).GetFullName());
    }
    last_result = fobs::OkCode;
    try {
        read();
    } catch (const std::exception& problem) {
        QVL_INFO(wxString("t_unpacker: unpack ex (") + problem.what() + ") ");
    } catch (...) {
        QVL_INFO("t_unpacker: unpack ex (...) ");
    }
    finished_ = true;
    report_change();
}

void t_unpacker::read()
{
    while (!end_) {
        if (paused_) {
            wake_.WaitTimeout(wake_wait_ms);
            continue;
        }
        if (!wait_while_full())
            return;
        if (last_result == fobs::VideoEndReached) {
            std::this_thread::sleep_for(end_of_file_sleep);
            continue;
        }
        {
            locked video(video_mutex);
            locked audio(audio_mutex);
            fill_audio();
            fill_pictures();
        }
        report_change();
    }
}

// With more than two pictures queued the reader waits until the decoder
// thread took one; false when it is to end.
bool t_unpacker::wait_while_full()
{
    {
        locked video(video_mutex);
        if (video_queue.size() < queued_pictures)
            return true;
    }
    while (!end_)
        if (wake_.WaitTimeout(wake_wait_ms) == wxSEMA_NO_ERROR)
            return true;
    return false;
}

void t_unpacker::fill_audio()
{
    if (!decoder_ || !decoder_->has_audio() || !forward)
        return;
    uint64_t sum = 0;
    for (const qvl_queuerecord& chunk : audio_queue)
        sum += chunk.length();
    const uint64_t target =
        static_cast<uint64_t>(decoder_->get_sample_rate() / 1000) * decoder_->get_channels() * audio_fill_ms;
    while (sum < target) {
        const double time = decoder_->get_audio_time_s();
        if (decoder_->next_audio_frame() != fobs::OkCode) {
            // Silence up to the target.
            qvl_queuerecord silence(target - sum, time, 0);
            std::memset(silence.data(), 0, silence.length());
            sum = target;
            if (silence.length() > 0)
                audio_queue.push_back(std::move(silence));
            continue;
        }
        const auto* samples = reinterpret_cast<const uint8_t*>(decoder_->get_audio_samples());
        const uint64_t bytes = static_cast<uint64_t>(std::max(decoder_->get_audio_bytes(), 0));
        for (uint64_t offset = 0; offset < bytes; offset += audio_chunk_bytes) {
            qvl_queuerecord chunk(std::min(audio_chunk_bytes, bytes - offset), time, 0);
            std::memcpy(chunk.data(), samples + offset, chunk.length());
            sum += chunk.length();
            audio_queue.push_back(std::move(chunk));
        }
    }
}

// A round that fails for any reason but the end of the file ends like the
// end of the file: the reader idles until the next seek. Forward pictures
// of frames before the wanted one are only decoded; at the end of the file
// the last picture is queued whatever its frame.
void t_unpacker::fill_pictures()
{
    for (size_t decoded = 0; decoder_ && decoded < pictures_per_fill && video_queue.size() < queued_pictures;
         ++decoded) {
        const fobs::ReturnCode code = forward ? decoder_->next_frame() : decoder_->prev_frame();
        last_result = code;
        const bool picture = code == fobs::OkCode || code == fobs::VideoEndReached;
        const int64_t frame = forward ? frame_counter : static_cast<int64_t>(decoder_->get_frame_index());
        if (!picture) {
            last_result = fobs::VideoEndReached;
            return;
        }
        if (forward)
            ++frame_counter;
        if (forward && code == fobs::OkCode && frame < wanted_frame)
            continue;
        if (!queue_picture(frame)) {
            last_result = fobs::VideoEndReached;
            return;
        }
    }
}

// A picture whose planes are already what the packed form copies is queued
// as a reference to them; the copy happens once, into the texture's buffer.
bool t_unpacker::queue_picture_reference(double time, int64_t frame)
{
    AVFrame* picture = av_frame_alloc();
    bool queued = false;
    if (picture && decoder_->take_yuv_reference(picture)) {
        qvl_queuerecord record(*picture, time, frame);
        if (record.length() > 0) {
            video_queue.push_back(std::move(record));
            queued = true;
        }
    }
    av_frame_free(&picture);
    return queued;
}

bool t_unpacker::queue_picture(int64_t frame)
{
    const uint64_t width = decoder_->get_width();
    const uint64_t height = decoder_->get_height();
    const double time = decoder_->get_time_s();
    if (packed_yuv_ && queue_picture_reference(time, frame))
        return true;
    if (packed_yuv_) {
        const uint64_t pixels = width * height;
        qvl_queuerecord record(pixels + 2 * (pixels / 4), time, frame);
        if (!record.data() || !decoder_->get_yuv_into(record.data(), record.data() + pixels,
                                                      record.data() + pixels + pixels / 4))
            return false;
        video_queue.push_back(std::move(record));
        return true;
    }
    const uint8_t* bgra = decoder_->get_bgra();
    qvl_queuerecord record(width * height * 4, time, frame);
    if (!bgra || !record.data())
        return false;
    std::memcpy(record.data(), bgra, record.length());
    if (!keep_alpha_ && record.length() >= two_pixels && record.data()[3] != opaque)
        for (uint64_t i = 3; i < record.length(); i += 4)
            record.data()[i] = opaque;
    video_queue.push_back(std::move(record));
    return true;
}
