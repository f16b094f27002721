#pragma once
// Tests of what the playlist tab shows: the playlist fixture's editor fills
// a canvas of 1200 x 1000 pixels on its playlist tab, drawn offscreen by the
// widgets' frame pass; pixels and rectangles are read from the last frame.
#include "tests/playlist/qvl_playlist_test.h"

#include <memory>

class qvl_gui_space;
class qvl_widget;

class qvl_playlist_view_test : public qvl_playlist_test {
protected:
    static constexpr int canvas_w = 1200;
    static constexpr int canvas_h = 1000;

    void SetUp() override;
    void TearDown() override;

    // One frame of the widgets at the current global clock.
    void draw_frame();
    // The pixel at the fractions (0..1 from the left, 0..1 from the bottom)
    // of the widget's rectangle as the last frame drew it.
    qvl_rgba pixel_in(const qvl_widget& widget, float fx, float fy);
    // Whether the last frame drew the widget (it recorded a hit rectangle).
    static bool drawn(const qvl_widget& widget);
    // Pixels of canvas units: how many a unit of the playlist spans across
    // and up, measured on the first page's rectangle.
    float pixels_per_unit_x() const;
    float pixels_per_unit_y() const;

    std::unique_ptr<qvl_gui_space> space;
};

// Each of the three colour channels within the tolerance of the wanted
// level (0..1 of 255).
::testing::AssertionResult shows_rgb(const qvl_rgba& pixel, float r, float g, float b, int tolerance = 2);
