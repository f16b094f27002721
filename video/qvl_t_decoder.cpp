#include "video/qvl_t_decoder.h"

#include "app/qvl_globals.h"
#include "app/qvl_log.h"
#include "app/qvl_utils.h"
#include "media/qvl_syncmaster.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_ffmpegmedia.h"

#include <wx/filename.h>

#include <chrono>
#include <cmath>
#include <exception>

namespace {

constexpr std::chrono::milliseconds short_sleep{1};
// A decoder within this many frame periods of the start stands at the start.
constexpr double start_frames = 4;
// Speeds are kept to four decimals.
constexpr double speed_precision = 10000;
// A forward picture is shown when it is the current frame or the next one.
constexpr int64_t shown_ahead = 2;
constexpr int64_t shown_window = 4;

using locked = std::lock_guard<std::recursive_mutex>;

} // namespace

t_decoder::t_decoder(std::unique_ptr<fobs::Decoder> decoder, bool packed_yuv, bool keep_alpha)
    : decoder_(std::move(decoder)), unpacker_(std::make_unique<t_unpacker>(packed_yuv, keep_alpha))
{
    decoder_->open();
    channels_ = static_cast<int>(decoder_->get_channels());
    sample_rate_ = static_cast<int>(decoder_->get_sample_rate());
    frame_rate_ = decoder_->get_frame_rate();
    unpacker_->start();
    seek(0, true);
    ring_.init(static_cast<int>(decoder_->get_width()), static_cast<int>(decoder_->get_height()), true, packed_yuv);
    if (decoder_->has_audio() && channels_ != 0)
        set_format(sample_rate_, channels_);
    unpacker_->hand_over(decoder_.get());
}

t_decoder::~t_decoder()
{
    if (thread_.joinable()) {
        stop();
        thread_.join();
    }
    {
        locked lock(mutex_);
        syncmaster_ = nullptr;
    }
    unpacker_.reset();
    decoder_->close();
}

void t_decoder::run()
{
    thread_ = std::thread(&t_decoder::entry, this);
}

void t_decoder::join()
{
    if (thread_.joinable())
        thread_.join();
}

void t_decoder::set_syncmaster(qvl_syncmaster* master)
{
    locked lock(mutex_);
    syncmaster_ = master;
}

void t_decoder::stop()
{
    {
        locked lock(mutex_);
        syncmaster_ = nullptr;
    }
    stop_ = true;
    cycle_.Post();
    detach_from_channels();
}

void t_decoder::detach_from_channels()
{
    audio_->detach_emitter(this);
}

void t_decoder::set_speed(double speed)
{
    speed = std::floor(speed * speed_precision + 0.5) / speed_precision;
    speed_ = speed;
    if (speed != 0)
        unpacker_->resume();
    else
        unpacker_->pause();
}

fobs::ReturnCode t_decoder::seek(int64_t target_ms, bool flush)
{
    if (target_ms < 0)
        return fobs::BadArguments;
    locked video(unpacker_->video_mutex);
    locked audio(unpacker_->audio_mutex);
    const auto audio_position = [this] {
        return static_cast<int64_t>(decoder_->get_audio_time_s() * sample_rate_ * channels_);
    };
    if (target_ms == 0 && decoder_->get_time_s() <= start_frames / frame_rate_) {
        locked lock(mutex_);
        fed_ = audio_position();
        return fobs::OkCode;
    }
    if (flush) {
        unpacker_->clear_video();
        unpacker_->clear_audio();
        ++seeks_;
    }
    fobs::ReturnCode code = decoder_->set_position(target_ms);
    if (decoder_->has_audio()) {
        code = fobs::OkCode;
        if (decoder_->skip_audio_to(target_ms - 1000) != fobs::OkCode)
            code = decoder_->set_audio_classic(target_ms);
    }
    unpacker_->last_result = fobs::OkCode;
    unpacker_->frame_counter = static_cast<int64_t>(decoder_->get_frame_index());
    locked lock(mutex_);
    fed_ = audio_position();
    return code;
}

GLuint t_decoder::get_texture(int64_t frame_number, int frame_offset)
{
    // A request that comes while a cycle runs is kept (one at most): the
    // next cycle follows at once, so a slow cycle does not leave the picture
    // behind while the output draws on.
    cycle_.Post();
    return ring_.get_frame_texture(frame_number, frame_offset);
}

void t_decoder::entry()
{
    set_thread_name("ffdecoder_" + wxFileName(wxString::FromUTF8(decoder_->get_file_name())).GetFullName());
    try {
        while (!stop_ && cycle())
            ;
    } catch (const std::exception& problem) {
        QVL_ERROR(wxString("video decoder thread of ") + wxString::FromUTF8(decoder_->get_file_name()) +
                  " ended: " + problem.what());
    } catch (...) {
        QVL_ERROR(wxString("video decoder thread of ") + wxString::FromUTF8(decoder_->get_file_name()) + " ended");
    }
    // The owner may still change the speed or seek until it lets the pair
    // go: the reader object stays until the destructor.
    unpacker_->finish();
    ended_ = true;
    qvl_ffmpegmedia::orphan_decoder(this);
}

// One cycle; false when the loop is to end.
bool t_decoder::cycle()
{
    if (!wait_for_master())
        return false;
    // A consumer draws nothing before its first picture, so no draw would
    // wake the cycle: the first picture is shown whatever the master's frame.
    show_first_picture();
    double position_ms = 0;
    double restart_ms = -1;
    double current_frame = 0;
    int channel = channel_;
    uint64_t seeks = seeks_;
    {
        locked lock(mutex_);
        if (!syncmaster_)
            return true;
        syncmaster_->get_sync_times(position_ms, restart_ms, current_frame);
        channel = syncmaster_->get_channel();
    }
    if (channel != channel_ && channel_ != no_channel)
        detach_from_channels();
    channel_ = channel;
    // The direction is set before a jump: the reader may read on as soon as
    // the seek is done, and numbers what it reads by the direction.
    const double speed = speed_;
    unpacker_->forward = speed >= 0;
    if (restart_ms >= 0) {
        seek(static_cast<int64_t>(restart_ms), true);
        // The master's own jump: its frame speaks of the refilled queue.
        seeks = seeks_;
    }
    if (speed == 1) {
        audio_step(position_ms / 1000.0);
    } else if (speed > -1) {
        bool empty = true;
        {
            locked video(unpacker_->video_mutex);
            empty = unpacker_->video_queue.empty();
        }
        if (empty) {
            std::this_thread::sleep_for(short_sleep);
            std::this_thread::sleep_for(short_sleep);
            return true;
        }
    }
    picture_step(current_frame, speed, seeks);
    if (stop_) {
        std::this_thread::sleep_for(short_sleep);
        return false;
    }
    unpacker_->wake();
    if (!has_received_frame()) {
        std::this_thread::sleep_for(short_sleep);
        return true;
    }
    cycle_.Wait();
    return true;
}

// Without a time master the first decoded picture is shown at once; false
// when the thread is to end.
bool t_decoder::wait_for_master()
{
    for (;;) {
        if (stop_)
            return false;
        {
            locked lock(mutex_);
            if (syncmaster_)
                return true;
        }
        show_first_picture();
        std::this_thread::sleep_for(short_sleep);
    }
}

void t_decoder::show_first_picture()
{
    if (has_received_frame())
        return;
    std::unique_ptr<qvl_queuerecord> first;
    {
        locked video(unpacker_->video_mutex);
        if (unpacker_->video_queue.empty())
            return;
        first = std::make_unique<qvl_queuerecord>(std::move(unpacker_->video_queue.front()));
        unpacker_->video_queue.pop_front();
    }
    submit(*first);
}

void t_decoder::audio_step(double position_s)
{
    if (synctype() != synctype_audio)
        return;
    locked audio(unpacker_->audio_mutex);
    locked lock(mutex_);
    if (!syncmaster_)
        return;
    const int64_t target =
        static_cast<int64_t>((syncmaster_->get_audio_skew() + position_s) * channels_ * sample_rate_);
    std::deque<qvl_queuerecord>& queue = unpacker_->audio_queue;
    while (!queue.empty() && fed_ < target) {
        const qvl_queuerecord& chunk = queue.front();
        if (!starting_up)
            push_audio(channels_, channel_, chunk.length(), reinterpret_cast<const int16_t*>(chunk.data()), 0,
                       static_cast<float>(syncmaster_->get_gain()));
        fed_ += static_cast<int64_t>(chunk.length() / 2);
        queue.pop_front();
        if (queue.empty() && fed_ < target)
            QVL_INFO(wxString::Format("auQ underflow %li", static_cast<long>(fed_ - target)));
    }
}

// Forward, the picture of the current frame or the next one is shown and
// earlier ones are dropped; backward, pictures are dropped unseen; standing
// still, one more is dropped when none was shown. The picture is handed to
// the ring outside the queue's lock: the ring may wait for the render thread.
// After a seek that came since the master's frame was read, that frame says
// nothing of the refilled queue: the step waits for the next cycle.
void t_decoder::picture_step(double current_frame, double speed, uint64_t seeks)
{
    std::unique_ptr<qvl_queuerecord> shown;
    {
        locked video(unpacker_->video_mutex);
        std::deque<qvl_queuerecord>& queue = unpacker_->video_queue;
        if (queue.empty() || seeks_ != seeks)
            return;
        if (speed >= 0) {
            const int64_t target = static_cast<int64_t>(std::floor(current_frame)) + shown_ahead;
            while (!queue.empty() && queue.front().frame() < target) {
                if (target - queue.front().frame() + shown_ahead <= shown_window) {
                    shown = std::make_unique<qvl_queuerecord>(std::move(queue.front()));
                    queue.pop_front();
                    break;
                }
                queue.pop_front();
            }
        } else {
            queue.pop_front();
        }
        if (!shown && speed == 0 && !queue.empty())
            queue.pop_front();
    }
    if (shown)
        submit(*shown);
}

void t_decoder::submit(const qvl_queuerecord& record)
{
    ring_.submit(record.data(), static_cast<int64_t>(record.length()), record.frame());
}
