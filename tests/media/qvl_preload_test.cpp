/*
 * Puts track manager, editor and preload bank on top of the clip test and drives them with
 * simulated time and mouse events. The constructor makes the tracks; build_editor must run before
 * bank, preload or show_bank, which go through the editor pointer, and show_bank before draw_frame
 * or drag, which need its canvas. run_frames moves the global clock on, while draw_frame draws one
 * frame with the clock standing still.
 */
#include "tests/media/qvl_preload_test.h"

#include "core/qvl_globals.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_test_files.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstdlib>

namespace {

const int preload_frame_rate = 25;
const int preload_render_width = 320;
const int preload_render_height = 240;

} // namespace

qvl_preload_test::qvl_preload_test()
{
    settings->set_int("/windows/out/", "use_different_rendersize", 1);
    settings->set_int("/windows/out/", "rendersizeX", preload_render_width);
    settings->set_int("/windows/out/", "rendersizeY", preload_render_height);
    // No load progress window shows itself during a test.
    settings->set_int("/performance/", "millis_before_progress_dialog_showing_up", 1 << 30);
    // The resources folder is a temporary one, so the shipped mode lists are copied into it before
    // the track manager is made.
    resources.write("layer-wipe-track/layermodes.txt", shipped_resource("layer-wipe-track/layermodes.txt"));
    resources.write("layer-wipe-track/wipemodes.txt", shipped_resource("layer-wipe-track/wipemodes.txt"));
    tracks = new qvl_trackmanager;
    bring_to_front(tracks);
    // These are globals that outlive a test, so each test starts them again from zero.
    global_clock = 0;
    frame_counter = 0;
}

qvl_preload_test::~qvl_preload_test()
{
    space.reset();
    // The editor and the tracks go while their media still exist.
    qvl_widgetregistry::instance()->clear();
}

void qvl_preload_test::build_editor(int rows, int columns)
{
    // The settings are written before the editor is constructed, so that its bank gets this size.
    settings->set_int("/windows/misc/preload", "rows", rows);
    settings->set_int("/windows/misc/preload", "cols", columns);
    editor = new qvl_editor;
    bring_to_front(editor);
}

qvl_preloadbank& qvl_preload_test::bank() const
{
    return editor->preload_bank();
}

qvl_preloadclip& qvl_preload_test::preload(int index) const
{
    return *bank().preload_clip(index);
}

qvl_track& qvl_preload_test::track(int index) const
{
    // at() throws for an index without a track; a negative index turns into a huge one and throws
    // too.
    return *tracks->tracks().at(static_cast<size_t>(index));
}

std::vector<bool> qvl_preload_test::occupied_slots(int track_index) const
{
    std::vector<bool> slots;
    for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
        slots.push_back(bool(track(track_index).layer_at(slot)));
    return slots;
}

void qvl_preload_test::run_frames(int64_t ms)
{
    // The loop stops at the first frame at or past the end, so the clock may overshoot: with
    // frames of 40 ms, 100 ms take three frames and end at 120. With ms at 0 no frame runs.
    const int64_t end = global_clock + ms;
    while (global_clock < end) {
        global_clock = frame_clock.advance(global_clock, preload_frame_rate);
        global_clock_real = static_cast<double>(global_clock);
        ++frame_counter;
        qvl_widgetregistry::instance()->update_and_draw();
        for (const qvl_ptr<qvl_track>& t : tracks->tracks())
            for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
                if (const qvl_ptr<qvl_layer> layer = t->layer_at(slot))
                    layer->update_clip();
    }
}

void qvl_preload_test::show_bank(int width, int height)
{
    // The old canvas goes first; the assignment alone would build the new one while the old still
    // existed.
    space.reset();
    space = std::make_unique<qvl_gui_space>(width, height);
    // The height in units keeps the canvas's proportions: 1700 x 1000 pixels at 17 units wide give
    // 10 units.
    editor->set_bbox(0, 0, qvl_gui_space::units_wide, qvl_gui_space::units_wide * height / width);
    editor->show_tab(0);
    draw_frame();
}

void qvl_preload_test::draw_frame()
{
    ++frame_counter;
    space->draw_frame();
}

std::array<int, 2> qvl_preload_test::centre(const qvl_widget& widget)
{
    const qvl_floatrect r = widget.get_screen_rect();
    // The screen rectangle counts y from the bottom, mouse events from the top: on a canvas 480
    // high, y from 100 to 120 has its centre at 110 and gives 370.
    return {static_cast<int>((r.x1 + r.x2) / 2), static_cast<int>(canvas_height) - static_cast<int>((r.y1 + r.y2) / 2)};
}

void qvl_preload_test::drag(std::array<int, 2> from, std::array<int, 2> to)
{
    qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
    registry.dispatch_mouse(0, qvl_mouse::press, from[0], from[1]);
    registry.dispatch_mouse(-1, qvl_mouse::drag, (from[0] + to[0]) / 2, (from[1] + to[1]) / 2);
    registry.dispatch_mouse(-1, qvl_mouse::drag, to[0], to[1]);
    // This frame is drawn with the button still down, so the widgets' drawing meets the drag
    // before the release ends it.
    draw_frame();
    registry.dispatch_mouse(0, qvl_mouse::release, to[0], to[1]);
    draw_frame();
}

::testing::AssertionResult qvl_preload_test::shows_colour(const qvl_bgra& expected, const qvl_rgba& pixel,
                                                          int tolerance)
{
    // The expected colour is in B, G, R order and the pixel in R, G, B, so channel 0 in a failure
    // message is red. Alpha is not compared, and a difference equal to the tolerance still passes.
    const int wanted[3] = {expected[2], expected[1], expected[0]};
    for (int c = 0; c < 3; ++c) {
        if (std::abs(wanted[c] - pixel[static_cast<size_t>(c)]) > tolerance)
            return ::testing::AssertionFailure() << "channel " << c << " is " << int(pixel[static_cast<size_t>(c)])
                                                 << ", not " << wanted[c];
    }
    return ::testing::AssertionSuccess();
}
