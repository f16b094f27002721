// The colour matrix of a DMX grabber: curves shape the colours, and every
// value follows its target no faster than the damping allows, on the
// global clock in frames of 40 ms.
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_globals.h"
#include "keystone/qvl_colormatrix_control.h"

#include <tinyxml.h>

#include <array>
#include <memory>

namespace {

const int64_t colour_frame_ms = 40;

// The control keeps its state between calls, so successive runs within one test continue from the
// values the last one reached.
class colormatrix_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        // The clock is global to the program, so its value is kept here and put back in TearDown.
        // Starting from 100000 leaves room for the two steps of -10000 without the clock turning
        // negative.
        clock_before = global_clock;
        global_clock = 100000;
        control = std::make_unique<qvl_colormatrix_control>();
        // One pixel of four bytes, the size of the arrays that run() passes in and out. A test
        // with a larger picture must set its size first.
        control->set_size(1, 1);
    }
    void TearDown() override
    {
        control.reset();
        global_clock = clock_before;
        qvl_mixer_test::TearDown();
    }

    // Frames of the pixel; the bytes after the last.
    std::array<uint8_t, 4> run(const std::array<uint8_t, 4>& pixel, int frames, int64_t step = colour_frame_ms)
    {
        std::array<uint8_t, 4> out{};
        for (int i = 0; i < frames; ++i) {
            // The clock moves before the pixel is applied, so the first frame already has its 40
            // ms to move in.
            global_clock += step;
            control->apply(pixel.data());
            control->write_back(out.data());
        }
        return out;
    }

    std::unique_ptr<qvl_colormatrix_control> control;
    int64_t clock_before = 0;
};

} // namespace

TEST_F(colormatrix_test, neutral_curves_pass_every_byte_on)
{
    control->set_size(16, 16);
    // A damping of 10 ms is shorter than the 40 ms frame, so one frame is enough to reach any
    // target.
    control->damp_up().set_value(10);
    control->damp_down().set_value(10);
    std::array<uint8_t, 1024> in{};
    // Four equal bytes a pixel: pixel 0 holds 0, pixel 255 holds 255, so each channel meets all
    // 256 values.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<uint8_t>(i / 4);
    std::array<uint8_t, 1024> out{};
    global_clock += colour_frame_ms;
    control->apply(in.data());
    control->write_back(out.data());
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[i], in[i], 1) << "byte " << i;
}

TEST_F(colormatrix_test, values_rise_and_fall_no_faster_than_the_damping)
{
    const std::array<uint8_t, 4> white{255, 255, 255, 255};
    const std::array<uint8_t, 4> off{0, 0, 0, 0};
    control->damp_up().set_value(1000);
    control->damp_down().set_value(500);
    // 40 ms of 1000 ms is 4 % of the range, so ten frames give 0.4 * 255 = 102.
    EXPECT_EQ(run(white, 10)[0], 102) << "4 % of the range a frame";
    const std::array<uint8_t, 4> risen = run(white, 15);
    for (uint8_t byte : risen)
        EXPECT_NEAR(byte, 255, 1) << "after 25 frames";
    // 40 ms of 500 ms is 8 %. Twelve frames take away 96 % and leave about 10 of 255; the
    // thirteenth would pass zero and has to stop there.
    EXPECT_GT(run(off, 12)[0], 0) << "8 % a frame down";
    EXPECT_EQ(run(off, 1), off) << "after 13 frames";
}

TEST_F(colormatrix_test, a_clock_set_back_moves_nothing)
{
    control->damp_up().set_value(1000);
    control->damp_down().set_value(1000);
    const std::array<uint8_t, 4> grey{128, 128, 128, 128};
    // Ten frames of 4 % reach 102, still short of 128, so the last check, with no time elapsed,
    // also has a target left to move towards.
    const std::array<uint8_t, 4> half = run(grey, 10);
    EXPECT_EQ(run({255, 255, 255, 255}, 1, -10000), half) << "rising";
    EXPECT_EQ(run({0, 0, 0, 0}, 1, -10000), half) << "falling";
    EXPECT_EQ(run(grey, 1, 0), half) << "the same millisecond";
}

TEST_F(colormatrix_test, a_raised_curve_saturates_the_colours_but_not_alpha)
{
    control->damp_up().set_value(10);
    control->damp_down().set_value(10);
    const std::array<uint8_t, 4> pixel{200, 200, 200, 200};
    const std::array<uint8_t, 4> neutral = run(pixel, 1);
    for (uint8_t byte : neutral)
        EXPECT_NEAR(byte, 200, 1);
    // The operator drags every point of the brightness curve to the top.
    qvl_splinecontrol& brightness = control->curve_control(qvl_colormatrix_control::curve_rgb);
    for (size_t i = 0; i < brightness.point_count(); ++i)
        brightness.point(i).trans_y = 1;
    // The points were written directly, so the release that ends a drag with the mouse is sent by
    // hand.
    brightness.on_linked_value({0, 0, static_cast<float>(qvl_mouse::release)});
    const std::array<uint8_t, 4> raised = run(pixel, 1);
    EXPECT_EQ(raised[0], 255);
    EXPECT_EQ(raised[1], 255);
    EXPECT_EQ(raised[2], 255);
    EXPECT_NEAR(raised[3], 200, 1);
}

TEST_F(colormatrix_test, the_element_keeps_damping_and_curves_and_limits_the_damping)
{
    // Two different dampings, so that mixing up the two attributes would show.
    control->damp_up().set_value(300);
    control->damp_down().set_value(4000);
    qvl_splinecontrol& red = control->curve_control(qvl_colormatrix_control::curve_red);
    red.point(1).trans_y = 0.8f;
    TiXmlElement parent("parent");
    control->save_xml(parent);
    TiXmlElement* saved = parent.FirstChildElement("ColorMatrixControl");
    ASSERT_NE(saved, nullptr);
    for (const char* child : {"rgb_spline", "r_spline", "g_spline", "b_spline"})
        EXPECT_NE(saved->FirstChildElement(child), nullptr) << child;

    qvl_colormatrix_control read;
    read.load_xml(saved, 0);
    EXPECT_EQ(read.damp_up().get_int_value(), 300);
    EXPECT_EQ(read.damp_down().get_int_value(), 4000);
    EXPECT_FLOAT_EQ(read.curve_control(qvl_colormatrix_control::curve_red).point(1).trans_y, 0.8f);

    // One value above the range and one below it: 60000 is read as 50000 and 1 as 10. Reading into
    // the same control shows that the 300 and 4000 from before are replaced.
    saved->SetAttribute("damp_up", 60000);
    saved->SetAttribute("damp_down", 1);
    read.load_xml(saved, 0);
    EXPECT_EQ(read.damp_up().get_int_value(), 50000);
    EXPECT_EQ(read.damp_down().get_int_value(), 10);
}
