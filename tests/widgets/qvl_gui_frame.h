#pragma once
// Tests of what widgets show on the canvas: the widget registry's GUI step
// drawn offscreen in the canvas's GUI space, the pixels read back, and mouse
// events passed in as the canvas passes them.
#include "core/qvl_color.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_gui_space.h"

#include <gtest/gtest.h>

#include <memory>

// The colour as the target stores it, each channel rounded to 8 bits.
qvl_rgba rgba(const qvl_color& color);

// Every channel within 2 steps of the expected one.
::testing::AssertionResult near(const qvl_rgba& seen, const qvl_rgba& expected);

class qvl_gui_frame_test : public qvl_gl_test {
protected:
    // A canvas of width by height pixels; the default has 20 pixels per GUI
    // unit.
    explicit qvl_gui_frame_test(int width = 340, int height = 240);

    // A fresh widget registry and the canvas size; the test's widgets come after.
    void SetUp() override;
    // The test's widgets must be gone before this runs.
    void TearDown() override;

    // One GUI step on a black canvas, the hit list recorded anew.
    void draw_frame();
    // Pixel (x, y) of the last frame, y counted from the bottom.
    qvl_rgba pixel(int x, int y);
    // A mouse event of the canvas at a pixel counted from the bottom (the
    // canvas itself passes y counted from the top).
    void mouse(int button, int state, int x, int y);
    // A press and release of the left button at a pixel counted from the
    // bottom.
    void click(int x, int y);

    const int width;
    const int height;

private:
    std::unique_ptr<qvl_gui_space> space_;
};
