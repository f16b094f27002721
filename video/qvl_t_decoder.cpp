#include "video/qvl_t_decoder.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_utils.h"
#include "media/qvl_syncmaster.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_ffmpegmedia.h"

#include <wx/filename.h>

#include <chrono>
#include <cmath>
#include <exception>

namespace {

// A decoder within this many frame periods of the start stands at the start.
constexpr double start_frames = 4;
// Speeds are kept to four decimals.
constexpr double speed_precision = 10000;
// Forward, pictures before the frame after the current one are due: the
// newest of them is shown.
constexpr int64_t shown_ahead = 2;
// A reader more than this many seconds behind the clock is sent there by a seek.
constexpr double catch_up_seconds = 1;

using locked = std::lock_guard<std::recursive_mutex>;

std::unique_ptr<qvl_queuerecord> take_front(std::deque<qvl_queuerecord>& queue)
{
    auto front = std::make_unique<qvl_queuerecord>(std::move(queue.front()));
    queue.pop_front();
    return front;
}

} // namespace

t_decoder::t_decoder(std::unique_ptr<fobs::Decoder> decoder, bool packed_yuv, bool keep_alpha)
    : decoder_(std::move(decoder)),
      unpacker_(std::make_unique<t_unpacker>(packed_yuv, keep_alpha, [this] { notify(); }))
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
    {
        locked lock(mutex_);
        syncmaster_ = master;
    }
    notify();
}

void t_decoder::stop()
{
    {
        locked lock(mutex_);
        syncmaster_ = nullptr;
    }
    stop_ = true;
    notify();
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
        unpacker_->wanted_frame = t_unpacker::no_wanted_frame;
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
    // The texture is taken before the cycle may hand over a new picture, so
    // what a request shows does not depend on how fast the cycle runs. A
    // request that comes while a cycle runs is kept: the next cycle follows
    // at once, so a slow cycle does not leave the picture behind.
    const GLuint texture = ring_.get_frame_texture(frame_number, frame_offset);
    {
        std::lock_guard<std::mutex> lock(signal_mutex_);
        ++requests_;
    }
    signal_.notify_all();
    return texture;
}

bool t_decoder::caught_up()
{
    std::lock_guard<std::mutex> lock(signal_mutex_);
    return waiting_ && served_ == requests_;
}

void t_decoder::notify()
{
    {
        std::lock_guard<std::mutex> lock(signal_mutex_);
        ++changes_;
    }
    signal_.notify_all();
}

uint64_t t_decoder::changes()
{
    std::lock_guard<std::mutex> lock(signal_mutex_);
    return changes_;
}

// Until something changed since the count was seen, or the thread is to stop.
void t_decoder::wait_for_change(uint64_t seen)
{
    std::unique_lock<std::mutex> lock(signal_mutex_);
    signal_.wait(lock, [this, seen] { return stop_ || changes_ != seen; });
}

// Until the next texture request; false when the thread is to stop.
bool t_decoder::wait_for_request()
{
    std::unique_lock<std::mutex> lock(signal_mutex_);
    waiting_ = true;
    signal_.wait(lock, [this] { return stop_ || requests_ != served_; });
    waiting_ = false;
    served_ = requests_;
    return !stop_;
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
    const uint64_t seen = changes();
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
    const int64_t current = static_cast<int64_t>(std::floor(current_frame));
    unpacker_->forward = speed >= 0;
    bool jumped = false;
    if (restart_ms >= 0) {
        seek(static_cast<int64_t>(restart_ms), true);
        jumped = true;
    } else if (speed > 0) {
        jumped = catch_up(current);
    }
    // The cycle's own jump: the master's frame speaks of the refilled queue.
    if (jumped)
        seeks = seeks_;
    want(speed > 0 ? current : t_unpacker::no_wanted_frame, seeks);
    if (speed == 1)
        audio_step(position_ms / 1000.0);
    picture_step(current, speed, seeks);
    if (stop_)
        return false;
    unpacker_->wake();
    if (!has_received_frame()) {
        wait_for_change(seen);
        return true;
    }
    return wait_for_request();
}

// Without a time master the first decoded picture is shown at once; false
// when the thread is to end.
bool t_decoder::wait_for_master()
{
    for (;;) {
        const uint64_t seen = changes();
        if (stop_)
            return false;
        {
            locked lock(mutex_);
            if (syncmaster_)
                return true;
        }
        show_first_picture();
        wait_for_change(seen);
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
        first = take_front(unpacker_->video_queue);
    }
    submit(*first);
}

// A reader more than about a second behind the current frame would take
// long to decode its way there: the decoder seeks to it instead (to the
// key frame before it, decoding on from there).
bool t_decoder::catch_up(int64_t current)
{
    if (frame_rate_ <= 0)
        return false;
    int64_t reader_at = 0;
    {
        locked video(unpacker_->video_mutex);
        const std::deque<qvl_queuerecord>& queue = unpacker_->video_queue;
        reader_at = queue.empty() ? unpacker_->frame_counter : queue.back().frame() + 1;
    }
    if (static_cast<double>(current - reader_at) <= catch_up_seconds * frame_rate_)
        return false;
    seek(static_cast<int64_t>(static_cast<double>(current) * 1000.0 / frame_rate_), true);
    return true;
}

// The reader is told the frame unless a seek came since the master's frame
// was read: that seek already told it that no frame is wanted.
void t_decoder::want(int64_t frame, uint64_t seeks)
{
    locked video(unpacker_->video_mutex);
    if (seeks_ == seeks)
        unpacker_->wanted_frame = frame;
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

// Playing forward, the newest due picture is shown: the current frame's or
// the next one's, or the newest earlier one when the reader is behind; the
// others due are dropped unseen, later ones wait. Standing still, the
// current frame's or the next one's is shown, earlier ones are dropped, and
// one more is dropped when none was shown. Backward, pictures are dropped
// unseen. The picture is handed to the ring outside the queue's lock: the
// ring may wait for the render thread. After a seek that came since the
// master's frame was read, that frame says nothing of the refilled queue:
// the step waits for the next cycle.
void t_decoder::picture_step(int64_t current, double speed, uint64_t seeks)
{
    if (speed > 0)
        await_picture(current, seeks);
    std::unique_ptr<qvl_queuerecord> shown;
    {
        locked video(unpacker_->video_mutex);
        std::deque<qvl_queuerecord>& queue = unpacker_->video_queue;
        if (queue.empty() || seeks_ != seeks)
            return;
        if (speed > 0) {
            while (!queue.empty() && queue.front().frame() < current + shown_ahead)
                shown = take_front(queue);
        } else if (speed == 0) {
            while (!queue.empty() && queue.front().frame() < current)
                queue.pop_front();
            if (!queue.empty() && queue.front().frame() < current + shown_ahead)
                shown = take_front(queue);
            else if (!queue.empty())
                queue.pop_front();
        } else {
            queue.pop_front();
        }
    }
    if (shown)
        submit(*shown);
}

// Until the newest due picture (the next frame's) is queued, the late
// pictures make room and the reader, told the wanted frame, is waited for
// until it queues that picture, can queue nothing more, or a seek came. The
// queue is looked at outside the signal mutex, which the render thread takes
// for each request; every fill of the reader counts as a change.
void t_decoder::await_picture(int64_t current, uint64_t seeks)
{
    for (;;) {
        const uint64_t seen = changes();
        if (stop_ || newest_due_queued(current, seeks))
            return;
        unpacker_->wake();
        wait_for_change(seen);
    }
}

// Whether the picture step need not wait for the reader; late pictures but
// the newest go.
bool t_decoder::newest_due_queued(int64_t current, uint64_t seeks)
{
    locked video(unpacker_->video_mutex);
    std::deque<qvl_queuerecord>& queue = unpacker_->video_queue;
    while (queue.size() > 1 && queue[1].frame() < current)
        queue.pop_front();
    const bool queued = !queue.empty() && queue.back().frame() >= current + shown_ahead - 1;
    return queued || seeks_ != seeks || unpacker_->idle();
}

void t_decoder::submit(const qvl_queuerecord& record)
{
    ring_.submit_written([&record](uint8_t* target) { record.write_to(target); },
                         static_cast<int64_t>(record.length()), record.frame());
}
