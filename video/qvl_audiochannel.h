#pragma once
// One output channel of the open audio stream. Every emitter that pushes
// sound into it gets a ring that the audio thread drains and a queue for what
// did not fit; when the queue runs long it is shortened by cross-fading its
// two halves. The mixer adds all emitters into the channel's output buffer
// with a gain that ramps over the block from the emitter's previous gain to
// its current one, saturating at the 16-bit range; an emitter whose ring
// cannot fill the block fades to silence for that block.
//
// The channel lock guards the emitter map and every state in it: pushes hold
// it while they use their state, the mixer for the whole block, so a state is
// freed only by the mixer, one block after its emitter was marked removed.
#include "video/qvl_emitterstate.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class qvl_audioemitter;

class qvl_audiochannel {
public:
    // Emitter's thread: count samples of one channel at the emitter's gain.
    // The first push of an emitter gives it a ring whose first half is
    // silence; a push after the emitter was marked removed is dropped.
    void push(const qvl_audioemitter* emitter, const int16_t* samples, int64_t count);
    // Audio thread: one block of frames samples into output.
    void mix(int16_t* output, unsigned long frames);
    // The emitter fades out over the next block and is then forgotten.
    void mark_removed(const qvl_audioemitter* emitter);

    // Diagnostics: what the channel holds for one emitter (all 0 for an
    // emitter it does not hold).
    struct emitter_info {
        int64_t queued_chunks = 0;
        int64_t queued_bytes = 0;
        int64_t catch_up = 0;
        int64_t ring_capacity = 0;
        int64_t ring_bytes = 0;
    };
    emitter_info describe(const qvl_audioemitter* emitter);
    size_t emitter_count();

    // Chunks of cross-faded audio hold at most this many bytes.
    static constexpr int64_t faded_chunk_bytes = 512;
    // A queue is cross-faded from this many chunks on (an even count only).
    static constexpr size_t backlog_chunks = 9;

private:
    qvl_emitterstate& state_of(const qvl_audioemitter* emitter);
    qvl_emitterstate* find(const qvl_audioemitter* emitter);
    static void move_queue_into_ring(qvl_emitterstate& state);
    static void cross_fade_backlog(qvl_emitterstate& state);

    std::recursive_mutex lock_;
    std::map<const qvl_audioemitter*, std::unique_ptr<qvl_emitterstate>> emitters_;
};
