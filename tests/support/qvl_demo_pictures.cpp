/*
 * Names the picture in the output window by sampling its pixels on a coarse grid and testing the
 * colours found, the first matching rule deciding.
 */
#include "tests/support/qvl_demo_pictures.h"

#include "app/qvlApp.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <algorithm>
#include <array>

std::string qvl_demo_picture_shown()
{
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    // Refresh only asks for a repaint; the event loop must run before the pixels are read, or they
    // may be stale.
    output->Refresh();
    qvl_run_events(100);
    const qvl_window_image image(output);
    const int step = 3;
    int samples = 0;
    int blue_ground = 0;
    int white = 0;
    bool red = false;
    bool green = false;
    bool blue = false;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            const std::array<uint8_t, 3> p = image.at(x, y);
            const int r = p[0];
            const int g = p[1];
            const int b = p[2];
            ++samples;
            blue_ground += b > r + 40 && b > g + 30 && r < 60 && g < 70 ? 1 : 0;
            white += std::min({r, g, b}) > 235 ? 1 : 0;
            red = red || (r > 200 && g < 100 && b < 150);
            green = green || (g > 200 && r < 100);
            blue = blue || (b > 200 && r < 100 && g < 150);
        }
    }
    // An empty image has no centre or corner pixel to read below.
    if (samples == 0)
        return "other";
    // More than half must be ground: of 900 samples, 451 suffice and 450 do not.
    if (blue_ground * 2 > samples)
        return "grid";
    const std::array<uint8_t, 3> centre = image.at(image.width() / 2, image.height() / 2);
    const std::array<uint8_t, 3> corner = image.at(step, step);
    if (centre[0] > 200 && centre[1] > 120 && centre[2] < 90 && corner[0] < 90 && corner[1] < 60)
        return "sun";
    // The three colours may come from different samples; one near-white sample is enough for the
    // title.
    if (red && green && blue)
        return white > 0 ? "waves and title" : "waves";
    return "other";
}
