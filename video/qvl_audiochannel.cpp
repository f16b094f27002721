/*
 * Mixes the 16-bit mono sound of several emitters into one output block. On the emitter's thread
 * push() fills a ring per emitter and keeps what does not fit in a queue, which it shortens by
 * cross-fading its halves when the backlog grows. On the audio thread mix() drains the rings,
 * ramps the gains and drops removed emitters. One lock per channel guards this state, and mix()
 * uses the emitter pointer only as a key.
 */
#include "video/qvl_audiochannel.h"

#include "core/qvl_utils.h"
#include "video/qvl_audioemitter.h"
#include "video/qvl_audiomanager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t bytes_per_sample = 2;
// A ring holds at least this many seconds of sound.
constexpr double shortest_ring_seconds = 0.05;

// The block buffer of the audio thread, shared by every channel; freed when a
// channel loses its last emitter.
std::vector<int16_t>& scratch()
{
    // A channel's lock does not cover the other channels, so this buffer depends on a single
    // thread doing the mixing.
    static std::vector<int16_t> buffer;
    return buffer;
}

int16_t saturate(double value)
{
    // Clamps before the cast, because converting an out-of-range double is undefined. 40000.7
    // gives 32767 and -1.9 gives -1.
    return static_cast<int16_t>(std::clamp(std::trunc(value), -32768.0, 32767.0));
}

// output += samples under a gain ramping linearly from 'from' to 'to' over
// the block.
void add_ramped(int16_t* __restrict output, const int16_t* __restrict samples, unsigned long frames, double from,
                double to)
{
    const double step = (to - from) / static_cast<double>(frames);
    // The last sample stops one step short of 'to', where the next block starts: from 0 to 1 over
    // 4 frames the gains are 0, 0.25, 0.5 and 0.75. Each addition saturates by itself, so the sum
    // is clipped after every emitter.
    for (unsigned long i = 0; i < frames; ++i)
        output[i] = saturate(output[i] + samples[i] * (from + step * static_cast<double>(i)));
}

int64_t ring_capacity_for_stream()
{
    // At 44100 samples a second and a latency below 0.05 s this asks for 4410 bytes, which
    // next_pow2 raises to 8192.
    const double seconds = std::max(shortest_ring_seconds, qvl_audiomanager::stream_latency());
    const double bytes = std::ceil(seconds * qvl_audiomanager::stream_rate() * bytes_per_sample);
    return std::max<int64_t>(bytes_per_sample, next_pow2(static_cast<uint32_t>(bytes)));
}

int64_t total_bytes(const std::deque<qvl_audiochunk>& chunks)
{
    int64_t total = 0;
    for (const qvl_audiochunk& chunk : chunks)
        total += chunk.length();
    return total;
}

std::vector<int16_t> samples_of(const std::deque<qvl_audiochunk>& chunks)
{
    // The chunks must add up to whole samples, since the copy below writes every byte of them.
    std::vector<int16_t> samples(static_cast<size_t>(total_bytes(chunks) / bytes_per_sample));
    auto* target = reinterpret_cast<unsigned char*>(samples.data());
    for (const qvl_audiochunk& chunk : chunks) {
        std::memcpy(target, chunk.bytes.data(), chunk.bytes.size());
        target += chunk.bytes.size();
    }
    return samples;
}

// The first surplus bytes of the longer half go to the queue: whole chunks
// while they fit, then the needed part of the next one.
void move_surplus(std::deque<qvl_audiochunk>& longer, int64_t surplus, std::deque<qvl_audiochunk>& queue)
{
    while (surplus > 0 && !longer.empty()) {
        qvl_audiochunk& front = longer.front();
        // With chunks of 600 and 600 bytes and a surplus of 1000, the first moves whole and the
        // second gives up 400 and keeps 200. An exact fit also moves whole, so no empty chunk is
        // left behind.
        if (front.length() <= surplus) {
            // Has to come before the move, which empties the chunk.
            surplus -= front.length();
            queue.push_back(std::move(front));
            longer.pop_front();
            continue;
        }
        qvl_audiochunk part;
        part.bytes.assign(front.bytes.begin(), front.bytes.begin() + surplus);
        front.bytes.erase(front.bytes.begin(), front.bytes.begin() + surplus);
        queue.push_back(std::move(part));
        surplus = 0;
    }
}

} // namespace

// Takes no lock itself; the callers here already hold it. Gives null for an unknown emitter.
qvl_emitterstate* qvl_audiochannel::find(const qvl_audioemitter* emitter)
{
    const auto found = emitters_.find(emitter);
    return found == emitters_.end() ? nullptr : found->second.get();
}

qvl_emitterstate& qvl_audiochannel::state_of(const qvl_audioemitter* emitter)
{
    if (qvl_emitterstate* state = find(emitter))
        return *state;
    auto state = std::make_unique<qvl_emitterstate>(ring_capacity_for_stream());
    // Puts the writer half a ring ahead of the reader, a cushion for late pushes. With 8192 bytes
    // that is 2048 samples.
    state->ring.advance_write(state->ring.capacity() / 2);
    return *(emitters_[emitter] = std::move(state));
}

// ---- Emitter's thread ----

void qvl_audiochannel::push(const qvl_audioemitter* emitter, const int16_t* samples, int64_t count)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    qvl_emitterstate& state = state_of(emitter);
    if (state.removed)
        return;
    // Copies the gain on the emitter's own thread, which spares mix() from touching the emitter.
    state.gain = emitter->gain();
    move_queue_into_ring(state);
    const int64_t bytes = std::max<int64_t>(0, count) * bytes_per_sample;
    // New samples may enter the ring only when the queue is empty; otherwise they would overtake
    // older sound.
    const int64_t written = state.queue.empty() ? state.ring.write(samples, bytes) : 0;
    if (written < bytes) {
        const auto* rest = reinterpret_cast<const unsigned char*>(samples) + written;
        state.queue.push_back({std::vector<unsigned char>(rest, rest + (bytes - written))});
    }
    // Fades only an even number of chunks, and not again until as many chunks have left the queue
    // as the last fade produced.
    if (state.catch_up != 0 || state.queue.size() < backlog_chunks || state.queue.size() % 2 != 0)
        return;
    cross_fade_backlog(state);
}

void qvl_audiochannel::move_queue_into_ring(qvl_emitterstate& state)
{
    // A chunk goes in whole or waits, and one that would take up exactly the free space waits too.
    while (!state.queue.empty() && state.queue.front().length() < state.ring.write_available()) {
        const qvl_audiochunk& chunk = state.queue.front();
        state.ring.write(chunk.bytes.data(), chunk.length());
        state.queue.pop_front();
        if (state.catch_up > 0)
            --state.catch_up;
    }
}

// The first half of the queue fades out while the second fades in, over as
// many bytes as the shorter half holds; the longer half's surplus comes first.
void qvl_audiochannel::cross_fade_backlog(qvl_emitterstate& state)
{
    const auto middle = state.queue.begin() + static_cast<std::ptrdiff_t>(state.queue.size() / 2);
    std::deque<qvl_audiochunk> a(std::make_move_iterator(state.queue.begin()), std::make_move_iterator(middle));
    std::deque<qvl_audiochunk> b(std::make_move_iterator(middle), std::make_move_iterator(state.queue.end()));
    state.queue.clear();
    const int64_t a_bytes = total_bytes(a);
    const int64_t b_bytes = total_bytes(b);
    // With halves of 5000 and 4000 bytes, 1000 bytes of the first go ahead unchanged and the
    // remaining 4000 of each are merged, so 9000 bytes shrink to 5000.
    move_surplus(a_bytes > b_bytes ? a : b, std::abs(a_bytes - b_bytes), state.queue);
    const std::vector<int16_t> fading = samples_of(a);
    const std::vector<int16_t> rising = samples_of(b);
    const size_t n = std::min(fading.size(), rising.size());
    std::vector<int16_t> faded(n);
    for (size_t j = 0; j < n; ++j) {
        const double rise = static_cast<double>(j) / static_cast<double>(n);
        // The factor 0.5 keeps the sum within the 16-bit range, so no clamp is needed. A quarter
        // of the way in, 1000 and 2000 give 375 + 250 = 625.
        const double out = std::trunc(fading[j] * (1 - rise) * 0.5) + rising[j] * rise * 0.5;
        faded[j] = static_cast<int16_t>(std::trunc(out));
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(faded.data());
    const int64_t length = static_cast<int64_t>(n) * bytes_per_sample;
    // Small pieces can enter the ring as soon as a little space frees up; the last may be shorter.
    for (int64_t start = 0; start < length; start += faded_chunk_bytes) {
        const int64_t end = std::min(length, start + faded_chunk_bytes);
        state.queue.push_back({std::vector<unsigned char>(bytes + start, bytes + end)});
        ++state.catch_up;
    }
}

void qvl_audiochannel::mark_removed(const qvl_audioemitter* emitter)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    // Only sets a flag, so that mix() can still fade the sound out before erasing the state. An
    // unknown emitter is ignored.
    if (qvl_emitterstate* state = find(emitter))
        state->removed = true;
}

// ---- Audio thread ----

void qvl_audiochannel::mix(int16_t* output, unsigned long frames)
{
    std::fill(output, output + frames, int16_t(0));
    std::lock_guard<std::recursive_mutex> lock(lock_);
    std::vector<int16_t>& block = scratch();
    if (block.size() < frames)
        block.resize(frames);
    const int64_t wanted = static_cast<int64_t>(frames) * bytes_per_sample;
    const qvl_audioemitter* doomed = nullptr;
    for (auto& [emitter, state] : emitters_) {
        const int64_t got = state->ring.read(block.data(), wanted);
        // A ring that runs short leaves old samples in the shared block, so the rest is silenced.
        std::fill(block.begin() + got / bytes_per_sample, block.begin() + static_cast<std::ptrdiff_t>(frames),
                  int16_t(0));
        // After a short read the gain ramps down to 0 over this block, and the next full block
        // ramps up again, which avoids a hard edge.
        double gain = got == wanted ? static_cast<float>(state->gain.load()) : 0.0;
        if (state->removed) {
            // Erasing inside the loop would invalidate the iterator. Of several removed emitters
            // the last one found goes now; the others stay silent and follow in later calls.
            doomed = emitter;
            gain = 0;
        }
        add_ramped(output, block.data(), frames, state->previous_gain, gain);
        state->previous_gain = gain;
    }
    if (!doomed)
        return;
    emitters_.erase(doomed);
    if (emitters_.empty())
        std::vector<int16_t>().swap(block);
}

// ---- Diagnostics ----

size_t qvl_audiochannel::emitter_count()
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    return emitters_.size();
}

qvl_audiochannel::emitter_info qvl_audiochannel::describe(const qvl_audioemitter* emitter)
{
    std::lock_guard<std::recursive_mutex> lock(lock_);
    const qvl_emitterstate* state = find(emitter);
    if (!state)
        return {};
    return {static_cast<int64_t>(state->queue.size()), total_bytes(state->queue), state->catch_up,
            state->ring.capacity(), state->ring.read_available()};
}
