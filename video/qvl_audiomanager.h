#pragma once
// The audio manager owns the audio library for the whole process: the lists
// of input and output devices, one duplex stream of 16-bit non-interleaved
// samples, and one output channel per output channel of the open device, into
// which emitters (the decoder threads) push their sound. Every audio block
// mixes those channels and hands the first input channel to the beat panel.
// The device choice is kept in the settings as positions in the two lists.
//
// It is also the program's time source: milliseconds that follow the open
// stream's own time, else a stopwatch. The clock starts near 0 when the
// manager is built and goes on without a jump, forwards or back, whenever the
// stream is opened, reopened, closed or fails.
//
// The channel list is rebuilt only under its exclusive lock; pushes and
// removals from emitter threads hold it shared, and the audio callback mixes
// only when it gets it shared at once (silence otherwise).
#include "core/qvl_singleton.h"
#include "video/qvl_audiochannel.h"
#include "video/qvl_audiodevice.h"

#include <portaudio.h>
#include <wx/arrstr.h>
#include <wx/stopwatch.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

class qvl_audioemitter;

class qvl_audiomanager : public qvl_singleton<qvl_audiomanager> {
public:
    // Opens output_position of the output list with all its channels and,
    // when input devices exist, input_position of the input list (with none,
    // -1 and 0 give an output-only stream), in place of the running stream.
    // Answers the audio library's error code: 0; paInvalidDevice for a bad
    // position, which leaves the running stream alone; or the code of a
    // stream that failed to open, after which the stream that ran before is
    // opened again.
    int open_streams(int output_position, int input_position, double sample_rate, double latency);
    // The library's default devices at 44100 Hz with 0.1 s latency.
    int open_default_streams();
    // The devices, rate and latency of the settings, else the defaults (whose
    // actual values are then written back).
    void open_from_settings();
    void save_settings();
    void close_streams();

    // Milliseconds of the time source. A stream whose audio thread stopped
    // by itself is started again first.
    double get_time_ms();
    // Position of the open input (true) or output device in its list; -1.
    int get_device_index(bool input) const;
    // Output channels of the open stream; 0 without one.
    int channel_count();
    // "name    (host api)" per device of the list; empty without a stream.
    wxArrayString list_devices(bool input) const;
    // The standard rates that the device at the position takes; empty
    // without a stream or for a position outside the list.
    wxArrayString list_sample_rates(bool input, int position) const;
    double get_sample_rate() const;
    double get_latency(bool input) const;
    // Frames of the last audio block.
    unsigned long block_frames() const { return block_frames_; }

    // Replaces every channel by n empty ones.
    void set_channel_count(int n);
    // Every channel fades the emitter out and forgets it.
    void detach_emitter(const qvl_audioemitter* emitter);
    // Samples of one channel into output channel index; an index beyond
    // the channels is ignored.
    void push_samples(const qvl_audioemitter* emitter, const int16_t* samples, int64_t count, int64_t index);
    // What output channel index holds for the emitter.
    qvl_audiochannel::emitter_info describe_emitter(int64_t index, const qvl_audioemitter* emitter);

    // One audio block: mixes every channel into its output buffer and gives
    // the first input buffer, when there is one, to the beat panel.
    void audio_callback(const int16_t* const* inputs, int16_t* const* outputs, unsigned long frames);

    // Latency (seconds) and sample rate (Hz) of the last stream opened; 0
    // before the first. Emitters size their rings and converters by them.
    static double stream_latency() { return stream_latency_; }
    static double stream_rate() { return stream_rate_; }
    static void set_stream_values(double sample_rate, double latency);

private:
    friend class qvl_singleton<qvl_audiomanager>;
    qvl_audiomanager();
    ~qvl_audiomanager();

    static int stream_callback(const void* input, void* output, unsigned long frames,
                               const PaStreamCallbackTimeInfo* time, PaStreamCallbackFlags flags, void* manager);

    // What open_streams was asked for.
    struct stream_request {
        int output_position;
        int input_position;
        double sample_rate;
        double latency;
    };

    void initialise_library();
    void stop_stream();
    int start_stream(const stream_request& request);
    bool positions_valid(int output_position, int input_position) const;
    void restart_stopped_stream();
    double raw_time_ms();
    double clock_ms();
    void rebase_clock(double reading);
    const qvl_audiodevice* device_at(bool input, int position) const;

    PaStream* stream_ = nullptr;
    std::vector<qvl_audiodevice> input_devices_;
    std::vector<qvl_audiodevice> output_devices_;
    int input_position_ = -1;
    int output_position_ = -1;
    stream_request running_request_{};
    bool library_open_ = false;
    wxStopWatch stopwatch_;
    double clock_origin_ = 0; // raw milliseconds at which the clock reads 0
    std::atomic<unsigned long> block_frames_{0};
    std::atomic<int> output_buffers_{0};
    std::shared_mutex channels_mutex_;
    std::vector<std::unique_ptr<qvl_audiochannel>> channels_;

    static inline std::atomic<double> stream_latency_{0};
    static inline std::atomic<double> stream_rate_{0};
};
