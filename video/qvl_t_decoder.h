#pragma once
// The decoder thread of one video consumer: follows the consumer's time
// master, seeks when it restarts, hands the matching picture of its packet
// reader to its ring texture and feeds the matching audio to its emitter.
// It runs one cycle each time the render thread asks for its texture; a
// request made while a cycle runs lets the next one start at once. Between
// requests, and while it waits for a master or for its first picture, the
// thread sleeps until something it waits for happens.
//
// A reader that fell behind the clock is told which frame is wanted and
// waited for; one more than about a second behind is sent there by a seek.
// So the picture moves whenever the clock does, however slowly the reader
// decodes.
//
// The thread's loop ends when its owner stops it, or when anything in it
// throws (reported once); either way it then ends its reader's thread and
// puts itself on the video medium's orphan list. Until the owner stops it
// (or finds it ended) the owner may still change its speed and seek it;
// after that the owner no longer uses it, and the main thread deletes it
// from the orphan list.
#include "core/qvl_singleton.h"
#include "video/qvl_audioemitter.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_fobs_decoder.h"
#include "video/qvl_ringstreamtexture.h"
#include "video/qvl_t_unpacker.h"

#include <GL/glew.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class qvl_syncmaster;

class t_decoder : public qvl_audioemitter {
public:
    // No audio channel used yet.
    static constexpr int no_channel = -33;

    // Main thread, GL context current: opens the decoder, starts the
    // reader, seeks to the start and sizes the ring texture.
    t_decoder(std::unique_ptr<fobs::Decoder> decoder, bool packed_yuv, bool keep_alpha);
    // Main thread, GL context current; the thread must have ended.
    ~t_decoder();
    t_decoder(const t_decoder&) = delete;
    t_decoder& operator=(const t_decoder&) = delete;

    // Starts the thread.
    void run();
    void set_syncmaster(qvl_syncmaster* master);
    // Ends the loop at the next cycle boundary and takes the emitter off
    // every audio channel.
    void stop();
    void set_speed(double speed);
    // Seeks the decoder to the target in ms; flush empties both queues.
    fobs::ReturnCode seek(int64_t target_ms, bool flush);
    // Render thread: answers the ring's texture of the frame, then lets one
    // cycle run (its picture is shown from the next request on).
    GLuint get_texture(int64_t frame_number, int frame_offset);
    // Every texture request so far has had its cycle, and the thread waits
    // for the next one.
    bool caught_up();
    // Whether the ring texture received a picture.
    bool has_received_frame() const { return ring_.submitted() > 0; }

    bool stopped() const { return stop_; }
    // The loop has ended: the thread is on (or about to join) the orphan list.
    bool ended() const { return ended_; }
    // Waits for the thread.
    void join();

private:
    void entry();
    bool cycle();
    bool wait_for_master();
    void show_first_picture();
    bool catch_up(int64_t current);
    void want(int64_t frame, uint64_t seeks);
    void audio_step(double position_s);
    void picture_step(int64_t current, double speed, uint64_t seeks);
    void await_picture(int64_t current, uint64_t seeks);
    bool newest_due_queued(int64_t current, uint64_t seeks);
    void submit(const qvl_queuerecord& record);
    void detach_from_channels();

    // Wakes the thread's waits: the reader filled or ended, the master
    // changed, or the thread is to stop.
    void notify();
    uint64_t changes();
    void wait_for_change(uint64_t seen);
    bool wait_for_request();

    // Declared before the reader, whose thread reports to them.
    std::mutex signal_mutex_;
    std::condition_variable signal_;
    uint64_t changes_ = 0;  // guarded by signal_mutex_
    uint64_t requests_ = 0; // guarded by signal_mutex_: texture requests
    uint64_t served_ = 0;   // guarded by signal_mutex_: requests whose cycle began
    bool waiting_ = false;  // guarded by signal_mutex_: waits for a request
    // Held while the thread may feed sound, so the sound library is started
    // once and not for each chunk pushed.
    qvl_use<qvl_audiomanager> audio_;
    std::unique_ptr<fobs::Decoder> decoder_;
    std::unique_ptr<t_unpacker> unpacker_;
    std::atomic<double> speed_{1.0};
    qvl_syncmaster* syncmaster_ = nullptr; // guarded by mutex_
    std::recursive_mutex mutex_;
    int64_t fed_ = 0; // guarded by mutex_: samples of all channels handed to the emitter
    int channel_ = no_channel;
    std::atomic<bool> stop_{false};
    // Seeks that emptied the queues; changed under the video queue's lock.
    std::atomic<uint64_t> seeks_{0};
    std::atomic<bool> ended_{false};
    qvl_ringstreamtexture ring_;
    std::thread thread_;
    // Facts of the opened decoder, read without its locks.
    int channels_ = 0;
    int sample_rate_ = 0;
    double frame_rate_ = 0;
};
