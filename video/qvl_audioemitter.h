#pragma once
// The sound side of a decoder thread: converts its decoded 16-bit audio to
// the stream's sample rate, splits it into channels and pushes each channel
// into one output channel of the audio manager, from the clip's channel on.
// Six-channel sources are converted channel by channel.
//
// A format set while no stream is open is completed by the first push once
// one is; a push of any length is converted in pieces that fit the
// conversion buffer.
#include <atomic>
#include <cstdint>
#include <vector>

struct SwrContext;

class qvl_audioemitter {
public:
    // synctype while the emitter pushes its audio.
    static constexpr int synctype_audio = 2;
    // Samples (all channels together) of one conversion.
    static constexpr int conversion_samples = 96000;

    qvl_audioemitter();
    ~qvl_audioemitter();
    qvl_audioemitter(const qvl_audioemitter&) = delete;
    qvl_audioemitter& operator=(const qvl_audioemitter&) = delete;

    void set_format(int source_rate, int source_channels);
    // byte_count bytes of interleaved samples of channels channels, from
    // output channel first_channel on, at the gain.
    void push_audio(int channels, int first_channel, uint64_t byte_count, const int16_t* samples, float unused,
                    float gain);

    double gain() const { return gain_; }
    int synctype() const { return synctype_; }
    bool converter_failed() const { return converter_failed_; }

private:
    void close_converters();
    bool format_is_current(int output_rate) const;
    void push_interleaved(int channels, int first_channel, int64_t frames, const int16_t* samples);
    void push_six_channels(int first_channel, int64_t frames, const int16_t* samples);
    void split_and_push(const int16_t* interleaved, int64_t frames, int channels, int first_channel);
    void push_run(SwrContext* converter, int64_t frames, int channel);

    int synctype_;
    int source_channels_ = 0;
    int source_rate_ = 0;
    int output_rate_ = 0; // the stream rate the format was completed for; 0: not completed
    std::atomic<double> gain_{1.0};
    SwrContext* converter_ = nullptr;
    bool converter_failed_ = false;
    std::vector<int16_t> conversion_;
    std::vector<int16_t> run_;
    SwrContext* mono_converters_[6] = {};
    bool six_channels_ = false;
};
