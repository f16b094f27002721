// One frame of the playlist tab (the GUI step into an offscreen target of
// the canvas size, finished on the GPU), drawn as the editor draws the tab's
// content: the playlist scaled from its 30 x 30 units onto the canvas.
//
// Long page: a page of 10 x 1000 text cells against one of 10 x 16, both
// scrolled to the top, so the same rows are in view; only the visible rows
// are drawn, so the long page should cost little more.
// Property panel: the 10 x 16 page with a trigger cell selected, whose
// controls the panel draws, against the same page with none selected.
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_gl_timed.h"

#include <benchmark/benchmark.h>

namespace {

const int width = 1360;
const int height = 800;
const int columns = 10;
const int long_rows = 1000;
const int short_rows = 16;
// The playlist's units across and up the tab.
const float tab_units = 30;

// The editor's playlist tab: draws whichever playlist is shown.
class playlist_tab : public qvl_widget {
public:
    int get_type() const override { return qvl_kind_panel; }
    void draw() override
    {
        glPushMatrix();
        glScalef(qvl_gui_space::units_wide / tab_units,
                 qvl_gui_space::units_wide * height / width / tab_units, 1);
        shown->draw();
        glPopMatrix();
    }

    qvl_playlist* shown = nullptr;
};

qvl_playlist* text_playlist(int rows)
{
    auto* playlist = new qvl_playlist;
    qvl_playlistcontainer& page = playlist->page(0);
    page.resize(columns, rows);
    for (int c = 0; c < columns; ++c) {
        for (int r = 0; r < rows; ++r) {
            qvl_playlistitem& cell = *page.cell_at(c, r);
            cell.type = qvl_playlistitem::type_trigger;
            cell.preload_trigger_text_or_media = "text";
            cell.preload_title_text_string = wxString::Format("Line %d of column %d", r + 1, c + 1);
        }
    }
    return playlist;
}

class tab_scene {
public:
    tab_scene()
    {
        qvl_test_gui();
        qvl_make_gl_current();
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/performance/", "millis_before_progress_dialog_showing_up", 1 << 30);
        }
        canvas_width = width;
        canvas_height = height;
        qvl_widgetregistry::create();
        long_page = text_playlist(long_rows);
        short_page = text_playlist(short_rows);
        with_panel = text_playlist(short_rows);
        with_panel->page(0).select_cell(1, 2);
        tab = new playlist_tab;
        bring_to_front(tab);
        space = std::make_unique<qvl_gui_space>(width, height);
    }

    // One frame that shows the playlist.
    void frame(qvl_playlist* playlist)
    {
        tab->shown = playlist;
        global_clock += 40;
        space->draw_frame();
    }

    qvl_temp_resources resources;
    qvl_playlist* long_page = nullptr;
    qvl_playlist* short_page = nullptr;
    qvl_playlist* with_panel = nullptr;
    playlist_tab* tab = nullptr;
    std::unique_ptr<qvl_gui_space> space;
};

tab_scene& scene()
{
    static tab_scene the_scene;
    return the_scene;
}

// A warm-up of frames of both, then timed pairs.
void frames_against(benchmark::State& state, qvl_playlist* reference, qvl_playlist* measured,
                    const char* reference_name, const char* measured_name)
{
    tab_scene& s = scene();
    for (int i = 0; i < 10; ++i) {
        qvl_gl_timed_ms([&s, reference] { s.frame(reference); });
        qvl_gl_timed_ms([&s, measured] { s.frame(measured); });
    }
    qvl_bench_against(state, qvl_gl_timed_ms, [&s, reference] { s.frame(reference); },
                      [&s, measured] { s.frame(measured); }, reference_name, measured_name);
}

void long_page_against_short_page(benchmark::State& state)
{
    frames_against(state, scene().short_page, scene().long_page, "ms_10x16", "ms_10x1000");
}

void panel_shown_against_none_selected(benchmark::State& state)
{
    frames_against(state, scene().short_page, scene().with_panel, "ms_none_selected", "ms_panel_shown");
}

} // namespace

BENCHMARK(long_page_against_short_page)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(panel_shown_against_none_selected)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
