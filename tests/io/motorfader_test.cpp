// The sliders of a layer reach the motor faders of the MIDI device.
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "tests/io/qvl_io_test.h"
#include "tests/mixer/qvl_mixer_test.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace {

// Checks that a layer passes its opacity to the global MIDI device only once send_to_motorfader is
// set, using a recording device whose mapping ties key pair 0/7 to the active layer's opacity
// address.
class motorfader_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        build_mixer();
    }
    void TearDown() override
    {
        // The test's device is a local that is gone by now, so the global pointer is cleared
        // before the mixer is torn down.
        the_midi_device = nullptr;
        qvl_mixer_test::TearDown();
    }
};

} // namespace

TEST_F(motorfader_test, a_layer_sends_its_sliders_on_their_active_addresses_while_the_settings_ask)
{
    qvl_use<qvl_addressresolver> resolver;
    qvl_use<qvl_settings> settings;
    qvl_recording_midi midi;
    midi.replace_mapping(qvl_lines({qvl_line(0, 7, "/qvl/track/active/layer/active/Opacity")}));
    the_midi_device = &midi;
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip({1, 0, 0, 1}), 0);
    layer->set_effective(qvl_layer::row_opacity, 0.5f);

    // Forgets whatever the setup sent, so that the check sees the feedback call alone.
    midi.sent.clear();
    layer->send_motorfader_feedback();
    EXPECT_TRUE(midi.sent.empty()) << "the settings do not ask for it";

    settings->set_bool("/io/midi/", "send_to_motorfader", true);
    layer->send_motorfader_feedback();
    EXPECT_EQ(midi.sent, (std::vector<std::tuple<int, int, float>>{{0, 7, 0.5f}}));
}
