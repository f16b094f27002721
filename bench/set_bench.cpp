// Saving a set of 100 patches (2 tracks of 8 layers each, previews drawn)
// against TinyXML printing and writing the same document, in one run. The
// first save encodes the 100 preview pictures; later saves copy them. The
// set writes through a temporary file that it flushes to the disk before
// it replaces the old file; document_ms is the document alone.
//
// Loading a set of the most patches a set holds, each of one track of one
// layer, then of two layers, with their clips and its preview as the program
// writes them (about 150,000 and 206,000 elements and attributes), against
// TinyXML reading and parsing the same file alone; processor time of the
// main thread, which the load holds.
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_mixing_show.h"
#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

const int patch_count = 100;

std::string text_of(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

double timed_ms(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A show of two tracks with a clip on the first slots of each and patches
// of the first tracks.
struct show : qvl_bench_mixing_show {
    show(int slots, int patches, int patch_tracks) : qvl_bench_mixing_show(slots)
    {
        std::string with_previews = "<QuorvelleSet_V2_0>";
        std::string without_previews = with_previews;
        for (int i = 0; i < patches; ++i) {
            qvl_ptr<qvl_patch> patch(new qvl_patch);
            tracks->fill_patch(patch, patch_tracks);
            without_previews += text_of(patch->element());
            TiXmlDocument one;
            one.LinkEndChild(new TiXmlElement(qvl_set::root_name));
            patch->save_into(one);
            with_previews += text_of(*one.RootElement()->FirstChildElement());
            qvl_widgetregistry::instance()->queue_delete(patch);
        }
        for (bool encoded : {false, true}) {
            paths[encoded] = resources.folder() + (encoded ? "/encoded.qvs" : "/plain.qvs");
            std::ofstream(paths[encoded]) << (encoded ? with_previews : without_previews) << "</QuorvelleSet_V2_0>";
        }
    }

    // The set without and with its preview pictures.
    std::string paths[2];
};

void save_set_file_against_tinyxml(benchmark::State& state)
{
    show scene(qvl_track::slot_count(), patch_count, 2);
    const bool first_save = state.range(0) == 0;
    const std::string target = scene.resources.folder() + "/saved.qvs";
    double set_total = 0;
    double bare_total = 0;
    double document_total = 0;
    qvl_bench_counted_rounds(state, [&](bool counted) {
        scene.set->clear();
        scene.set->add_set_file(scene.paths[!first_save]);
        const double set_ms = timed_ms([&] { scene.set->save_set_file(target); });
        // The document alone, without the safe write's flush to the disk.
        const double document_ms = timed_ms([&] { scene.set->document_text(); });
        TiXmlDocument document;
        document.LoadFile(target.c_str());
        const double bare_ms = timed_ms([&] {
            TiXmlPrinter printer;
            document.Accept(&printer);
            std::ofstream(target + ".bare", std::ios::binary) << printer.Str();
        });
        if (counted) {
            set_total += set_ms;
            document_total += document_ms;
            bare_total += bare_ms;
        }
    });
    state.SetLabel(first_save ? "first save, previews encoded" : "later save, previews copied");
    state.counters["set_ms"] = set_total / static_cast<double>(state.iterations());
    state.counters["tinyxml_ms"] = bare_total / static_cast<double>(state.iterations());
    state.counters["ratio"] = set_total / bare_total;
    state.counters["document_ms"] = document_total / static_cast<double>(state.iterations());
}

void load_of_the_most_small_patches_against_tinyxml(benchmark::State& state)
{
    const int layers = static_cast<int>(state.range(0));
    show scene(layers, static_cast<int>(qvl_set::most_patches), 1);
    state.SetLabel(layers == 1 ? "patches of one layer" : "patches of two layers");
    const std::string& path = scene.paths[true];
    qvl_bench_against(
        state, qvl_cpu_timed_ms,
        [&path] {
            TiXmlDocument document;
            document.LoadFile(path.c_str());
        },
        [&scene, &path] {
            if (!scene.set->add_set_file(path) || scene.set->patch_count() != qvl_set::most_patches)
                throw std::runtime_error("the set did not load");
        },
        "tinyxml_ms", "set_ms", [&scene] { scene.set->clear(); });
}

} // namespace

BENCHMARK(save_set_file_against_tinyxml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(load_of_the_most_small_patches_against_tinyxml)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK_MAIN();
