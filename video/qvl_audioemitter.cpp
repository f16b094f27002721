/*
 * Takes interleaved 16-bit sound from a decoder and hands it on as single-channel runs at the rate
 * of the open stream. push_audio first completes or renews the format when the stream rate has
 * changed, then takes six-channel sound through one mono converter per channel and other layouts
 * through one joint converter; equal rates need none. Both ways end in
 * qvl_audiomanager::push_samples. Pushes overwrite the shared buffers conversion_ and run_, so
 * calls on one emitter must not overlap.
 */
#include "video/qvl_audioemitter.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "video/qvl_audiomanager.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace {

// Must equal the length of mono_converters_, which push_six_channels indexes up to this bound.
constexpr int six = 6;
// Resampler quality: filter length, log2 of the phase count, cutoff.
constexpr int filter_size = 16;
constexpr int phase_shift = 10;
constexpr double cutoff = 0.8;

// A 16-bit resampler for channels channels, or null.
SwrContext* make_converter(int channels, int output_rate, int source_rate)
{
    if (channels <= 0 || output_rate <= 0 || source_rate <= 0)
        return nullptr;
    // The same layout serves both sides, so only the rate changes; the library copies it, so the
    // local one can go at once.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    SwrContext* converter = nullptr;
    const int made = swr_alloc_set_opts2(&converter, &layout, AV_SAMPLE_FMT_S16, output_rate, &layout,
                                         AV_SAMPLE_FMT_S16, source_rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (made < 0)
        return nullptr;
    // These options must be set before swr_init. When that fails, swr_free also nulls the pointer,
    // so the caller gets null.
    av_opt_set_int(converter, "filter_size", filter_size, 0);
    av_opt_set_int(converter, "phase_shift", phase_shift, 0);
    av_opt_set_int(converter, "linear_interp", 0, 0);
    av_opt_set_double(converter, "cutoff", cutoff, 0);
    if (swr_init(converter) < 0)
        swr_free(&converter);
    return converter;
}

} // namespace

qvl_audioemitter::qvl_audioemitter()
{
    qvl_use<qvl_settings> settings;
    synctype_ = settings->get(qvl_ranges::audio_sync);
}

qvl_audioemitter::~qvl_audioemitter()
{
    close_converters();
}

// Also marks the format as not completed (output_rate_ 0), which keeps push_audio away from the
// freed converters.
void qvl_audioemitter::close_converters()
{
    swr_free(&converter_);
    for (SwrContext*& mono : mono_converters_)
        swr_free(&mono);
    converter_failed_ = false;
    six_channels_ = false;
    output_rate_ = 0;
}

// Keeps the source values even without a stream, so that push_audio can call again with them.
// output_rate_ is set last: an earlier return leaves it 0 and pushes are dropped. Pushes do not
// retry a failed joint converter; another call from outside does.
void qvl_audioemitter::set_format(int source_rate, int source_channels)
{
    qvl_use<qvl_audiomanager> manager;
    close_converters();
    source_rate_ = source_rate;
    source_channels_ = source_channels;
    if (manager->channel_count() == 0)
        return;
    const int output_rate = static_cast<int>(qvl_audiomanager::stream_rate());
    six_channels_ = source_channels == six;
    if (source_rate != output_rate) {
        if (six_channels_) {
            for (SwrContext*& mono : mono_converters_)
                mono = make_converter(1, output_rate, source_rate);
        } else if (!(converter_ = make_converter(source_channels, output_rate, source_rate))) {
            converter_failed_ = true;
            return;
        }
    }
    conversion_.assign(conversion_samples, 0);
    run_.assign(conversion_samples, 0);
    output_rate_ = output_rate;
    synctype_ = synctype_audio;
}

bool qvl_audioemitter::format_is_current(int output_rate) const
{
    return output_rate_ != 0 && output_rate_ == output_rate;
}

void qvl_audioemitter::push_audio(int channels, int first_channel, uint64_t byte_count, const int16_t* samples,
                                  float, float gain)
{
    qvl_use<qvl_audiomanager> manager;
    if (manager->channel_count() == 0 || channels <= 0 || !samples)
        return;
    // Both sides are cut to int alike, so a stream at 44099.9 Hz compares equal and does not
    // rebuild the converters at each push.
    if (!format_is_current(static_cast<int>(qvl_audiomanager::stream_rate())) && !converter_failed_)
        set_format(source_rate_, source_channels_);
    if (converter_failed_ || output_rate_ == 0)
        return;
    gain_ = gain;
    // Whole frames only: 4099 bytes of stereo give 4099 / 4 = 1024 frames, and the last 3 bytes
    // are dropped.
    const auto frames = static_cast<int64_t>(byte_count / (2 * static_cast<uint64_t>(channels)));
    if (six_channels_ && channels == six)
        push_six_channels(first_channel, frames, samples);
    else
        push_interleaved(channels, first_channel, frames, samples);
}

// Through the converter when there is one, in pieces whose result fits the
// conversion buffer.
void qvl_audioemitter::push_interleaved(int channels, int first_channel, int64_t frames, const int16_t* samples)
{
    const int64_t capacity = conversion_samples / channels;
    if (!converter_) {
        for (int64_t done = 0; done < frames; done += capacity)
            split_and_push(samples + done * channels, std::min(capacity, frames - done), channels, first_channel);
        return;
    }
    // The result should fill about half the buffer, leaving room for samples the converter held
    // back. Stereo from 48000 to 44100 Hz: capacity 48000, piece 48000 * 48000 / 88200 = 26122,
    // giving about 24000 frames.
    const int64_t piece = std::max<int64_t>(1, capacity * source_rate_ / (2 * static_cast<int64_t>(output_rate_)));
    for (int64_t done = 0; done < frames; done += piece) {
        const auto* in = reinterpret_cast<const uint8_t*>(samples + done * channels);
        auto* out = reinterpret_cast<uint8_t*>(conversion_.data());
        const int converted = swr_convert(converter_, &out, static_cast<int>(capacity), &in,
                                          static_cast<int>(std::min(piece, frames - done)));
        if (converted > 0)
            split_and_push(conversion_.data(), converted, channels, first_channel);
    }
}

// Channel c of the interleaved frames goes to output channel first + c.
void qvl_audioemitter::split_and_push(const int16_t* interleaved, int64_t frames, int channels, int first_channel)
{
    qvl_use<qvl_audiomanager> manager;
    // In stereo, c = 1 reads samples 1, 3, 5. With first_channel 1 on a two-channel stream it goes
    // to output 2, which push_samples ignores.
    for (int c = 0; c < channels; ++c) {
        for (int64_t i = 0; i < frames; ++i)
            run_[static_cast<size_t>(i)] = interleaved[i * channels + c];
        manager->push_samples(this, run_.data(), frames, first_channel + c);
    }
}

void qvl_audioemitter::push_six_channels(int first_channel, int64_t frames, const int16_t* samples)
{
    // Bounded by run_ as well as by half of conversion_. To 44100 Hz, a source at 48000 Hz gives
    // 52244 frames; one at 192000 Hz would give 208979, so 96000 applies.
    const int64_t piece = std::max<int64_t>(
        1, std::min<int64_t>(conversion_samples, conversion_samples * static_cast<int64_t>(source_rate_) /
                                                     (2 * static_cast<int64_t>(output_rate_))));
    for (int64_t done = 0; done < frames; done += piece) {
        const int64_t count = std::min(piece, frames - done);
        for (int c = 0; c < six; ++c) {
            for (int64_t i = 0; i < count; ++i)
                run_[static_cast<size_t>(i)] = samples[(done + i) * six + c];
            push_run(mono_converters_[c], count, first_channel + c);
        }
    }
}

// One channel's run of frames, converted when there is a converter.
void qvl_audioemitter::push_run(SwrContext* converter, int64_t frames, int channel)
{
    qvl_use<qvl_audiomanager> manager;
    if (!converter) {
        manager->push_samples(this, run_.data(), frames, channel);
        return;
    }
    const auto* in = reinterpret_cast<const uint8_t*>(run_.data());
    auto* out = reinterpret_cast<uint8_t*>(conversion_.data());
    const int converted = swr_convert(converter, &out, conversion_samples, &in, static_cast<int>(frames));
    if (converted > 0)
        manager->push_samples(this, conversion_.data(), converted, channel);
}
