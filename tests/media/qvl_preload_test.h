#pragma once
// Tests of preload clips, places and the bank: the clip test's context,
// resources, media manager and pictures, with the render size 320 x 240, a
// track manager of two tracks and the editor with its preload bank, all
// top-level widgets. Time runs on the fixed frame clock (25 frames a
// second).
#include "tests/media/qvl_clip_test.h"

#include "core/qvl_fixed_frame_clock.h"

#include <array>
#include <memory>
#include <string>

class qvl_editor;
class qvl_gui_space;
class qvl_layer;
class qvl_preloadbank;
class qvl_preloadclip;
class qvl_track;
class qvl_trackmanager;
class qvl_widget;

class qvl_preload_test : public qvl_clip_test {
protected:
    qvl_preload_test();
    ~qvl_preload_test() override;

    // The editor with a bank of rows x columns places (its settings).
    void build_editor(int rows = 5, int columns = 3);
    qvl_preloadbank& bank() const;
    // The preload clip of place index (from 0).
    qvl_preloadclip& preload(int index) const;
    qvl_track& track(int index) const;
    // The layers of a track by slot; empty for a free slot.
    std::vector<bool> occupied_slots(int track_index) const;
    // Frames on the fixed frame clock until the clock has advanced by ms:
    // each runs the widgets' frame pass and renders the clips on layers.
    void run_frames(int64_t ms);
    // The editor fills a canvas of that size (17 units wide) on the preload
    // tab; one frame is drawn.
    void show_bank(int width, int height);
    void draw_frame();
    // The centre pixel of a widget's screen rectangle, y counted from the top
    // of the canvas.
    static std::array<int, 2> centre(const qvl_widget& widget);
    // Press at one point, drag through the middle to the other, a frame,
    // release there, a frame.
    void drag(std::array<int, 2> from, std::array<int, 2> to);
    // Whether a drawn pixel has the B, G, R, A colour within the tolerance.
    static ::testing::AssertionResult shows_colour(const qvl_bgra& expected, const qvl_rgba& pixel, int tolerance);

    qvl_trackmanager* tracks = nullptr;
    qvl_editor* editor = nullptr;
    std::unique_ptr<qvl_gui_space> space;
    qvl_fixed_frame_clock frame_clock;
};
