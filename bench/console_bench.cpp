// 10,000 lines printed to the script console, which keeps the last 1 MiB
// of them, against the same lines appended to a bare text field of the same
// size (under Xvfb).
#include "dialogs/tools/qvl_jsconsole.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <wx/dialog.h>
#include <wx/textctrl.h>

namespace {

const int print_count = 10000;

// Lines of about 200 characters: 10,000 of them are twice what the console
// keeps.
wxString console_line(int n)
{
    return wxString::Format("print %5d ", n) + wxString('x', 188) + "\n";
}

wxTextCtrl* text_field_of(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren()) {
        if (auto* field = dynamic_cast<wxTextCtrl*>(child))
            return field;
    }
    return nullptr;
}

void console_prints(benchmark::State& state)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_jsconsole::show(true);
    wxTextCtrl* field = nullptr;
    for (wxWindow* window : wxTopLevelWindows) {
        if (dynamic_cast<qvl_jsconsole*>(window))
            field = text_field_of(window);
    }
    qvl_bench_rounds(
        state, [field] { field->Clear(); },
        [] {
            for (int n = 0; n < print_count; ++n)
                qvl_jsconsole::print(console_line(n));
        });
}
BENCHMARK(console_prints)->Unit(benchmark::kMillisecond);

void bare_append_text(benchmark::State& state)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    auto* dialog = new wxDialog(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(500, 300));
    auto* field = new wxTextCtrl(dialog, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    dialog->Show();
    qvl_bench_rounds(
        state, [field] { field->Clear(); },
        [field] {
            for (int n = 0; n < print_count; ++n)
                field->AppendText(console_line(n));
        });
    dialog->Destroy();
}
BENCHMARK(bare_append_text)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
