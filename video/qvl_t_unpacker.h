#pragma once
// The packet reader of one video consumer: decodes ahead on its own thread,
// keeping up to three converted pictures and about a quarter of a second of
// 16-bit audio (counted in bytes per millisecond of every channel) queued for
// the decoder thread. It holds both queue mutexes, the video one first, for
// each whole fill, so nothing else uses the decoder meanwhile. Forward
// pictures of frames before the one the decoder thread wants are decoded but
// neither converted nor queued, so a reader that fell behind the clock
// catches up.
#include "video/qvl_fobs_decoder.h"
#include "video/qvl_queuerecord.h"

#include <wx/thread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

class t_unpacker {
public:
    // Pictures queued before the reader waits for the decoder thread.
    static constexpr size_t queued_pictures = 3;
    // A fill decodes at most this many pictures, queued or skipped, so that
    // it holds the queue locks briefly.
    static constexpr size_t pictures_per_fill = 3;
    // Audio is queued in chunks of at most this many bytes...
    static constexpr uint64_t audio_chunk_bytes = 1536;
    // ... up to this many bytes per sample rate in kHz and channel.
    static constexpr int audio_fill_ms = 250;
    // No frame wanted: every picture is queued.
    static constexpr int64_t no_wanted_frame = std::numeric_limits<int64_t>::min();

    // changed is called without locks after every fill, when the reader
    // pauses and when its thread ends.
    t_unpacker(bool packed_yuv, bool keep_alpha, std::function<void()> changed = {});
    // Ends the thread, waits for it and empties both queues.
    ~t_unpacker();
    t_unpacker(const t_unpacker&) = delete;
    t_unpacker& operator=(const t_unpacker&) = delete;

    void start();
    // Ends the thread and waits for it; the object stays usable (its queues,
    // pausing and waking), and the thread is not started again.
    void finish();
    // The reader starts reading from the decoder (not owned).
    void hand_over(fobs::Decoder* decoder);
    // Lets a waiting reader fill again.
    void wake();
    // A paused reader fills nothing until resumed; pausing waits until the
    // reader is between fills.
    void pause();
    void resume();

    void pop_video();
    void pop_audio();
    void clear_video();
    void clear_audio();
    // The reader fills nothing more until a seek, a resume or a wake: it
    // reached the end of the file or failed, is paused, or its thread ended.
    bool idle() const;

    std::recursive_mutex video_mutex;
    std::recursive_mutex audio_mutex;
    // Guarded by their mutexes.
    std::deque<qvl_queuerecord> video_queue;
    std::deque<qvl_queuerecord> audio_queue;
    // Guarded by both mutexes: the next forward picture's number.
    int64_t frame_counter = 0;
    std::atomic<bool> forward{true};
    // Set under the video mutex: forward pictures of earlier frames are skipped.
    std::atomic<int64_t> wanted_frame{no_wanted_frame};
    // The code of the last picture step; at the end of the file (5) the
    // reader idles until a seek clears it.
    std::atomic<int> last_result{fobs::OkCode};

private:
    void entry();
    void read();
    void report_change();
    bool wait_while_full();
    void fill_audio();
    void fill_pictures();
    // The current picture as a record; false when the decoder has none.
    bool queue_picture(int64_t frame);
    bool queue_picture_reference(double time, int64_t frame);

    fobs::Decoder* decoder_ = nullptr;
    std::atomic<bool> handed_over_{false};
    bool packed_yuv_;
    bool keep_alpha_;
    std::function<void()> changed_;
    wxSemaphore wake_{0, 1};
    std::atomic<bool> end_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};
