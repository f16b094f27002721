// One frame of 200 extended sliders (caption, bar and spin control) drawn
// under X into an offscreen target of the canvas size, against 200 plain
// sliders in the same places.
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_gui_space.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

const int slider_count = 200;
const int width = 1360;
const int height = 800;

// Draws its sliders in one column, each 10 units wide (the least an
// extended slider takes) and 0.05 high (4 pixels), filling the canvas.
template <class T>
class slider_sheet : public qvl_widget {
public:
    slider_sheet()
    {
        set_bbox(0, 0, 0, 0);
        for (int i = 0; i < slider_count; ++i) {
            auto slider = std::make_unique<T>();
            slider->set_x2(10);
            slider->set_y2(0.05f);
            slider->horizontal = true;
            slider->set_value(static_cast<float>(i) / slider_count);
            sliders.push_back(std::move(slider));
        }
    }
    int get_type() const override { return qvl_kind_panel; }
    void draw() override
    {
        for (int i = 0; i < slider_count; ++i) {
            glPushMatrix();
            glTranslatef(0.1f, 0.05f * static_cast<float>(i), 0);
            gl_set_color(ui_palette[4]);
            sliders[static_cast<size_t>(i)]->draw();
            glPopMatrix();
        }
    }
    std::vector<std::unique_ptr<T>> sliders;
};

template <class T>
void one_frame(benchmark::State& state)
{
    qvl_make_gl_current();
    canvas_width = width;
    canvas_height = height;
    qvl_widgetregistry::create();
    qvl_use<qvl_gltext> gltext;
    {
        slider_sheet<T> sheet;
        bring_to_front(&sheet);
        qvl_gui_space space(width, height);
        qvl_bench_rounds(state, [&space] {
            ++global_clock;
            space.draw_frame();
        });
    }
    qvl_widgetregistry::destroy();
}

void plain_sliders(benchmark::State& state)
{
    one_frame<qvl_slider>(state);
}

void extended_sliders(benchmark::State& state)
{
    one_frame<qvl_slider_ext>(state);
}

} // namespace

BENCHMARK(plain_sliders)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(extended_sliders)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
