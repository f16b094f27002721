// Loading a show through its show-file list (progress dialog shown and
// repainted at every step, under Xvfb) against the seven member loads alone:
// the list should add little to the loads it makes.
#include "app/qvlFrame.h"
#include "app/qvl_neighbour_services.h"
#include "core/qvl_filesaveable.h"
#include "core/qvl_settings.h"
#include "core/qvl_showfile.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <array>
#include <memory>
#include <string>

namespace {

// A member document: like every member of a show, an XML file that is
// read and parsed whole.
class member_document : public qvl_filesaveable {
public:
    member_document() : qvl_filesaveable("bench_member", "*.member", "member") {}
    bool save_file(const wxFileName&) override { return false; }
    bool load_file(const wxFileName& file_name) override
    {
        return document.LoadFile(file_name.GetFullPath().utf8_string());
    }
    TiXmlDocument document;
};

// About 1 MiB of widget elements.
std::string member_text()
{
    std::string text = "<member>";
    while (text.size() < (1u << 20))
        text += "<Slider value=\"0.5\" min=\"0\" max=\"1\"><InnerWidget x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/></Slider>";
    return text + "</member>";
}

struct show_fixture {
    show_fixture()
    {
        qvl_test_gui();
        const std::string member = member_text();
        for (int i = 0; i < qvl_showfile::member_count; ++i) {
            const std::string name = "member" + std::to_string(i) + ".member";
            resources.write(name, member);
            list.paths[i] = wxString::FromUTF8(resources.folder() + "/" + name);
            showfile_loaders()[i] = [this, i](const wxString& path) { return documents[i].load_from(path); };
        }
        showfile = wxString::FromUTF8(resources.folder() + "/show.qvlshowfile");
        list.write(showfile);
        frame = new qvlFrame(nullptr, "bench", wxDefaultPosition, wxSize(400, 300), wxDEFAULT_FRAME_STYLE);
        frame->Show();
    }
    ~show_fixture()
    {
        showfile_loaders().fill(showfile_loader());
        frame->Destroy();
    }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    std::array<member_document, qvl_showfile::member_count> documents;
    qvl_showfile list;
    wxString showfile;
    qvlFrame* frame = nullptr;
};

void showfile_load_with_progress(benchmark::State& state)
{
    show_fixture show;
    qvl_bench_rounds(state, [&show] { show.frame->load_showfile(show.showfile); });
}
BENCHMARK(showfile_load_with_progress)->Unit(benchmark::kMillisecond);

void seven_member_loads(benchmark::State& state)
{
    show_fixture show;
    qvl_bench_rounds(state, [&show] {
        for (int i = 0; i < qvl_showfile::member_count; ++i)
            show.documents[i].load_from(show.list.paths[i]);
    });
}
BENCHMARK(seven_member_loads)->Unit(benchmark::kMillisecond);

// The progress dialog alone: a list whose members are all empty.
void progress_alone(benchmark::State& state)
{
    show_fixture show;
    const wxString name = wxString::FromUTF8(show.resources.folder() + "/empty.qvlshowfile");
    qvl_showfile().write(name);
    qvl_bench_rounds(state, [&show, &name] { show.frame->load_showfile(name); });
}
BENCHMARK(progress_alone)->Unit(benchmark::kMillisecond);

} // namespace


BENCHMARK_MAIN();
