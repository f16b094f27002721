/*
 * Runs the widget registry and the GUI space around each test and turns pixels and mouse positions
 * into the forms the tests compare. SetUp makes the registry before the space, and TearDown
 * removes them in the opposite order. Tests count y from the bottom for pixels and mouse alike.
 */
#include "tests/widgets/qvl_gui_frame.h"

#include "core/qvl_globals.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widgetframe.h"
#include "widgets/qvl_widgetregistry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const int pixel_tolerance = 2;

} // namespace

qvl_rgba rgba(const qvl_color& color)
{
    // Clamping first keeps the cast in range: 1.5 becomes 255 and not a wrapped byte, and 0.5
    // becomes 128.
    const auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    return {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
}

::testing::AssertionResult near(const qvl_rgba& seen, const qvl_rgba& expected)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(seen[i] - expected[i]) > pixel_tolerance)
            return ::testing::AssertionFailure()
                   << "seen (" << int(seen[0]) << ", " << int(seen[1]) << ", " << int(seen[2]) << ", "
                   << int(seen[3]) << "), expected (" << int(expected[0]) << ", " << int(expected[1]) << ", "
                   << int(expected[2]) << ", " << int(expected[3]) << ")";
    }
    return ::testing::AssertionSuccess();
}

qvl_gui_frame_test::qvl_gui_frame_test(int width, int height) : width(width), height(height)
{
}

void qvl_gui_frame_test::SetUp()
{
    qvl_gl_test::SetUp();
    qvl_widgetregistry::create();
    space_ = std::make_unique<qvl_gui_space>(width, height);
}

void qvl_gui_frame_test::TearDown()
{
    space_.reset();
    qvl_widgetregistry::destroy();
    // The hit list and the clock are global and would carry over into the next test.
    clear_hit_list();
    global_clock = 0;
}

void qvl_gui_frame_test::draw_frame()
{
    space_->draw_frame();
}

qvl_rgba qvl_gui_frame_test::pixel(int x, int y)
{
    return space_->pixel(x, y);
}

void qvl_gui_frame_test::mouse(int button, int state, int x, int y)
{
    // With a height of 240, y 180 from the bottom becomes 60 from the top.
    dispatch_mouse_event(button, state, x, height - y);
}

void qvl_gui_frame_test::click(int x, int y)
{
    mouse(0, 0, x, y);
    mouse(0, 1, x, y);
}
