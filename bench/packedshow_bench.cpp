// Saving a packed show that holds a set file of 100 patches (two tracks of
// eight layers each, every patch with its encoded preview) against the zip
// stream writing the same set file straight into an archive: the detour of
// the packed show through the set's own file in a private folder and through
// a temporary archive beside the target should add little.
#include "core/qvl_filesaveable.h"
#include "core/qvl_utils.h"
#include "mixer/qvl_packedshow.h"
#include "tests/support/qvl_temp_resources.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <random>
#include <string>

namespace {

// A set file's text as the set writes it: 100 patches of two tracks with
// eight layers each and a Base64 preview of about 12 KiB per patch.
std::string set_text()
{
    std::mt19937 random(7);
    const char* const base64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text = "<QuorvelleSet_V2_0><Environment><Tracks/><Render/></Environment>";
    for (int patch = 0; patch < 100; ++patch) {
        text += "<QuorvellePatch_V2_0 fade_in_mode=\"0\" fade_in_time=\"0\" keep_running=\"0\" title=\"" +
                std::to_string(patch) + "\">";
        for (int track = 0; track < 2; ++track) {
            text += "<Track><PreviewPic>";
            for (int i = 0; i < 6000; ++i)
                text += base64[random() % 64];
            text += "</PreviewPic>";
            for (int layer = 0; layer < 8; ++layer)
                text += "<Layer position=\"" + std::to_string(layer) +
                        "\" opacity=\"1\" blendmode=\"0\"><Clip movie=\"media/clip" + std::to_string(layer) +
                        ".mov\"><InnerWidget id=\"" + std::to_string(patch * 100 + layer) + "\"/></Clip></Layer>";
            text += "</Track>";
        }
        text += "</QuorvellePatch_V2_0>";
    }
    return text + "</QuorvelleSet_V2_0>";
}

// The set as the packed show sees it: a document that writes its file.
class set_document : public qvl_filesaveable {
public:
    set_document() : qvl_filesaveable("bench_set", "*.qvs", "set"), text(set_text()) {}
    bool save_file(const wxFileName& file_name) override
    {
        wxString problem;
        return replace_file(file_name.GetFullPath(), text, problem);
    }
    bool load_file(const wxFileName&) override { return false; }
    std::string text;
};

struct fixture {
    qvl_temp_resources resources;
    set_document set;
    wxString show = wxString::FromUTF8(resources.folder() + "/show.qvl");
};

fixture& shared()
{
    static fixture f;
    return f;
}

void zip_stream_writes_the_set_file(benchmark::State& state)
{
    fixture& f = shared();
    qvl_bench_rounds(state, [&f] {
        wxFileOutputStream file(f.show);
        wxZipOutputStream zip(file);
        zip.PutNextEntry("qvl_saved.qvs");
        zip.Write(f.set.text.data(), f.set.text.size());
        benchmark::DoNotOptimize(zip.Close());
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.set.text.size()));
}
BENCHMARK(zip_stream_writes_the_set_file)->Unit(benchmark::kMillisecond);

void save_packed_show(benchmark::State& state)
{
    fixture& f = shared();
    qvl_bench_rounds(state, [&f] { benchmark::DoNotOptimize(qvl_packedshow::save(f.show, {&f.set})); });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.set.text.size()));
}
BENCHMARK(save_packed_show)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
