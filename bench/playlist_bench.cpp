// The playlist's file and its frame step.
//
// Saving: save_file of a page of 10 x 1000 text cells against TinyXML
// printing the same document and writing it through replace_file.
// Loading: load_file of that file against TinyXML parsing it and reading
// every cell's attributes into plain records.
// Frame: the playlist's update with the timecode one frame further each
// time, 4 pages of 1000 rows with 100 timecode cues each, against a bare
// loop that tests the 4000 row comments once for a timecode.
// The largest playlist: load_file of a page of 10 x 2500 text cells (the
// most cells, every one with every attribute a save writes), processor time
// of the main thread, against TinyXML parsing it into plain records; and
// the check of what its file would take, which an edit that copies texts
// runs, against writing the file's text, which its undo step does.
#include "bench/qvl_cpu_timed.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "playlist/qvl_timecode_text.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

const int file_columns = 10;
const int file_rows = 1000;
const int largest_rows = static_cast<int>(qvl_playlist_bounds::max_cells / file_columns);
const int cue_pages = 4;
const int cue_rows = 1000;
const int cue_every_rows = 10;
const int frames_per_second = 25;

double timed_ms(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The mean times of the playlist and the bare work (scaled), and their ratio.
void report(benchmark::State& state, const char* name, double playlist_total, double bare_total, double scale)
{
    const double runs = static_cast<double>(state.iterations());
    state.counters[name] = scale * playlist_total / runs;
    state.counters[std::string("bare_") + (scale == 1 ? "ms" : "us")] = scale * bare_total / runs;
    state.counters["ratio"] = playlist_total / bare_total;
}

std::string timecode_of(int frame)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", frame / 90000, frame / 1500 % 60,
                  frame / frames_per_second % 60, frame % frames_per_second);
    return text;
}

// A cell as the bare reader keeps it: every attribute of its element.
struct plain_cell {
    int numbers[18] = {};
    std::string texts[14];
};

const char* const number_names[] = {"PosCol",         "PosRow",         "Type",          "FadeInTime",
                                    "FadeOutTime",    "PreloadIndex",   "ClearOnEnd",    "ClearAfterFade",
                                    "FadeTargetTime", "RepeatPlayback", "DMXChannel",    "DMXValue",
                                    "MIDIDevice",     "MIDIChannel",    "MIDIValue",     "CondJumpAmount",
                                    "CondDateToken",  "CondTimeToken"};
const char* const text_names[] = {"PreloadTriggerTextOrMedia", "PreloadTitleTextString", "FadeTargetValue",
                                  "Comment",                   "IOCommand",              "ClipPlayMode",
                                  "ClipTriggerMode",           "KeystoneFilename",       "PreloadIndexString",
                                  "CondBackforthToken",        "CondJumpName",           "CondJumpAmountString",
                                  "CondSwitchToken",           "CondActionToken"};

std::vector<plain_cell> bare_read(const std::string& path)
{
    std::string text;
    read_whole_file(wxString::FromUTF8(path), text);
    TiXmlDocument document;
    document.Parse(text.c_str());
    std::vector<plain_cell> cells;
    const TiXmlElement* page = document.RootElement()->FirstChildElement();
    for (const TiXmlElement* column = page->FirstChildElement("PlaylistContainerCol"); column;
         column = column->NextSiblingElement("PlaylistContainerCol")) {
        for (const TiXmlElement* item = column->FirstChildElement(); item; item = item->NextSiblingElement()) {
            plain_cell& cell = cells.emplace_back();
            for (size_t i = 0; i < std::size(number_names); ++i)
                item->QueryIntAttribute(number_names[i], &cell.numbers[i]);
            for (size_t i = 0; i < std::size(text_names); ++i) {
                if (const char* value = item->Attribute(text_names[i]))
                    cell.texts[i] = value;
            }
        }
    }
    return cells;
}

// A playlist of one page of text cells, and one of four pages of cues.
class playlist_scene {
public:
    playlist_scene()
    {
        qvl_test_gui();
        {
            qvl_use<qvl_settings> settings;
            // No load progress window shows itself: a load takes less than
            // the longest delay the setting allows.
            settings->set_int(qvl_ranges::progress_delay_ms.path, qvl_ranges::progress_delay_ms.key,
                              qvl_ranges::progress_delay_ms.most);
            settings->set_int("/windows/misc/playlistgrid", "cols", file_columns);
            settings->set_int("/windows/misc/playlistgrid", "rows", file_rows);
        }
        qvl_widgetregistry::create();
        texts = new qvl_playlist;
        fill_with_texts(*texts, file_rows);
        largest = new qvl_playlist;
        largest->page(0).resize(file_columns, largest_rows);
        fill_with_texts(*largest, largest_rows);
        cues = new qvl_playlist;
        for (int p = 1; p < cue_pages; ++p)
            cues->add_page();
        for (int p = 0; p < cue_pages; ++p) {
            for (int r = 0; r < cue_rows; r += cue_every_rows)
                cues->page(p).row_comment(r)->set_text(timecode_of(r));
        }
    }

    static void fill_with_texts(qvl_playlist& playlist, int rows)
    {
        for (int c = 0; c < file_columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                qvl_playlistitem& cell = *playlist.page(0).cell_at(c, r);
                cell.type = qvl_playlistitem::type_trigger;
                cell.preload_trigger_text_or_media = "text";
                cell.preload_title_text_string = wxString::Format("Line %d of column %d", r + 1, c + 1);
                cell.set_text(cell.preload_title_text_string);
            }
        }
    }

    qvl_temp_resources resources;
    qvl_playlist* texts = nullptr;
    qvl_playlist* largest = nullptr;
    qvl_playlist* cues = nullptr;
};

playlist_scene& scene()
{
    static playlist_scene the_scene;
    return the_scene;
}

void save_file_against_tinyxml_printing(benchmark::State& state)
{
    playlist_scene& playlists = scene();
    const wxString path = wxString::FromUTF8(playlists.resources.folder() + "/texts.qvlplaylist");
    TiXmlDocument document;
    playlists.texts->write_xml(document);
    playlists.texts->save_file(wxFileName(path)); // warm-up
    double playlist_total = 0;
    double bare_total = 0;
    for (auto _ : state) {
        bare_total += timed_ms([&] {
            TiXmlPrinter printer;
            document.Accept(&printer);
            wxString problem;
            replace_file(path, printer.Str(), problem);
        });
        const double ms = timed_ms([&] { playlists.texts->save_file(wxFileName(path)); });
        playlist_total += ms;
        state.SetIterationTime(ms / 1000);
    }
    report(state, "playlist_ms", playlist_total, bare_total, 1);
}

// load_file of the playlist's file into a playlist of its own, timed by
// the clock, against TinyXML parsing the file into plain records.
void load_against_parsing(benchmark::State& state, qvl_playlist& written, const std::string& name,
                          const std::function<double(const std::function<void()>&)>& timed)
{
    const std::string path = scene().resources.folder() + "/" + name;
    written.save_file(wxFileName(wxString::FromUTF8(path)));
    qvl_playlist* reader = new qvl_playlist;
    reader->load_file(wxString::FromUTF8(path), -1, -1); // warm-up
    bare_read(path);
    double playlist_total = 0;
    double bare_total = 0;
    for (auto _ : state) {
        bare_total += timed([&] { benchmark::DoNotOptimize(bare_read(path)); });
        const double ms = timed([&] { reader->load_file(wxString::FromUTF8(path), -1, -1); });
        playlist_total += ms;
        state.SetIterationTime(ms / 1000);
    }
    report(state, "playlist_ms", playlist_total, bare_total, 1);
}

void load_file_against_tinyxml_parsing(benchmark::State& state)
{
    load_against_parsing(state, *scene().texts, "loaded.qvlplaylist", timed_ms);
}

void largest_load_against_tinyxml_parsing(benchmark::State& state)
{
    load_against_parsing(state, *scene().largest, "largest.qvlplaylist", qvl_cpu_timed_ms);
}

void largest_size_check_against_writing_its_text(benchmark::State& state)
{
    qvl_playlist& largest = *scene().largest;
    largest.size_fault(); // warm-up
    double check_total = 0;
    double text_total = 0;
    for (auto _ : state) {
        text_total += qvl_cpu_timed_ms([&] { benchmark::DoNotOptimize(largest.document_text()); });
        const double ms = qvl_cpu_timed_ms([&] { benchmark::DoNotOptimize(largest.size_fault()); });
        check_total += ms;
        state.SetIterationTime(ms / 1000);
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["check_ms"] = check_total / runs;
    state.counters["text_ms"] = text_total / runs;
    state.counters["ratio"] = check_total / text_total;
}

void timecode_frame_against_matching_the_comments(benchmark::State& state)
{
    playlist_scene& playlists = scene();
    std::vector<wxString> comments;
    for (int p = 0; p < cue_pages; ++p) {
        for (int r = 0; r < cue_rows; ++r)
            comments.push_back(playlists.cues->page(p).row_comment_text(r));
    }
    int frame = 0;
    playlists.cues->update(); // warm-up: the cue maps
    double playlist_total = 0;
    double bare_total = 0;
    for (auto _ : state) {
        bare_total += timed_ms([&] {
            int matches = 0;
            for (const wxString& comment : comments)
                matches += is_timecode(comment) ? 1 : 0;
            benchmark::DoNotOptimize(matches);
        });
        // The timecode runs through the cues and starts again.
        if (++frame == cue_rows)
            frame = 0;
        playlists.cues->set_timecode(timecode_of(frame));
        if (frame == 0)
            playlists.cues->request_timecode_reset();
        const double ms = timed_ms([&] { playlists.cues->update(); });
        playlist_total += ms;
        state.SetIterationTime(ms / 1000);
    }
    report(state, "frame_us", playlist_total, bare_total, 1000);
}

} // namespace

BENCHMARK(save_file_against_tinyxml_printing)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(load_file_against_tinyxml_parsing)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(largest_load_against_tinyxml_parsing)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(largest_size_check_against_writing_its_text)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);
BENCHMARK(timecode_frame_against_matching_the_comments)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(3);

BENCHMARK_MAIN();
