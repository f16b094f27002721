// The event map editor showing a 512-line DMX map (reload_lines and
// fill_event_list, under Xvfb) against a bare list control of the same
// size filled with the same 1024 texts.
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "io/qvl_iodmx.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>
#include <wx/frame.h>
#include <wx/listctrl.h>

#include <memory>
#include <vector>

namespace {

const int line_count = 512;

// Both benchmarks build this whole scene, so the same windows are open whichever list is being
// filled. Building it and taking it down lie outside the timed rounds.
struct event_map_scene {
    event_map_scene()
    {
        // The GUI has to be up before the first window is created further down.
        qvl_test_gui();
        settings->set_bool("/audiomanager/out/", "open_audio", false);
        settings->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::dmx_entry);
        TiXmlElement set("set");
        // Each line goes into the XML set for the device and, as two texts, into the vectors for
        // the bare list. Channel 3 gives "3" and "/qvl/track/active/layer/3/opacity".
        for (int channel = 0; channel < line_count; ++channel) {
            qvl_iomapline line;
            line.key_a = 0;
            line.key_b = channel;
            line.receiver = wxString::Format("/qvl/track/active/layer/%d/opacity", channel);
            line.to_xml(set);
            events.push_back(wxString::Format("%d", channel));
            targets.push_back(line.receiver);
        }
        dmx = std::make_unique<qvl_iodmx>();
        // The global does not own the device; dmx does, so the destructor has to clear it.
        the_dmx_device = dmx.get();
        dmx->replace_mapping(set);
        dialog = std::make_unique<qvl_IOdialog>(nullptr, wxID_ANY, "External IO Settings");
        dialog->Show();
        frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(965, 735));
        list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_HRULES | wxLC_VRULES | wxSUNKEN_BORDER);
        frame->Show();
        // Lets the events from showing both windows run now and not inside the first round.
        qvl_run_events(100);
    }
    ~event_map_scene()
    {
        // The dialog goes while the device still exists, and the global is cleared before the dmx
        // member is destroyed, so it never dangles.
        dialog.reset();
        the_dmx_device = nullptr;
        // Destroy only schedules the deletion, so events are run afterwards to carry it out; the
        // list goes with its parent frame.
        frame->Destroy();
        qvl_run_events(10);
    }

    void fill_bare_list() const
    {
        // ClearAll drops the columns along with the rows, so they are inserted again on every
        // fill.
        list->ClearAll();
        list->InsertColumn(0, "Event");
        list->InsertColumn(1, "Target");
        for (int row = 0; row < line_count; ++row) {
            // InsertItem creates the row with its first text; only then can SetItem fill the
            // second column.
            list->InsertItem(row, events[static_cast<size_t>(row)]);
            list->SetItem(row, 1, targets[static_cast<size_t>(row)]);
        }
    }

    // Members are destroyed in reverse order, so the resources outlive the settings, the device
    // and the dialog.
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    std::unique_ptr<qvl_iodmx> dmx;
    std::unique_ptr<qvl_IOdialog> dialog;
    wxFrame* frame = nullptr;
    wxListCtrl* list = nullptr;
    std::vector<wxString> events;
    std::vector<wxString> targets;
};

void event_map_reload_and_fill(benchmark::State& state)
{
    event_map_scene scene;
    qvl_bench_rounds(state, [&scene] {
        scene.dialog->reload_lines();
        scene.dialog->fill_event_list();
    });
}
BENCHMARK(event_map_reload_and_fill)->Unit(benchmark::kMillisecond);

void bare_list_fill(benchmark::State& state)
{
    event_map_scene scene;
    qvl_bench_rounds(state, [&scene] { scene.fill_bare_list(); });
}
BENCHMARK(bare_list_fill)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
