// The "Output Windows" command (its dialog answered OK at once, under Xvfb)
// against the bare dialog constructed, shown with the same answer and
// destroyed: filling, placing and storing every setting should add little.
#include "core/qvl_settings.h"
#include "dialogs/preferences/qvl_dialogwindows.h"
#include "dialogs/preferences/qvl_settings_commands.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

namespace {

qvl_expect_dialog<qvl_dialogwindows> answered_ok()
{
    return qvl_expect_dialog<qvl_dialogwindows>([](qvl_dialogwindows*) { return wxID_OK; });
}

struct settings_fixture {
    settings_fixture() { qvl_test_gui(); }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
};

void output_windows_command(benchmark::State& state)
{
    settings_fixture fixture;
    qvl_bench_rounds(state, [] { wxTEST_DIALOG(qvl_run_window_settings(), answered_ok()); });
}
BENCHMARK(output_windows_command)->Unit(benchmark::kMillisecond);

void bare_output_windows_dialog(benchmark::State& state)
{
    settings_fixture fixture;
    qvl_bench_rounds(state, [] {
        qvl_dialogwindows dialog(nullptr, wxID_ANY, "Output Windows");
        wxTEST_DIALOG(dialog.ShowModal(), answered_ok());
    });
}
BENCHMARK(bare_output_windows_dialog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
