#include "tests/video/qvl_audio_test.h"

#include <cmath>

qvl_audio_test::qvl_audio_test()
{
    settings->set_bool("/audiomanager/out/", "open_audio", false);
    audio = qvl_audiomanager::acquire();
}

qvl_audio_test::~qvl_audio_test()
{
    qvl_audiomanager::release(audio);
    qvl_audiomanager::set_stream_values(0, 0);
}

std::vector<std::vector<int16_t>> qvl_audio_test::mix_block(unsigned long frames)
{
    std::vector<std::vector<int16_t>> outputs(static_cast<size_t>(audio->channel_count()),
                                              std::vector<int16_t>(frames, 1));
    std::vector<int16_t*> buffers;
    for (std::vector<int16_t>& output : outputs)
        buffers.push_back(output.data());
    audio->audio_callback(nullptr, buffers.data(), frames);
    return outputs;
}

std::vector<int16_t> qvl_sine(double frequency, int rate, int64_t frames, double amplitude, int channels)
{
    std::vector<int16_t> samples;
    for (int64_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(std::lround(value)));
    }
    return samples;
}

double qvl_component_power(const std::vector<int16_t>& samples, int rate, double frequency)
{
    double re = 0;
    double im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * M_PI * frequency * static_cast<double>(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return re * re + im * im;
}

double qvl_peak_frequency(const std::vector<int16_t>& samples, int rate, double low, double high)
{
    double best = low;
    double best_power = -1;
    for (double frequency = low; frequency <= high; frequency += 1) {
        const double power = qvl_component_power(samples, rate, frequency);
        if (power > best_power) {
            best_power = power;
            best = frequency;
        }
    }
    return best;
}
