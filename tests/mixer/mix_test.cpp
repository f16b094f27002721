/*
 * Mixes solid-colour layers on the first track and compares pixels of its output texture with
 * expected colours. layer_on fills a slot and sets its blend mode and opacity; mixed then updates
 * the clips, runs the mix and reads the texture back, so a later change to a layer needs another
 * call. Positions are pixels of the 320 x 240 render, which covers only part of the texture.
 */
#include "tests/mixer/qvl_mixer_test.h"

#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_recorded_log.h"

#include <algorithm>
#include <cmath>

using namespace qvl_test_colours;

namespace {

constexpr qvl_rgba sky{60, 120, 200, 255};

// Passed to select_blend_mode as plain numbers, so the values must match its modes.
enum blend { normal = 0, add = 1 };

struct point {
    int x;
    int y;
};

// The centre and the pixels 2 px inside each corner of the 320 x 240 render.
constexpr point probes[] = {{160, 120}, {2, 2}, {317, 2}, {2, 237}, {317, 237}};

class mix_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        build_mixer();
    }

    qvl_ptr<qvl_layer> layer_on(int slot, qvl_rgba colour, int mode, float opacity)
    {
        qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(colour), slot);
        layer->select_blend_mode(mode);
        layer->set_effective(qvl_layer::row_opacity, opacity);
        return layer;
    }

    // Mixes track 1; its output texture's pixels.
    std::vector<qvl_rgba> mixed(int& width, int& height)
    {
        update_clips();
        track(0).mix();
        return texture_pixels(track(0).output_texture(), width, height);
    }

    qvl_rgba at(const std::vector<qvl_rgba>& pixels, int width, point p) const
    {
        // Needs the texture's width, not the render's: with 512, {2, 237} is entry 237 * 512 + 2 =
        // 121346.
        return pixels[static_cast<size_t>(p.y) * width + p.x];
    }
};

uint8_t channel(double value)
{
    // Clamping first keeps a sum above 1 at 255 instead of wrapping; 0.5 gives 127.5, rounded to
    // 128.
    return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

} // namespace

TEST_F(mix_test, normal_and_add_layers_mix_to_the_computed_colour)
{
    layer_on(0, orange, normal, 0.5f);
    layer_on(3, sky, add, 0.5f);
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = mixed(width, height);
    // 320 x 240, each side rounded up to a power of two.
    EXPECT_EQ(width, 512);
    EXPECT_EQ(height, 256);
    // c starts opaque black; Normal mixes towards its colour by the opacity,
    // Add adds its colour times the opacity.
    qvl_rgba expected{};
    for (size_t i = 0; i < 3; ++i) {
        const double bottom = 0.5 * orange[i] / 255.0;
        // At half opacity sky adds 30, 60 and 100 to the halved orange.
        expected[i] = channel(bottom + 0.5 * sky[i] / 255.0);
    }
    expected[3] = 255;
    for (const point& p : probes)
        EXPECT_TRUE(colours_near(expected, at(pixels, width, p))) << p.x << ", " << p.y;
}

TEST_F(mix_test, a_track_without_layers_mixes_to_opaque_black)
{
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = mixed(width, height);
    for (const point& p : probes)
        EXPECT_EQ(at(pixels, width, p), black) << p.x << ", " << p.y;
}

TEST_F(mix_test, a_scaled_layer_covers_the_centre_and_repeats_along_x_only)
{
    const qvl_ptr<qvl_layer> layer = layer_on(0, orange, normal, 1.0f);
    // The layer then spans x 80 to 240 and y 60 to 180, so {82, 62} is just inside its corner and
    // {40, 30} outside.
    layer->set_effective(qvl_layer::row_scale, 0.1f); // s = 0.5: the centre 160 x 120
    int width = 0;
    int height = 0;
    std::vector<qvl_rgba> pixels = mixed(width, height);
    EXPECT_TRUE(colours_near(orange, at(pixels, width, {160, 120})));
    EXPECT_TRUE(colours_near(orange, at(pixels, width, {82, 62})));
    EXPECT_EQ(at(pixels, width, {40, 30}), black);
    EXPECT_EQ(at(pixels, width, {40, 120}), black);
    EXPECT_EQ(at(pixels, width, {160, 30}), black);

    // Copies now fill the band from y 60 to 180 on both sides, while y 30 stays black.
    layer->select_repeat_mode(qvl_layer::repeat_x);
    pixels = mixed(width, height);
    EXPECT_TRUE(colours_near(orange, at(pixels, width, {40, 120})));
    EXPECT_TRUE(colours_near(orange, at(pixels, width, {280, 120})));
    EXPECT_EQ(at(pixels, width, {160, 30}), black);
    EXPECT_EQ(at(pixels, width, {40, 30}), black);
}
