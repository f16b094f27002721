// A keystone layout at the bounds of its file, grown as the operator grows
// it in the running program (256 surfaces, about 4,000 pivots in the
// animation set with two states each, the fixtures' channels as far as the
// file's 250,000 elements and attributes take them), against TinyXML's own
// work on the same file in the same run:
// - growth_check: the check after a change that makes the layout larger
//   ("Create", "Pivots", "State 1", ...), against printing the layout's
//   document;
// - save: "Save Keystone As" without its dialog, against printing the
//   document and writing it;
// - load: the longest frame step of a load asked for from outside (OSC, a
//   show-file list, a packed show), against parsing the file.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_pending_loads.h"
#include "keystone/qvl_keystone2.h"
#include "mixer/qvl_editor.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_keystone_at_bounds.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

namespace {

// The layout's file, saved once it is grown.
std::string layout_file;

qvl_keystone2& layout()
{
    return qvl_editor::instance()->keystone();
}

double timed_ms(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string printed(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

void growth_check(benchmark::State& state)
{
    TiXmlDocument document;
    document.LoadFile(layout_file.c_str());
    qvl_bench_against(
        state, timed_ms, [&] { benchmark::DoNotOptimize(printed(document)); },
        [] { benchmark::DoNotOptimize(layout().growth_allowed("bench")); }, "print_ms", "check_ms");
}

void save(benchmark::State& state)
{
    TiXmlDocument document;
    document.LoadFile(layout_file.c_str());
    const std::string saved = layout_file + ".saved";
    qvl_bench_against(
        state, timed_ms, [&] { std::ofstream(saved + ".bare", std::ios::binary) << printed(document); },
        [&] { layout().save_file(wxFileName(wxString::FromUTF8(saved))); }, "print_and_write_ms", "save_ms");
}

// The frame steps of a load asked for from outside, run one after the
// other as the frame steps run them; answers the longest.
double longest_load_step_ms()
{
    qvl_editor::instance()->request_keystone_load(wxString::FromUTF8(layout_file));
    double longest = 0;
    bool ran = true;
    while (ran)
        longest = std::max(longest, timed_ms([&] { ran = qvl_pending_loads::run_next(); }));
    return longest;
}

void load(benchmark::State& state)
{
    double parse_total = 0;
    double step_total = 0;
    qvl_bench_counted_rounds(state, [&](bool counted) {
        const double parse_ms = timed_ms([] {
            TiXmlDocument document;
            document.LoadFile(layout_file.c_str());
        });
        const double step_ms = longest_load_step_ms();
        if (counted) {
            parse_total += parse_ms;
            step_total += step_ms;
        }
    });
    const double rounds = static_cast<double>(state.iterations());
    state.counters["parse_ms"] = parse_total / rounds;
    state.counters["longest_step_ms"] = step_total / rounds;
    state.counters["ratio"] = step_total / parse_total;
}

} // namespace

BENCHMARK(growth_check)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(save)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(load)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    qvl_temp_resources resources;
    resources.copy_shipped();
    layout_file = resources.data_folder() + "/at-bounds.qvlkeystone2";
    return qvl_run_app([] {
        qvl_run_frames(2);
        const std::string held = qvl_grow_keystone_to_bounds(layout(), [](bool holds, const std::string& note) {
            if (!holds)
                std::printf("growing the layout: %s\n", note.c_str());
        });
        std::printf("layout: %s\n", held.c_str());
        layout().save_file(wxFileName(wxString::FromUTF8(layout_file)));
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        the_main_frame()->close_program();
    });
}
