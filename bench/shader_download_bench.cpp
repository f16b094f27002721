// "Update Shaders From" over 20 packs of 1 MiB (with their SHA-256 in the
// list) from the test HTTPS server on 127.0.0.1, against `curl --cacert`
// fetching the same list and packs into a folder in one run (under Xvfb).
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "tests/support/qvl_https_server.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_test_gui.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <wx/combobox.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const int pack_count = 20;
const size_t pack_size = 1 << 20;

std::string pack_name(int n)
{
    return "pack" + std::to_string(n) + ".fxpack";
}

// The server with the packs and their list.
qvl_https_server& pack_server()
{
    static qvl_https_server server;
    // The initialiser of this static runs on the first call only, so both benchmarks share one
    // server and one set of files, and writing them stays outside the timed rounds.
    static const bool filled = [] {
        std::string list;
        for (int n = 0; n < pack_count; ++n) {
            // Each pack repeats one letter, from 'a' for pack 0 to 't' for pack 19, so no two
            // packs have the same bytes or checksum.
            std::string bytes(pack_size, char('a' + n));
            std::ofstream(server.root() + pack_name(n), std::ios::binary) << bytes;
            list += pack_name(n) + " " + qvl_sha256_hex(bytes) + "\n";
        }
        std::ofstream(server.root() + "fxpack.txt") << list;
        return true;
    }();
    (void)filled;
    return server;
}

void dialog_download(benchmark::State& state)
{
    qvl_https_server& server = pack_server();
    if (!server.problem().empty()) {
        state.SkipWithError(server.problem().c_str());
        // SkipWithError only marks the run as failed and does not leave the function, hence the
        // return.
        return;
    }
    qvl_test_gui();
    qvl_temp_folder effects;
    qvl_use<qvl_settings> settings;
    settings->set_string("/shaders/", "ca_file", wxString::FromUTF8(server.ca_file()));
    qvl_dialog_shaders dialog(nullptr, wxID_ANY, "");
    dialog.effects_folder = wxString::FromUTF8(effects.path() + "/");
    dialog.server_box->SetValue(wxString::FromUTF8(server.host()));
    qvl_bench_rounds(state, [&] {
        wxCommandEvent click(wxEVT_BUTTON, qvl_dialog_shaders::id_update);
        // ProcessEvent runs the handler before it returns, so a round times the handler's work
        // without the dialog being shown.
        dialog.GetEventHandler()->ProcessEvent(click);
    });
}
BENCHMARK(dialog_download)->Unit(benchmark::kMillisecond)->UseRealTime();

void curl_download(benchmark::State& state)
{
    qvl_https_server& server = pack_server();
    if (!server.problem().empty()) {
        state.SkipWithError(server.problem().c_str());
        return;
    }
    qvl_temp_folder folder;
    std::string urls = "fxpack.txt";
    for (int n = 0; n < pack_count; ++n)
        urls += "," + pack_name(n);
    // curl expands the braces into 21 requests and puts each name in place of #1, so pack0.fxpack
    // lands in the folder under its own name. The single quotes keep the shell from expanding the
    // braces itself.
    const std::string command = "curl -s -f --cacert '" + server.ca_file() + "' -o '" + folder.path() +
                                "/#1' 'https://" + server.host() + "/{" + urls + "}'";
    qvl_bench_rounds(state, [&] {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("curl failed");
    });
}
// curl runs in a child process, whose work the benchmark's own processor time would miss; real
// time includes it.
BENCHMARK(curl_download)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
