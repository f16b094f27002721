#pragma once
// Tests of the audio engine without an open stream: a temporary resources
// folder whose settings keep the audio library closed, and one use of the
// audio manager, whose channels and stream values the test sets.
#include "core/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"
#include "video/qvl_audiomanager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

class qvl_audio_test : public ::testing::Test {
protected:
    qvl_audio_test();
    ~qvl_audio_test() override;

    // One block of every channel, mixed as the audio callback does; the
    // output of each channel by index.
    std::vector<std::vector<int16_t>> mix_block(unsigned long frames);

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvl_audiomanager* audio = nullptr;
};
