// "Delete" of the root item of the file cache dialog over 4000 chunk files in
// 200 folders, against `find -name '*.qvx' -delete` on an identical tree
// (under Xvfb; the tree is made again before each round, untimed).
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialogfilecache.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

const int folder_count = 200;
const int chunks_per_folder = 20;
// The step between the numbers in the file names: chunk 3 of a folder is "__150.qvx".
const int frames_per_chunk = 50;

// The cache tree: 200 folders of 20 chunk files each.
void make_cache_tree(const std::string& cache)
{
    // Clears what the last round left; find, for one, deletes the files but leaves their folders.
    std::filesystem::remove_all(cache);
    for (int folder = 0; folder < folder_count; ++folder) {
        const std::string path = cache + "/clip_" + std::to_string(folder) + ".mov/";
        std::filesystem::create_directories(path);
        // The temporary stream closes at the end of the statement, so each file is complete before
        // the next.
        for (int chunk = 0; chunk < chunks_per_folder; ++chunk)
            std::ofstream(path + "__" + std::to_string(chunk * frames_per_chunk) + ".qvx") << "chunk";
    }
}

void dialog_delete_root(benchmark::State& state)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    const std::string cache = resources.cache_folder() + "/";
    // The path is stored before any dialog is built.
    qvl_use<qvl_settings>()->set_string("/filecache/", "abspath", wxString::FromUTF8(cache));
    // Declared after resources, so the last dialog is gone before they are.
    std::unique_ptr<qvl_dialogfilecache> dialog;
    qvl_bench_rounds(
        state,
        [&] {
            // The old dialog goes before its tree is replaced, and the new one is built once the
            // files exist.
            dialog.reset();
            make_cache_tree(cache);
            dialog = std::make_unique<qvl_dialogfilecache>(nullptr, wxID_ANY, "");
            dialog->cached_media_tree->SelectItem(dialog->cached_media_tree->GetRootItem());
        },
        [&] {
            // Stands in for a click on the button. ProcessEvent returns only after the handler has
            // run, so the handler's work falls inside the timed part.
            wxCommandEvent event(wxEVT_BUTTON, qvl_dialogfilecache::id_delete_cached);
            dialog->GetEventHandler()->ProcessEvent(event);
        });
}
BENCHMARK(dialog_delete_root)->Unit(benchmark::kMillisecond)->UseRealTime();

void find_delete(benchmark::State& state)
{
    qvl_temp_resources resources;
    const std::string cache = resources.cache_folder() + "/";
    // The quotes keep the shell from expanding the pattern itself.
    const std::string command = "find '" + cache + "' -name '*.qvx' -delete";
    qvl_bench_rounds(
        state, [&] { make_cache_tree(cache); },
        [&] {
            // A failed run is reported as an error, not as a time.
            if (std::system(command.c_str()) != 0)
                state.SkipWithError("find failed");
        });
}
// Wall time, because find works in a child process whose CPU time the benchmark's own would miss.
BENCHMARK(find_delete)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
