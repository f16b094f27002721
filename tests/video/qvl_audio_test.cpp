/*
 * Keeps one use of the audio manager for the lifetime of a test and calls its mixing callback
 * directly, as no stream is open to do so.
 */
#include "tests/video/qvl_audio_test.h"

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
    // The buffers start at 1, not 0, so samples the callback left untouched can be told from
    // silence.
    std::vector<std::vector<int16_t>> outputs(static_cast<size_t>(audio->channel_count()),
                                              std::vector<int16_t>(frames, 1));
    std::vector<int16_t*> buffers;
    for (std::vector<int16_t>& output : outputs)
        buffers.push_back(output.data());
    audio->audio_callback(nullptr, buffers.data(), frames);
    return outputs;
}
