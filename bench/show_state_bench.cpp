// What keeping the show's state costs the frame step, for each document at
// its bounds: a set of as many nodes as a set holds (patches of 2 tracks of
// 8 layers with their clips and previews), a keystone layout of 256
// surfaces of 4 x 4 pivots with a mask of 1920 x 1080 pixels, a playlist of
// two pages of 10 x 1000 text cells, a preload bank of 1000 places with a
// clip each. Each look of the frame step makes the document's key (key_ms,
// what a look costs while nothing changed; the longest look of a key
// printed over several); after a change it makes the
// text too (text_ms). The writer's thread writes the text (write_ms, off
// the frame step). The times are the main thread's processor time; a frame
// step must stay under 250 ms whatever it does. A set just loaded has none
// of its patches' texts yet: they are printed over several looks, 50 ms
// each at most (looks, longest_look_ms).
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_keystone2.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"

#include "bench/qvl_bench_mixing_show.h"
#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_cpu_timed.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace {

const int surfaces = 256;
const int surface_pivots = 4;
const int render_width = 1920;
const int render_height = 1080;
const int playlist_columns = 10;
const int playlist_rows = 1000;
const int playlist_pages = 2;
const int preload_rows = 100;
const int preload_columns = 10;

int64_t nodes_of(const TiXmlElement& element)
{
    int64_t nodes = 1;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        ++nodes;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        nodes += nodes_of(*child);
    return nodes;
}

std::string text_of(const TiXmlNode& node)
{
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

// A surface of n x n pivots, its pivots spread over the output.
std::string surface_text(int n)
{
    std::string text = "<Keystone2Element inumpivots=\"" + std::to_string(n) +
                       "\" type=\"0\"><Pivot transX=\"0.5\" transY=\"0.5\"/>";
    for (int u = 0; u < n; ++u)
        for (int v = 0; v < n; ++v) {
            const double s = static_cast<double>(u) / (n - 1);
            const double t = static_cast<double>(v) / (n - 1);
            text += "<Keystone2Pivot u_coord=\"" + std::to_string(s) + "\" v_coord=\"" + std::to_string(t) +
                    "\"><Pivot transX=\"" + std::to_string(s - 0.5) + "\" transY=\"" + std::to_string(t - 0.5) +
                    "\"/></Keystone2Pivot>";
        }
    return text + "</Keystone2Element>";
}

// The show: two tracks with a clip on every slot, the set filled with their
// patches up to its bound, the layout and the playlist at theirs.
struct show : qvl_bench_mixing_show {
    show()
    {
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/performance/", "millis_before_progress_dialog_showing_up", 1 << 30);
        }
        fill_set();
        fill_layout();
        fill_playlist();
        fill_preload_bank();
    }

    void fill_set()
    {
        qvl_ptr<qvl_patch> patch(new qvl_patch);
        tracks->fill_patch(patch, tracks_with_clips);
        TiXmlDocument one;
        one.LinkEndChild(new TiXmlElement(qvl_set::root_name));
        patch->save_into(one);
        const TiXmlElement& element = *one.RootElement()->FirstChildElement();
        const std::string patch_text = text_of(element);
        qvl_widgetregistry::instance()->queue_delete(patch);
        // Room for the environment, a tenth of the bound.
        const int64_t patches =
            std::min<int64_t>(qvl_set::most_patches, qvl_set::most_nodes * 9 / 10 / nodes_of(element));
        std::string text = "<QuorvelleSet_V2_0>";
        for (int64_t i = 0; i < patches; ++i)
            text += patch_text;
        const std::string path = resources.folder() + "/full.qvs";
        wxString problem;
        replace_file(wxString::FromUTF8(path), text + "</QuorvelleSet_V2_0>", problem);
        set->add_set_file(wxString::FromUTF8(path));
    }

    void fill_layout()
    {
        std::string text = "<QuorvelleKeystone2File Version=\"2008\">";
        const std::string surface = surface_text(surface_pivots);
        for (int i = 0; i < surfaces; ++i)
            text += surface;
        const std::string path = resources.folder() + "/full.qvlkeystone2";
        wxString problem;
        replace_file(wxString::FromUTF8(path), text + "</QuorvelleKeystone2File>", problem);
        editor->keystone().load_file(wxFileName(wxString::FromUTF8(path)));
        editor->keystone().mask().resize(render_width, render_height);
    }

    void fill_playlist()
    {
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/windows/misc/playlistgrid", "cols", playlist_columns);
            settings->set_int("/windows/misc/playlistgrid", "rows", playlist_rows);
        }
        playlist = new qvl_playlist;
        for (int p = 1; p < playlist_pages; ++p)
            playlist->add_page();
        for (int p = 0; p < playlist_pages; ++p)
            for (int c = 0; c < playlist_columns; ++c)
                for (int r = 0; r < playlist_rows; ++r) {
                    qvl_playlistitem& cell = *playlist->page(p).cell_at(c, r);
                    cell.type = qvl_playlistitem::type_trigger;
                    cell.preload_trigger_text_or_media = "text";
                    cell.preload_title_text_string = wxString::Format("Line %d of column %d", r + 1, c + 1);
                    cell.set_text(cell.preload_title_text_string);
                }
    }

    // Every place of the largest bank holds a clip of a solid picture.
    void fill_preload_bank()
    {
        qvl_preloadbank& bank = editor->preload_bank();
        bank.create_places(preload_rows, preload_columns);
        for (int i = 0; i < bank.place_count(); ++i)
            bank.preload_clip(i)->set_media(media[static_cast<size_t>(i) % media.size()].get());
    }

    qvl_playlist* playlist = nullptr;
};

show& the_show()
{
    static show shown;
    return shown;
}

// One look at a document after a change: its key (none: the text is the
// key), its text and the write. A text printed over several looks gives the
// longest of them (text_ms) and their number (text_looks).
void look(benchmark::State& state, const std::function<std::optional<std::string>()>& key,
          const std::function<std::optional<std::string>()>& text, const char* file)
{
    show& scene = the_show();
    const wxString path = wxString::FromUTF8(scene.resources.folder() + "/" + file);
    double key_total = 0;
    double text_total = 0;
    double write_total = 0;
    double looks_total = 0;
    size_t bytes = 0;
    qvl_bench_counted_rounds(state, [&](bool counted) {
        std::optional<std::string> made;
        double key_ms = 0;
        for (bool keyed = !key; !keyed;)
            key_ms = std::max(key_ms, qvl_cpu_timed_ms([&] { keyed = key().has_value(); }));
        double text_ms = 0;
        int looks = 0;
        for (; !made; ++looks)
            text_ms = std::max(text_ms, qvl_cpu_timed_ms([&] { made = text(); }));
        const auto start = std::chrono::steady_clock::now();
        wxString problem;
        replace_file(path, *made, problem);
        const std::chrono::duration<double, std::milli> write_time = std::chrono::steady_clock::now() - start;
        const double write_ms = write_time.count();
        if (counted) {
            key_total += key_ms;
            text_total += text_ms;
            write_total += write_ms;
            looks_total += looks;
        }
        bytes = made->size();
    });
    const double runs = static_cast<double>(state.iterations());
    state.counters["key_ms"] = key_total / runs;
    state.counters["text_ms"] = text_total / runs;
    state.counters["write_ms"] = write_total / runs;
    state.counters["text_looks"] = looks_total / runs;
    state.counters["bytes"] = static_cast<double>(bytes);
}

// Each round plays another patch, which changes the last set: its text is
// made of the patches' kept texts.
void set_at_its_bound(benchmark::State& state)
{
    qvl_set& set = *the_show().set;
    state.SetLabel(std::to_string(set.patch_count()) + " patches");
    int64_t played = 0;
    look(state,
         [&] {
             set.patch_played(set.patch_at(++played % 2));
             return set.last_set_key();
         },
         [&] { return set.last_set_text(); }, "set.qvs");
}

// A set at its bound just loaded: none of its patches' texts is kept yet.
// How many looks make its text, and the longest of them.
void set_at_its_bound_just_loaded(benchmark::State& state)
{
    show& scene = the_show();
    double longest_total = 0;
    double looks_total = 0;
    qvl_bench_counted_rounds(state, [&](bool counted) {
        scene.set->clear();
        scene.set->add_set_file(wxString::FromUTF8(scene.resources.folder() + "/full.qvs"));
        double longest = 0;
        int looks = 0;
        for (bool done = false; !done; ++looks)
            longest = std::max(longest, qvl_cpu_timed_ms([&] { done = scene.set->last_set_text().has_value(); }));
        if (counted) {
            longest_total += longest;
            looks_total += looks;
        }
    });
    const double runs = static_cast<double>(state.iterations());
    state.counters["looks"] = looks_total / runs;
    state.counters["longest_look_ms"] = longest_total / runs;
}

void keystone_layout_at_its_bound(benchmark::State& state)
{
    qvl_keystone2& keystone = the_show().editor->keystone();
    state.SetLabel(std::to_string(keystone.elements().size()) + " surfaces");
    look(state, [&] { return keystone.state_key(); }, [&] { return keystone.state_text(); }, "layout.qvlkeystone2");
}

// The playlist counts its changes: its key is the count.
void playlist_at_its_bound(benchmark::State& state)
{
    qvl_playlist& playlist = *the_show().playlist;
    look(state, [&] { return std::to_string(playlist.changes()); },
         [&] { return std::optional<std::string>(playlist.document_text()); }, "playlist.qvlplaylist");
}

// The bank has no key of its own: each look makes its text.
void preload_bank_at_its_bound(benchmark::State& state)
{
    qvl_preloadbank& bank = the_show().editor->preload_bank();
    state.SetLabel(std::to_string(bank.place_count()) + " places");
    look(state, {}, [&] { return bank.state_text(); }, "bank.qvlpreload");
}

} // namespace

BENCHMARK(set_at_its_bound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(set_at_its_bound_just_loaded)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(keystone_layout_at_its_bound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(playlist_at_its_bound)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(preload_bank_at_its_bound)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
