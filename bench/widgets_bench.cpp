// The widget registry with 5000 registered widgets, as the editor holds them:
// 50 top-level panels that draw 99 children each. Every widget runs an
// animation, so all of them are in the update set (more than a show ever
// puts there).
//
// CPU only: one frame's update pass, and one mouse event of the main canvas
// (hit test against the 5000 rectangles and notification of every widget):
// a move, after which every other widget has heard its leave, and a press,
// which every widget hears. With drawing (under X, into an offscreen target
// of the canvas size): the whole GUI step of a frame, finished on the GPU;
// and a frame of the compression list while a worker thread reports into it.
#include "core/qvl_animvalue.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "media/qvl_compressionprogress.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/widgets/qvl_test_medium.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetframe.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

const int panels = 50;
const int children_per_panel = 99;
const int width = 1360; // 80 pixels per GUI unit
const int height = 800;

class bench_widget : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_button; }
    void draw() override
    {
        gl_set_color({0.35f, 0.35f, 0.35f, 1});
        qvl_widget::draw();
    }
};

class bench_panel : public bench_widget {
public:
    int get_type() const override { return qvl_kind_panel; }
    void draw() override
    {
        bench_widget::draw();
        glPushMatrix();
        glTranslatef(0, 0, 0.01f);
        for (const auto& child : children)
            child->draw();
        glPopMatrix();
    }

    std::vector<std::unique_ptr<bench_widget>> children;
};

// Panels on a 10 x 5 grid of the 17 x 10 GUI space, children on an 11 x 9
// grid inside each panel.
class widget_scene {
public:
    widget_scene()
    {
        canvas_width = width;
        canvas_height = height;
        qvl_widgetregistry::create();
        for (int p = 0; p < panels; ++p) {
            auto* panel = new bench_panel;
            const float x = 0.2f + 1.7f * static_cast<float>(p % 10);
            const float y = 0.2f + 2.0f * static_cast<float>(p / 10);
            panel->set_bbox(x, y, x + 1.6f, y + 1.9f);
            animate(*panel);
            for (int c = 0; c < children_per_panel; ++c) {
                auto child = std::make_unique<bench_widget>();
                const float cx = x + 0.02f + 0.14f * static_cast<float>(c % 11);
                const float cy = y + 0.02f + 0.2f * static_cast<float>(c / 11);
                child->set_bbox(cx, cy, cx + 0.12f, cy + 0.18f);
                animate(*child);
                panel->children.push_back(std::move(child));
            }
            bring_to_front(panel);
        }
    }
    ~widget_scene() { qvl_widgetregistry::destroy(); }
    widget_scene(const widget_scene&) = delete;
    widget_scene& operator=(const widget_scene&) = delete;

    // Hit rectangles as the drawing records them: every widget's box in pixels.
    void record_boxes_by_hand() const
    {
        clear_hit_list();
        qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
        const float pixels_per_unit = static_cast<float>(width) / qvl_gui_space::units_wide;
        for (uint32_t id = 0; id < registry.widget_count(); ++id) {
            const qvl_floatrect& box = registry.find_widget(id)->get_box();
            hit_list().add({{box.x1 * pixels_per_unit, box.y1 * pixels_per_unit, box.x2 * pixels_per_unit,
                             box.y2 * pixels_per_unit},
                            0.5,
                            static_cast<int32_t>(id)});
        }
    }

private:
    // A glide over a minute, so that it runs through every measured frame.
    static void animate(qvl_widget& widget)
    {
        widget.get_animation().start(3, 0, 0, 0, 60000, 1);
    }
};

void advance_clock()
{
    global_clock = (global_clock + 40) % 50000;
    global_clock_real = static_cast<double>(global_clock);
}

void frame_update_pass(benchmark::State& state)
{
    widget_scene scene;
    qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
    qvl_bench_rounds(state, [&registry] {
        advance_clock();
        registry.run_idle_timers();
        registry.delete_queued();
        registry.update_widgets();
    });
    state.counters["widgets"] = static_cast<double>(registry.widget_count());
}

// The pointer in canvas pixels from the top left, over the first child of
// the first panel.
void mouse_event(benchmark::State& state, int event_state)
{
    widget_scene scene;
    scene.record_boxes_by_hand();
    const int x = 20;
    const int y = height - 20;
    dispatch_mouse_event(-1, -2, x, y);
    const auto event = [event_state, x, y] { dispatch_mouse_event(event_state == 0 ? 0 : -1, event_state, x, y); };
    // A press follows the release of the one before.
    if (event_state == 0)
        qvl_bench_rounds(state, [x, y] { dispatch_mouse_event(0, 1, x, y); }, event);
    else
        qvl_bench_rounds(state, event);
}

void mouse_move(benchmark::State& state)
{
    mouse_event(state, -2);
}

void mouse_press(benchmark::State& state)
{
    mouse_event(state, 0);
}

void frame_with_drawing(benchmark::State& state)
{
    qvl_make_gl_current();
    widget_scene scene;
    qvl_gui_space space(width, height);
    qvl_bench_rounds(state, [&space] {
        advance_clock();
        space.draw_frame();
    });
    state.counters["hit_rects"] = static_cast<double>(hit_list().size());
}

// The compression list with 30 rows drawn as one frame of the GUI step,
// while a worker reports a finished frame every half millisecond (2000 a
// second) or while nobody reports.
void compression_list_frame(benchmark::State& state, bool reporting)
{
    qvl_make_gl_current();
    canvas_width = width;
    canvas_height = height;
    qvl_widgetregistry::create();
    {
        std::vector<std::unique_ptr<qvl_test_medium>> media;
        qvl_compressjobs jobs;
        for (int i = 0; i < 30; ++i) {
            media.push_back(std::make_unique<qvl_test_medium>(wxString::Format("/shows/clip%02d.avi", i)));
            jobs[media.back().get()];
        }
        qvl_compressionprogress list;
        list.set_media(jobs);
        bring_to_front(&list);
        qvl_gui_space space(width, height);
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            for (int64_t done = 0; reporting && !stop; ++done) {
                list.set_progress(media[static_cast<size_t>(done % 30)].get(), 1000000, done);
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        });
        qvl_bench_rounds(state, [&space] {
            advance_clock();
            space.draw_frame();
        });
        stop = true;
        worker.join();
    }
    qvl_widgetregistry::destroy();
}

void compression_list_quiet(benchmark::State& state)
{
    compression_list_frame(state, false);
}

void compression_list_reporting(benchmark::State& state)
{
    compression_list_frame(state, true);
}

} // namespace

BENCHMARK(frame_update_pass)->Unit(benchmark::kMicrosecond);
BENCHMARK(mouse_move)->Unit(benchmark::kMicrosecond);
BENCHMARK(mouse_press)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_with_drawing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(compression_list_quiet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(compression_list_reporting)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
