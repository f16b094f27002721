/*
 * Runs one PortAudio stream on the chosen devices and derives the program's clock from it. A
 * request passes positions_valid and reaches start_stream, which builds the channels before the
 * stream starts; from then on pushes fill the channels and the library's callback mixes them.
 * Opening, closing and restarting read the clock first and rebase it afterwards, because the time
 * source changes with the stream. channels_mutex_ guards the channel list alone; the stream
 * handle, positions and clock origin are used without it.
 */
#include "video/qvl_audiomanager.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "video/qvl_linksunten.h"
#include "video/qvl_sound_library_log.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

const char* const out_path = "/audiomanager/out/";
const char* const in_path = "/audiomanager/in/";

constexpr double default_rate = 44100;
constexpr double default_latency = 0.1;

// The rates list_sample_rates tries, in this order.
constexpr double standard_rates[] = {8000, 9600, 11025, 12000, 16000, 22050,
                                     24000, 32000, 44100, 48000, 88200, 96000};

const char* const no_default_audio =
    "Warning: no default audio. Please make sure there is a default audio recording and a default audio "
    "playback device (in the desktop's sound settings, or PulseAudio's or ALSA's): until then clips play "
    "without sound";

// One direction of a stream on a device with all its channels of that
// direction and 16-bit samples.
PaStreamParameters stream_parameters(const qvl_audiodevice& device, bool input, double latency, bool interleaved)
{
    // Zeroing leaves hostApiSpecificStreamInfo null. Without interleaving the callback gets an
    // array with one pointer per channel, the shape audio_callback expects.
    PaStreamParameters parameters{};
    parameters.device = device.index;
    parameters.channelCount = input ? device.info->maxInputChannels : device.info->maxOutputChannels;
    parameters.sampleFormat = interleaved ? paInt16 : (paInt16 | paNonInterleaved);
    parameters.suggestedLatency = latency;
    return parameters;
}

} // namespace

// The values outlive the stream, so a rate above 0 does not mean that one is open; channel_count
// tells that.
void qvl_audiomanager::set_stream_values(double sample_rate, double latency)
{
    stream_rate_ = sample_rate;
    stream_latency_ = latency;
}

// ---- Life ----

qvl_audiomanager::qvl_audiomanager()
{
    stopwatch_.Start();
    if (shutting_down)
        return;
    qvl_use<qvl_settings> settings;
    if (settings->get_bool(out_path, "open_audio", true)) {
        initialise_library();
        open_from_settings();
        if (!stream_)
            QVL_INFO(no_default_audio);
    }
    // Opening a stream has already rebased the clock; this makes it start at 0 once the setup is
    // done.
    clock_origin_ = raw_time_ms();
}

// Saving comes first because stop_stream resets the positions to -1 and the rate is read from the
// open stream. Without a stream the stored choice is left alone. Pa_Terminate is owed only after a
// successful Pa_Initialize.
qvl_audiomanager::~qvl_audiomanager()
{
    if (stream_)
        save_settings();
    stop_stream();
    if (library_open_)
        Pa_Terminate();
}

void qvl_audiomanager::initialise_library()
{
    route_sound_library_messages();
    library_open_ = Pa_Initialize() == paNoError;
    QVL_INFO(wxString("Audio version: ") + Pa_GetVersionText());
    if (!library_open_)
        return;
    // List positions differ from library indices. With device 0 output-only, 1 input-only and 2
    // both, the output list holds 0, 2 and the input list 1, 2. The info records belong to the
    // library and last until Pa_Terminate.
    for (PaDeviceIndex index = 0; index < Pa_GetDeviceCount(); ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info)
            continue;
        if (info->maxInputChannels > 0)
            input_devices_.push_back({info, index});
        if (info->maxOutputChannels > 0)
            output_devices_.push_back({info, index});
    }
}

// ---- Streams ----

// A request for devices that do not exist leaves the running stream as it
// is; a stream that fails to open gives way to the one that ran before, so
// that the show keeps its sound and its clock.
int qvl_audiomanager::open_streams(int output_position, int input_position, double sample_rate, double latency)
{
    if (!positions_valid(output_position, input_position))
        return paInvalidDevice;
    const double reading = clock_ms();
    const bool was_running = stream_ != nullptr;
    const stream_request previous = running_request_;
    stop_stream();
    const int result = start_stream({output_position, input_position, sample_rate, latency});
    // The result of this second start is dropped, so the caller learns why its own request failed.
    // If both fail, the clock goes on from the stopwatch.
    if (result != paNoError && was_running)
        start_stream(previous);
    rebase_clock(reading);
    return result;
}

void qvl_audiomanager::close_streams()
{
    const double reading = clock_ms();
    stop_stream();
    rebase_clock(reading);
}

// Leaves the clock unadjusted, so a caller that goes on running must rebase it. The stream is
// closed before the channels are cleared, as no callback runs after Pa_CloseStream. Sound still
// queued in the channels is lost.
void qvl_audiomanager::stop_stream()
{
    if (stream_) {
        Pa_StopStream(stream_);
        Pa_CloseStream(stream_);
    }
    stream_ = nullptr;
    input_position_ = output_position_ = -1;
    set_channel_count(0);
    output_buffers_ = 0;
}

// The audio library's thread quits on any error of the host that it does not
// expect, leaving the stream silent and deaf; the sound server's ALSA plugin
// gives one when the library asks for the delay right after an underrun, which
// a loaded machine brings now and then, or when the server ends the streams.
void qvl_audiomanager::restart_stopped_stream()
{
    // Pa_IsStreamActive gives 1, 0 or a negative error; only 0 means that the stream has ended.
    // During shutdown the callback ends it on purpose, so it stays down.
    if (!stream_ || shutting_down || Pa_IsStreamActive(stream_) != 0)
        return;
    const double reading = clock_ms();
    // The library wants a stream that ended by itself to be stopped before it is started again.
    // The channels stay, with the sound they hold.
    Pa_StopStream(stream_);
    const PaError result = Pa_StartStream(stream_);
    if (result != paNoError) {
        QVL_ERROR(wxString("The audio stream stopped and could not be started again: ") + Pa_GetErrorText(result));
        close_streams();
        return;
    }
    rebase_clock(reading);
}

bool qvl_audiomanager::positions_valid(int output_position, int input_position) const
{
    const int inputs = static_cast<int>(input_devices_.size());
    const bool output_valid = output_position >= 0 && output_position < static_cast<int>(output_devices_.size());
    // For an empty list, -1 is what save_settings stores after an output-only stream and 0 is what
    // open_default_streams computes. With two inputs, only 0 and 1 pass.
    const bool input_valid = inputs == 0 ? input_position == -1 || input_position == 0
                                         : input_position >= 0 && input_position < inputs;
    return output_valid && input_valid;
}

// The positions are valid. Without input devices the stream is output-only.
int qvl_audiomanager::start_stream(const stream_request& request)
{
    const qvl_audiodevice& output = output_devices_[static_cast<size_t>(request.output_position)];
    const PaStreamParameters output_parameters = stream_parameters(output, false, request.latency, false);
    PaStreamParameters input_parameters{};
    const bool duplex = !input_devices_.empty();
    if (duplex) {
        input_parameters = stream_parameters(input_devices_[static_cast<size_t>(request.input_position)], true,
                                             output.info->defaultLowInputLatency, false);
    }
    // One block spans the whole requested latency: 0.1 s at 44100 Hz gives 4410 frames.
    const auto frames_per_buffer = static_cast<unsigned long>(request.latency * request.sample_rate);
    // Channels and buffer count must stand before Pa_StartStream, as the first callback may come
    // before that call returns.
    set_channel_count(output_parameters.channelCount);
    output_buffers_ = output_parameters.channelCount;
    PaError result = Pa_OpenStream(&stream_, duplex ? &input_parameters : nullptr, &output_parameters,
                                   request.sample_rate, frames_per_buffer, paNoFlag,
                                   &qvl_audiomanager::stream_callback, this);
    if (result == paNoError) {
        result = Pa_StartStream(stream_);
        if (result != paNoError)
            Pa_CloseStream(stream_);
    }
    if (result != paNoError) {
        stream_ = nullptr;
        set_channel_count(0);
        output_buffers_ = 0;
        return result;
    }
    output_position_ = request.output_position;
    input_position_ = duplex ? request.input_position : -1;
    running_request_ = request;
    // The library may settle on other values than those requested; emitters must convert to the
    // actual rate.
    const PaStreamInfo* info = Pa_GetStreamInfo(stream_);
    set_stream_values(info->sampleRate, info->outputLatency);
    return paNoError;
}

int qvl_audiomanager::open_default_streams()
{
    const auto position_of = [](const std::vector<qvl_audiodevice>& list, PaDeviceIndex index) {
        // A missing device gives the list's size, for example 3 in a list of three, which
        // positions_valid refuses.
        const auto found = std::find_if(list.begin(), list.end(),
                                        [index](const qvl_audiodevice& device) { return device.index == index; });
        return static_cast<int>(found - list.begin());
    };
    return open_streams(position_of(output_devices_, Pa_GetDefaultOutputDevice()),
                        position_of(input_devices_, Pa_GetDefaultInputDevice()), default_rate, default_latency);
}

void qvl_audiomanager::open_from_settings()
{
    int result = 0;
    {
        qvl_use<qvl_settings> settings;
        result = open_streams(settings->get(qvl_ranges::audio_output_device),
                              settings->get(qvl_ranges::audio_input_device),
                              settings->get(qvl_ranges::audio_sample_rate), settings->get(qvl_ranges::audio_latency));
    }
    // A stored position can lie outside the list when the devices have changed. If the defaults
    // fail too, nothing is written and the stored choice remains for the next attempt.
    if (result != paNoError && open_default_streams() == paNoError)
        save_settings();
}

// Needs an open stream: without one it would write rate and latency 0 and positions -1. The rate
// loses its fraction.
void qvl_audiomanager::save_settings()
{
    qvl_use<qvl_settings> settings;
    settings->set_int(out_path, "samplerate", static_cast<int>(get_sample_rate()));
    settings->set_double(out_path, "latency", get_latency(false));
    settings->set_int(out_path, "device", output_position_);
    settings->set_int(in_path, "device", input_position_);
}

// ---- Time source ----

double qvl_audiomanager::raw_time_ms()
{
    if (stream_)
        return Pa_GetStreamTime(stream_) * 1000;
    return static_cast<double>(stopwatch_.TimeInMicro().GetValue() / 1000);
}

double qvl_audiomanager::clock_ms()
{
    return raw_time_ms() - clock_origin_;
}

// The methods that change the stream use clock_ms instead, because the restart done here itself
// reads and rebases the clock.
double qvl_audiomanager::get_time_ms()
{
    restart_stopped_stream();
    return clock_ms();
}

// After a change of source the clock goes on from the reading taken before
// it, in whole milliseconds, never back.
void qvl_audiomanager::rebase_clock(double reading)
{
    // With a reading of 1234.3 and the new source at 50.5, the origin becomes 50.5 - 1235 =
    // -1184.5 and the clock shows 1235.
    clock_origin_ = raw_time_ms() - std::ceil(reading);
}

// ---- Queries ----

int qvl_audiomanager::get_device_index(bool input) const
{
    return input ? input_position_ : output_position_;
}

int qvl_audiomanager::channel_count()
{
    std::shared_lock<std::shared_mutex> lock(channels_mutex_);
    return static_cast<int>(channels_.size());
}

wxArrayString qvl_audiomanager::list_devices(bool input) const
{
    wxArrayString names;
    if (!stream_)
        return names;
    for (const qvl_audiodevice& device : input ? input_devices_ : output_devices_) {
        const PaHostApiInfo* api = Pa_GetHostApiInfo(device.info->hostApi);
        names.Add(wxString(device.info->name) + "    (" + (api ? api->name : "") + ")");
    }
    return names;
}

const qvl_audiodevice* qvl_audiomanager::device_at(bool input, int position) const
{
    const std::vector<qvl_audiodevice>& list = input ? input_devices_ : output_devices_;
    if (position < 0 || position >= static_cast<int>(list.size()))
        return nullptr;
    return &list[static_cast<size_t>(position)];
}

wxArrayString qvl_audiomanager::list_sample_rates(bool input, int position) const
{
    wxArrayString rates;
    const qvl_audiodevice* device = device_at(input, position);
    if (!stream_ || !device)
        return rates;
    const double latency = input ? device->info->defaultLowInputLatency : device->info->defaultLowOutputLatency;
    const PaStreamParameters parameters = stream_parameters(*device, input, latency, true);
    for (double rate : standard_rates) {
        // One direction is asked about at a time, so a listed rate is no promise that a duplex
        // stream opens with it.
        if (Pa_IsFormatSupported(input ? &parameters : nullptr, input ? nullptr : &parameters, rate) ==
            paFormatIsSupported)
            rates.Add(wxString::Format("%g", rate));
    }
    return rates;
}

double qvl_audiomanager::get_sample_rate() const
{
    const PaStreamInfo* info = stream_ ? Pa_GetStreamInfo(stream_) : nullptr;
    return info ? info->sampleRate : 0;
}

double qvl_audiomanager::get_latency(bool input) const
{
    const PaStreamInfo* info = stream_ ? Pa_GetStreamInfo(stream_) : nullptr;
    if (!info)
        return 0;
    return input ? info->inputLatency : info->outputLatency;
}

// ---- Channels ----

void qvl_audiomanager::set_channel_count(int n)
{
    // Waits for running pushes and for a block being mixed; a callback that comes meanwhile writes
    // silence. The old channels take their queued sound with them.
    std::unique_lock<std::shared_mutex> lock(channels_mutex_);
    channels_.clear();
    for (int i = 0; i < n; ++i)
        channels_.push_back(std::make_unique<qvl_audiochannel>());
}

void qvl_audiomanager::detach_emitter(const qvl_audioemitter* emitter)
{
    std::shared_lock<std::shared_mutex> lock(channels_mutex_);
    for (const auto& channel : channels_)
        channel->mark_removed(emitter);
}

void qvl_audiomanager::push_samples(const qvl_audioemitter* emitter, const int16_t* samples, int64_t count,
                                    int64_t index)
{
    std::shared_lock<std::shared_mutex> lock(channels_mutex_);
    if (index >= 0 && index < static_cast<int64_t>(channels_.size()))
        channels_[static_cast<size_t>(index)]->push(emitter, samples, count);
}

qvl_audiochannel::emitter_info qvl_audiomanager::describe_emitter(int64_t index, const qvl_audioemitter* emitter)
{
    std::shared_lock<std::shared_mutex> lock(channels_mutex_);
    if (index < 0 || index >= static_cast<int64_t>(channels_.size()))
        return {};
    return channels_[static_cast<size_t>(index)]->describe(emitter);
}

// ---- Audio thread ----

int qvl_audiomanager::stream_callback(const void* input, void* output, unsigned long frames,
                                      const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* manager)
{
    // Runs on the library's audio thread. paAbort ends the stream without playing out what is
    // pending.
    if (shutting_down)
        return paAbort;
    static_cast<qvl_audiomanager*>(manager)->audio_callback(static_cast<const int16_t* const*>(input),
                                                            static_cast<int16_t* const*>(output), frames);
    return paContinue;
}

void qvl_audiomanager::audio_callback(const int16_t* const* inputs, int16_t* const* outputs, unsigned long frames)
{
    block_frames_ = frames;
    {
        // Does not wait for a rebuild of the list. When a stereo stream misses the lock, mixed is
        // 0 and buffers 2, so both outputs are filled with zeros; left alone, they would play
        // whatever they held.
        std::shared_lock<std::shared_mutex> lock(channels_mutex_, std::try_to_lock);
        const size_t mixed = lock.owns_lock() ? channels_.size() : 0;
        const size_t buffers = std::max<size_t>(mixed, static_cast<size_t>(output_buffers_.load()));
        for (size_t k = 0; outputs && k < buffers; ++k) {
            if (k < mixed)
                channels_[k]->mix(outputs[k], frames);
            else
                std::fill(outputs[k], outputs[k] + frames, int16_t(0));
        }
    }
    // Null for an output-only stream. The channel list is unlocked by now, so the analysis does
    // not delay a rebuild.
    if (inputs)
        qvl_linksunten::analyze_block(inputs[0], frames);
}
