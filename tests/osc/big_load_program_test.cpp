// Sets at the bounds of a set in the running program, loaded as a remote
// control program loads a show file over OSC and then played, and the
// largest playlist and one refused after it was parsed, loaded the same way:
// the program's own watch, which reads the main thread's processor time,
// names no frame step that held the show. Loaded in the step that asked for
// them, a set of the most patches held it for 0.7 to 1.1 s, the largest
// playlist for 0.75 s. A packed show of the archive's size bound filled with
// empty entries, read in the step that asked for it, held it for 0.43 s.
// Mapping sets of the most scripts load and end the same way.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_load_under_way.h"
#include "core/qvl_processor_time.h"
#include "core/qvl_showfile.h"
#include "core/qvl_step_watch.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_scriptlimits.h"
#include "io/qvl_scripttext.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2element.h"
#include "keystone/qvl_keystone2grabber_dmx.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_set.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlist_bounds.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "tests/mixer/packed_archive.h"
#include "tests/mixer/qvl_written_set.h"
#include "tests/osc/qvl_osc_program.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_text_entry.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int largest_playlist_columns = 10;
constexpr int largest_playlist_rows = static_cast<int>(qvl_playlist_bounds::max_cells / largest_playlist_columns);
// More cells in one row than a page has columns: refused once it is parsed.
constexpr int refused_playlist_columns = 100000;

constexpr int patch_tracks = 16;
constexpr int most_layers = 8;
// The tracks of each patch after the first in the set of the fullest patch:
// as many as the bound on elements and attributes leaves 999 patches.
constexpr int later_patch_tracks = 3;

// A patch of the tracks, each of the most layers, each layer with a clip of
// the picture.
std::string patch_of(const std::string& title, int tracks, const std::string& picture)
{
    std::string patch = "<QuorvellePatch_V2_0 fade_in_mode=\"Plain\" fade_in_time=\"0\" keep_running=\"0\" title=\"" +
                        title + "\">";
    for (int t = 0; t < tracks; ++t) {
        std::string clips;
        std::string layers;
        for (int slot = 0; slot < most_layers; ++slot) {
            const std::string id = std::to_string(10 + t * most_layers + slot);
            clips += "<Clip movie=\"" + picture + "\"><InnerWidget id=\"" + id + "\" /></Clip>";
            layers += "<Layer positioninstack=\"" + std::to_string(slot) + "\" clipid=\"" + id +
                      "\"><listbox_mode><Choice2 value=\"0\" /></listbox_mode></Layer>";
        }
        patch += "<Track>" + clips + layers + "</Track>";
    }
    return patch + "</QuorvellePatch_V2_0>";
}

// The hostile harness's costly set: a patch at every count bound of a patch,
// then the most patches of three tracks of the most layers.
std::string fullest_patch_then_most_patches(const std::string& picture)
{
    std::string text = "<QuorvelleSet_V2_0>" + patch_of("fullest", patch_tracks, picture);
    for (int64_t i = 1; i < qvl_set::most_patches; ++i)
        text += patch_of("p" + std::to_string(i), later_patch_tracks, picture);
    return text + "</QuorvelleSet_V2_0>";
}

constexpr int layout_surfaces = int(qvl_keystone2::most_file_mesh_cells / (qvl_keystone2element::highest_precision *
                                                                          qvl_keystone2element::highest_precision));

// The hostile harness's costly layout: as many surfaces of 8 x 8 pivots at
// the highest precision as the bound on mesh cells in all takes, each pivot
// a little off its grid place so that every surface curves.
std::string layout_of_finest_surfaces()
{
    const int side = qvl_keystone2element::most_pivots;
    std::string pivots;
    for (int u = 0; u < side; ++u) {
        for (int v = 0; v < side; ++v) {
            const double s = static_cast<double>(u) / (side - 1);
            const double t = static_cast<double>(v) / (side - 1);
            const double bend = 0.03 * std::sin(3.0 * (u + 2 * v));
            pivots += "<Keystone2Pivot u_coord=\"" + std::to_string(s) + "\" v_coord=\"" + std::to_string(t) +
                      "\"><Pivot transX=\"" + std::to_string(s - 0.5 + bend) + "\" transY=\"" +
                      std::to_string(0.5 - t - bend) + "\"/></Keystone2Pivot>";
        }
    }
    const std::string surface = "<Keystone2Element iprecision=\"" +
                                std::to_string(qvl_keystone2element::highest_precision) + "\" inumpivots=\"" +
                                std::to_string(side) + "\" type=\"0\"><Pivot transX=\"0.5\" transY=\"0.5\"/>" +
                                pivots + "</Keystone2Element>";
    std::string layout = "<QuorvelleKeystone2File Version=\"2008\">";
    for (int i = 0; i < layout_surfaces; ++i)
        layout += surface;
    return layout + "</QuorvelleKeystone2File>";
}

// The hostile harness's layout of DMX grabbers: the most surfaces, each an
// Art-Net grabber whose fixture holds its share of the most fixture
// channels of a layout.
constexpr int grabber_channels = int(qvl_keystone2::most_file_fixture_channels / qvl_keystone2::most_file_elements);

std::string layout_of_dmx_grabbers(int start_universe)
{
    std::string channels;
    for (int c = 0; c < grabber_channels; ++c)
        channels += "<QVL_DMX_FixtureChannel Name=\"R\" ValueType=\"1\"/>";
    std::string corners;
    for (const char* u : {"0", "1"})
        for (const char* v : {"0", "1"})
            corners += std::string("<Keystone2Pivot u_coord=\"") + u + "\" v_coord=\"" + v + "\"/>";
    const std::string grabber =
        "<Keystone2Grabber_DMX dmx_start_value=\"" + std::to_string(start_universe) +
        "\" dmx_sendtype=\"1\" size_x=\"16\" size_y=\"8\"><QVL_DMX_Fixture Name=\"f\" Matrix_XSiyze=\"1\" "
        "Matrix_YSiyze=\"1\"><QVL_DMX_SubFixture>" +
        channels +
        "</QVL_DMX_SubFixture></QVL_DMX_Fixture><Keystone2Element iprecision=\"4\" inumpivots=\"2\" type=\"0\">"
        "<Pivot transX=\"0.5\" transY=\"0.5\"/>" +
        corners + "</Keystone2Element></Keystone2Grabber_DMX>";
    std::string layout = "<QuorvelleKeystone2File Version=\"2008\">";
    for (int i = 0; i < qvl_keystone2::most_file_elements; ++i)
        layout += grabber;
    return layout + "</QuorvelleKeystone2File>";
}

// How often the text occurs in the file.
size_t occurrences(const std::string& file, const std::string& text)
{
    const std::string held = qvl_read_file(file);
    size_t count = 0;
    for (size_t at = held.find(text); at != std::string::npos; at = held.find(text, at + text.size()))
        ++count;
    return count;
}

// The objects each script of the mapping files below holds, and the
// scripts' memory bound, which holds the three devices' sets of such scripts
// (about 200 MB) with room, but not two such sets. A script's call may take
// 150 ms of processor time: the engine's own collections that a start meets
// took one past the default 50 ms on a busy machine.
constexpr int kept_objects = 2000;
constexpr int scripts_memory_mb = 320;
constexpr int script_call_ms = 150;
// The devices whose mapping files a show-file list names, in the order in
// which it loads them.
const qvl_showfile::member mapped_devices[] = {qvl_showfile::midifile, qvl_showfile::dmxfile,
                                               qvl_showfile::keyboardfile};

// A mapping file of the most lines with a script, on the key pairs (1, n),
// each script holding kept_objects objects and telling the OSC dump on the
// port that it started and, in its first on_always, that it runs (under the
// address given, with its index counted from the first one given).
std::string scripted_mapping_file(int port, const std::string& address, int first)
{
    std::string lines;
    for (int n = 0; n < int(qvl_iomapline::most_file_scripts); ++n) {
        const std::string send = "qvl.send_osc('127.0.0.1', " + std::to_string(port) + ", '" + address;
        const std::string index = std::to_string(first + n);
        const std::string script = "var kept = [];\nfor (var i = 0; i < " + std::to_string(kept_objects) +
                                   "; ++i)\n    kept.push({n: i});\nvar ran = false;\n" + send + "/started', 'i', " +
                                   index + ");\nfunction on_always() { if (!ran) { ran = true; " + send +
                                   "/runs', 'i', " + index + "); } }";
        lines += "<iomapline keyA=\"1\" keyB=\"" + std::to_string(n) + "\" receiver=\"/qvl/none\" script=\"" +
                 encode_script_text(wxString::FromUTF8(script)).utf8_string() + "\"/>";
    }
    return "<config0>" + lines + "</config0>";
}

// A show-file list naming the mapping files of the name in the folder, one
// for each device, and those files; each device's scripts count on from the
// previous device's.
std::string mapping_showfile(const qvl_temp_resources& resources, const std::string& name,
                             const std::function<std::string(int first)>& file)
{
    qvl_showfile list;
    int first = 0;
    for (const qvl_showfile::member device : mapped_devices) {
        const std::string path = resources.folder() + "/" + name + std::to_string(int(device)) + ".mappings";
        resources.write(name + std::to_string(int(device)) + ".mappings", file(first));
        list.paths[device] = wxString::FromUTF8(path);
        first += int(qvl_iomapline::most_file_scripts);
    }
    const std::string path = resources.folder() + "/" + name + ".qvlshowfile";
    EXPECT_TRUE(list.write(wxString::FromUTF8(path)));
    return path;
}

// The numbers the dump heard under the address, in the order they came.
std::vector<int> heard_numbers(const qvl_oscdump& dump, const std::string& address)
{
    std::vector<int> numbers;
    const std::string start = address + " i ";
    for (const std::string& line : dump.lines()) {
        if (line.rfind(start, 0) == 0)
            numbers.push_back(std::stoi(line.substr(start.size())));
    }
    return numbers;
}

// The editor's playlist.
qvl_playlist& the_playlist()
{
    return dynamic_cast<qvl_playlist&>(*qvl_editor::instance()->playlist());
}

// Makes the playlist's first page the largest playlist, 10 x 2500 text cells
// of every attribute (17 MB), writes it to the file and makes the page a
// single cell again: the text written.
std::string write_largest_playlist(qvl_playlist& playlist, const std::string& file)
{
    qvl_playlistcontainer& page = playlist.page(0);
    page.resize(largest_playlist_columns, largest_playlist_rows);
    for (int c = 0; c < largest_playlist_columns; ++c) {
        for (int r = 0; r < largest_playlist_rows; ++r) {
            qvl_playlistitem& cell = *page.cell_at(c, r);
            cell.type = qvl_playlistitem::type_trigger;
            cell.preload_trigger_text_or_media = "text";
            cell.set_text(wxString::Format("Line %d of column %d", r + 1, c + 1));
        }
    }
    EXPECT_TRUE(playlist.save_file(wxFileName(wxString::FromUTF8(file))));
    const std::string written = playlist.document_text();
    page.resize(1, 1);
    return written;
}

// A playlist of 100,000 cells in a row: refused once it is parsed, as its
// page would have more than 100 columns.
std::string playlist_of_one_long_row()
{
    std::string cells = "<quorvelle_playlist_file><QuorvellePlaylistContainerVersion2>";
    for (int i = 0; i < refused_playlist_columns; ++i)
        cells += "<PlaylistContainerCol><PlaylistItem Type=\"1\" PreloadTriggerTextOrMedia=\"text\"/></PlaylistContainerCol>";
    return cells + "</QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>";
}

// A mapping file of the most lines, without scripts, on the key pairs (1, n).
std::string longest_mapping_file()
{
    std::string lines;
    for (int n = 0; n < int(qvl_iomapline::most_file_lines); ++n)
        lines += "<iomapline keyA=\"1\" keyB=\"" + std::to_string(n) + "\" receiver=\"/qvl/none\"/>";
    return "<config0>" + lines + "</config0>";
}

// Whether a line of the log holds the text.
bool logged(const qvl_recorded_log& log, const std::string& text)
{
    const std::vector<std::string> texts = log.texts();
    return std::any_of(texts.begin(), texts.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Sends the file to the program on the port as a show file to load.
void send_showfile(int port, const std::string& file)
{
    EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", file}), 0);
}

} // namespace

// A set of the most patches of a track of two layers, each as the program
// writes it, and the harness's costly set (a patch of 16 tracks of 8 layers,
// then 999 patches of 3 tracks of 8 layers), each loaded as a show file over
// OSC while the open set is the other, then its second patch and its first
// played: each loads whole, and no frame step held the main thread for
// more than 0.25 s of its processor time.
TEST(big_load_program, sets_of_the_most_patches_load_over_osc_without_a_long_frame_step)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    // Not the first start, which plays the demo.
    resources.write_user_data(qvl_set::last_set_name, "<QuorvelleSet_V2_0></QuorvelleSet_V2_0>");
    const std::string pictures[] = {resources.folder() + "/media/left.png", resources.folder() + "/media/right.png"};
    resources.write("media/left.png", two_colour_png(64, 32, {200, 100, 40, 255}, {40, 100, 200, 255}));
    resources.write("media/right.png", two_colour_png(64, 32, {20, 200, 40, 255}, {240, 10, 20, 255}));
    const std::string one = resources.folder() + "/one.qvs";
    const std::string written = resources.folder() + "/written.qvs";
    const std::string costly = resources.folder() + "/costly.qvs";
    resources.write("costly.qvs", fullest_patch_then_most_patches(pictures[0]));
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        qvl_set* set = qvl_set::instance();
        ASSERT_TRUE(set);
        for (int slot = 0; slot < 2; ++slot)
            add_picture_layer(pictures[slot], slot);
        EXPECT_TRUE(qvl_run_frames(5));
        wxString offered;
        wxTEST_DIALOG(set->create_patch(1), wxExpectModal<wxTextEntryDialog>(offered, "two layers"));
        ASSERT_TRUE(set->save_set_file(one));
        resources.write("written.qvs", repeated_patch(one, qvl_set::most_patches));
        const auto send = [port](const char* address, const char* type, const std::string& value) {
            EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), address, type, value}), 0);
        };
        qvl_recorded_log log;
        for (const std::string& file : {written, costly, written}) {
            SCOPED_TRACE(file);
            const wxString name = wxFileName(wxString::FromUTF8(file)).GetFullName();
            send("/qvl/master/load_showfile", "s", file);
            ASSERT_TRUE(qvl_run_events_until([&] {
                return set->current_file().GetFullName() == name && !set->loading_in_steps();
            }));
            EXPECT_EQ(set->patch_count(), size_t(qvl_set::most_patches));
            send("/qvl/set", "f", "2");
            EXPECT_TRUE(qvl_run_events_until([&] { return set->current_index() == 1; }));
            send("/qvl/set", "f", "1");
            EXPECT_TRUE(qvl_run_events_until([&] { return set->current_index() == 0; }));
            EXPECT_TRUE(qvl_run_frames(5));
        }
        EXPECT_TRUE(log.long_steps.empty()) << ::testing::PrintToString(log.long_step_texts());
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// The largest playlist, a page of 10 x 2500 text cells of every attribute
// (17 MB), then a file of 100,000 cells in a row, refused once it is parsed,
// each loaded as a show file over OSC: the first loads whole, the second is
// named in the log and leaves it as it was, the show counts as half loaded
// while a load is under way, and no frame step held the main thread for more
// than 0.25 s of its processor time (read and parsed in the step that asked
// for them, they took 0.75 s and 0.27 s).
TEST(big_load_program, the_largest_playlist_and_one_refused_once_parsed_load_over_osc_without_a_long_frame_step)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_user_data(qvl_set::last_set_name, "<QuorvelleSet_V2_0></QuorvelleSet_V2_0>");
    const std::string largest = resources.folder() + "/largest.qvlplaylist";
    const std::string refused = resources.folder() + "/row.qvlplaylist";
    resources.write("row.qvlplaylist", playlist_of_one_long_row());
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        auto& playlist = the_playlist();
        const std::string written = write_largest_playlist(playlist, largest);
        const auto send = [port](const std::string& file) { send_showfile(port, file); };
        // Whether the show counted as half loaded in every frame while the
        // load was under way.
        const auto loaded_held = [&playlist](const std::function<bool()>& loaded) {
            bool held = true;
            EXPECT_TRUE(qvl_run_events_until([&] {
                held = held && (!playlist.loading_in_steps() || qvl_load_under_way::any());
                return loaded();
            }));
            return held;
        };
        qvl_recorded_log log;
        send(largest);
        EXPECT_TRUE(loaded_held([&playlist] {
            return playlist.current_file().GetFullName() == "largest.qvlplaylist" && !playlist.loading_in_steps();
        }));
        EXPECT_EQ(playlist.cell_count(), qvl_playlist_bounds::max_cells);
        EXPECT_TRUE(playlist.document_text() == written) << "loaded as it was saved";
        send(refused);
        EXPECT_TRUE(loaded_held([&log] { return !log.lines.empty(); }));
        const std::vector<std::string> texts = log.texts();
        ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
        EXPECT_NE(texts[0].find("Could not load playlist " + refused + ": its page 1 would have more than 100 columns"),
                  std::string::npos)
            << texts[0];
        EXPECT_EQ(playlist.current_file().GetFullName(), "largest.qvlplaylist");
        EXPECT_TRUE(playlist.document_text() == written) << "the refused file changed nothing";
        EXPECT_TRUE(qvl_run_frames(5));
        for (const std::string& text : log.texts())
            EXPECT_EQ(text.find("A frame step held the main thread"), std::string::npos) << text;
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// The harness's costly layout loaded as a remote control program loads a
// layout over OSC, then drawn on: no frame step after the first that draws
// it held the main thread for more than 0.25 s of its processor time.
// Evaluating its surfaces' meshes in every frame held each step for over a
// second on the software renderer.
TEST(big_load_program, the_layout_of_the_finest_surfaces_loads_over_osc_and_draws_without_a_long_frame_step)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write("costly.qvlkeystone2", layout_of_finest_surfaces());
    const std::string layout = resources.folder() + "/costly.qvlkeystone2";
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        ASSERT_TRUE(qvl_run_frames(3));
        qvl_keystone2* keystone = qvl_keystone2::of_editor();
        ASSERT_NE(keystone, nullptr);
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_keystonefile", "s", layout}), 0);
        ASSERT_TRUE(qvl_run_events_until([&] {
            return keystone->current_file().GetFullPath() == wxString::FromUTF8(layout) &&
                   keystone->elements().size() == size_t(layout_surfaces);
        }));
        for (const qvl_ptr<qvl_keystone2element>& surface : keystone->elements())
            EXPECT_EQ(surface->iprecision, qvl_keystone2element::highest_precision);
        // The first frame that draws the layout is left out: the software
        // renderer then also grows its memory for the layout's half a
        // million triangles, which alone holds that step longer than the
        // bound. The watch names a cause once a minute: each frame after it
        // is timed here, on the same clock.
        ASSERT_TRUE(qvl_run_frames(1));
        int64_t longest_ns = 0;
        for (int frame = 0; frame < 20; ++frame) {
            const int64_t started_ns = qvl_thread_processor_ns();
            ASSERT_TRUE(qvl_run_frames(1));
            longest_ns = std::max(longest_ns, qvl_thread_processor_ns() - started_ns);
        }
        EXPECT_LT(longest_ns, qvl_step_watch::long_step_ns);
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// The layout of the most DMX grabbers with the most fixture channels,
// loaded over OSC, then another start universe given to its first grabber:
// the show's state keeps each whole, and no frame step held the main thread
// for more than 0.25 s of its processor time (with 16,384 channels, which a
// layout held before, the show's state printed the whole 6 MB layout in
// each look to see whether it changed: 0.1 to 0.22 s on an idle machine, a
// second on a busy one).
TEST(big_load_program, the_layout_of_the_most_dmx_grabbers_is_kept_over_frame_steps_without_a_long_one)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write("grabbers.qvlkeystone2", layout_of_dmx_grabbers(0));
    const std::string layout = resources.folder() + "/grabbers.qvlkeystone2";
    const std::string kept = resources.data_folder() + "/.lastkeystone.qvlkeystone2";
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        ASSERT_TRUE(qvl_run_frames(3));
        qvl_keystone2* keystone = qvl_keystone2::of_editor();
        ASSERT_NE(keystone, nullptr);
        qvl_recorded_log log;
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_keystonefile", "s", layout}), 0);
        ASSERT_TRUE(qvl_run_events_until([&] {
            return occurrences(kept, "<QVL_DMX_FixtureChannel ") ==
                   size_t(grabber_channels) * size_t(qvl_keystone2::most_file_elements);
        }));
        EXPECT_EQ(occurrences(kept, "<Keystone2Grabber_DMX dmx_start_value=\"0\""),
                  size_t(qvl_keystone2::most_file_elements));
        auto& first = dynamic_cast<qvl_keystone2grabber_dmx&>(*keystone->elements().front());
        first.start_value = 1;
        ASSERT_TRUE(qvl_run_events_until(
            [&] { return occurrences(kept, "<Keystone2Grabber_DMX dmx_start_value=\"1\"") == 1; }));
        EXPECT_EQ(occurrences(kept, "<QVL_DMX_FixtureChannel "),
                  size_t(grabber_channels) * size_t(qvl_keystone2::most_file_elements));
        EXPECT_TRUE(log.long_steps.empty()) << ::testing::PrintToString(log.long_step_texts());
        // Saved, so that Exit asks only whether to shut down.
        EXPECT_TRUE(keystone->save_file(wxFileName(wxString::FromUTF8(layout))));
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// A packed show of 680,000 empty entries (a 64-bit zip archive of 61 MB,
// near the bound on an archive's size), then a set and a packed show of one
// patch, each sent as a show file over OSC: the archive is refused by name
// before the set sent right after it loads (loads run in the order asked
// for), the packed show loads and the window title names it, and no frame step
// held the main thread for more than 0.25 s of its processor time.
TEST(big_load_program, a_packed_show_of_the_most_empty_entries_is_refused_over_osc_without_a_long_frame_step)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_user_data(qvl_set::last_set_name, "<QuorvelleSet_V2_0></QuorvelleSet_V2_0>");
    const std::string entries = resources.folder() + "/entries.qvl";
    const std::string set_file = resources.folder() + "/two.qvs";
    const std::string show = resources.folder() + "/show.qvl";
    resources.write("entries.qvl", empty_entries_archive(680000));
    ASSERT_GT(std::filesystem::file_size(entries), qvl_packedshow::max_archive_bytes * 9 / 10);
    const std::string patch = "<QuorvellePatch_V2_0 fade_in_mode=\"Plain\" fade_in_time=\"0\" keep_running=\"0\" title=\"p\" />";
    resources.write("two.qvs", "<QuorvelleSet_V2_0>" + patch + patch + "</QuorvelleSet_V2_0>");
    resources.write("show.qvl", qvl_packedshow::write_entries({{"qvl_saved.qvs", "<QuorvelleSet_V2_0>" + patch +
                                                                                       "</QuorvelleSet_V2_0>"}}));
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        qvl_set* set = qvl_set::instance();
        ASSERT_TRUE(set);
        const std::string refusal = "The packed show was not loaded, as it holds more than 256 entries";
        const auto send = [port](const std::string& file) { send_showfile(port, file); };
        qvl_recorded_log log;
        send(entries);
        send(set_file);
        bool refused_first = false;
        ASSERT_TRUE(qvl_run_events_until([&] {
            refused_first = logged(log, refusal);
            return set->current_file().GetFullName() == "two.qvs";
        }));
        EXPECT_TRUE(refused_first) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(set->patch_count(), 2u);
        send(show);
        ASSERT_TRUE(qvl_run_events_until([&] {
            return the_app()->main_frame()->GetTitle().Contains("show.qvl") && !set->loading_in_steps();
        }));
        EXPECT_TRUE(logged(log, refusal + ", more than the documents of a show; save the show with File > Save as.. to "
                                          "pack it: " + entries))
            << ::testing::PrintToString(log.texts());
        EXPECT_EQ(set->patch_count(), 1u);
        EXPECT_TRUE(qvl_run_frames(5));
        EXPECT_TRUE(log.long_steps.empty()) << ::testing::PrintToString(log.long_step_texts());
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// A packed show whose set (the harness's costly set), playlist (the
// largest) and DMX mappings (the most lines) are at their bounds, then one of a set of two patches and a
// playlist refused once it is parsed, and a set file right after it, each
// sent as a show file over OSC: the first loads whole and the window title
// names it; the second is refused by name, before the set after it loads,
// and changes nothing; and no frame step held the main thread for more than
// 0.25 s of its processor time. Checked in the step that found the archive
// read, the first packed show's documents held it for 0.9 s, the second's
// for 0.43 s.
TEST(big_load_program, a_packed_show_of_documents_at_their_bounds_loads_over_osc_and_one_refused_changes_nothing)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_user_data(qvl_set::last_set_name, "<QuorvelleSet_V2_0></QuorvelleSet_V2_0>");
    const std::string picture = resources.folder() + "/media/left.png";
    resources.write("media/left.png", two_colour_png(64, 32, {200, 100, 40, 255}, {40, 100, 200, 255}));
    const std::string at_bounds = resources.folder() + "/bounds.qvl";
    const std::string refused = resources.folder() + "/refused.qvl";
    const std::string set_file = resources.folder() + "/two.qvs";
    const std::string patch = "<QuorvellePatch_V2_0 fade_in_mode=\"Plain\" fade_in_time=\"0\" keep_running=\"0\" title=\"p\" />";
    const std::string two_patches = "<QuorvelleSet_V2_0>" + patch + patch + "</QuorvelleSet_V2_0>";
    resources.write("two.qvs", two_patches);
    resources.write("refused.qvl", qvl_packedshow::write_entries({{"qvl_saved.qvs", two_patches},
                                                                   {"qvl_saved.qvlplaylist", playlist_of_one_long_row()}}));
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        qvl_set* set = qvl_set::instance();
        ASSERT_TRUE(set);
        qvl_playlist& playlist = the_playlist();
        const std::string written = write_largest_playlist(playlist, resources.folder() + "/largest.qvlplaylist");
        resources.write("bounds.qvl", qvl_packedshow::write_entries({{"qvl_saved.qvs", fullest_patch_then_most_patches(picture)},
                                                                      {"qvl_saved.qvlplaylist", written},
                                                                      {"qvl_saved.dmxmappings", longest_mapping_file()}}));
        const auto title = [] { return the_app()->main_frame()->GetTitle(); };
        qvl_recorded_log log;
        send_showfile(port, at_bounds);
        ASSERT_TRUE(qvl_run_events_until([&] {
            return title().Contains("bounds.qvl") && !set->loading_in_steps() && !playlist.loading_in_steps();
        }));
        EXPECT_EQ(set->patch_count(), size_t(qvl_set::most_patches));
        EXPECT_EQ(playlist.cell_count(), qvl_playlist_bounds::max_cells);
        EXPECT_TRUE(playlist.document_text() == written) << "loaded as it was saved";
        EXPECT_TRUE(the_dmx_device->has_lines(1, int(qvl_iomapline::most_file_lines) - 1));
        const std::string refusal = "The packed show " + refused + " was not loaded, as its document "
                                    "qvl_saved.qvlplaylist cannot be read: its page 1 would have more than 100 columns";
        send_showfile(port, refused);
        send_showfile(port, set_file);
        bool refused_first = false;
        size_t patches_when_refused = 0;
        wxString title_when_refused;
        ASSERT_TRUE(qvl_run_events_until([&] {
            if (!refused_first && logged(log, refusal)) {
                refused_first = true;
                patches_when_refused = set->patch_count();
                title_when_refused = title();
            }
            return set->current_file().GetFullName() == "two.qvs" && !set->loading_in_steps();
        }));
        EXPECT_TRUE(refused_first) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(patches_when_refused, size_t(qvl_set::most_patches)) << "the refused show changed nothing";
        EXPECT_TRUE(title_when_refused.Contains("bounds.qvl")) << title_when_refused;
        EXPECT_EQ(set->patch_count(), 2u);
        EXPECT_TRUE(playlist.document_text() == written) << "the refused show changed nothing";
        EXPECT_TRUE(qvl_run_frames(5));
        EXPECT_TRUE(log.long_steps.empty()) << ::testing::PrintToString(log.long_step_texts());
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// Mapping files of 256 lines (the most with a script) for MIDI, DMX and the
// keyboard, named by a show-file list loaded over OSC into sets without
// scripts, then other such files in place of their 768 running scripts, then
// files without scripts in place of those: every script starts, in the order
// of its files, and runs, and no frame step held the main thread for more
// than 0.25 s of its processor time. The scripts that ended were collected together where the new ones
// brought the memory to its bound: that step took 0.47 to 0.58 s.
TEST(big_load_program, mapping_files_of_the_most_scripts_start_and_end_over_frame_steps)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string more = "<io><script memory_limit_mb=\"" + std::to_string(scripts_memory_mb) +
                             "\" time_limit_ms=\"" + std::to_string(script_call_ms) + "\"/></io>";
    const int result = osc_program_run(resources, more, [&](int port, qvl_oscdump& dump) {
        const std::string none = mapping_showfile(resources, "none", [](int) { return "<config0></config0>"; });
        const std::vector<std::string> words = {"first", "second"};
        std::vector<std::string> lists;
        for (const std::string& word : words) {
            lists.push_back(mapping_showfile(resources, word, [&dump, &word](int first) {
                return scripted_mapping_file(dump.port(), "/" + word, first);
            }));
        }
        const auto send = [port](const std::string& file) { send_showfile(port, file); };
        std::vector<int> in_order(std::size(mapped_devices) * qvl_iomapline::most_file_scripts);
        for (size_t n = 0; n < in_order.size(); ++n)
            in_order[n] = static_cast<int>(n);
        ASSERT_TRUE(qvl_run_frames(2));
        qvl_recorded_log log;
        for (size_t set = 0; set < words.size(); ++set) {
            const std::string& word = words[set];
            SCOPED_TRACE(word);
            send(lists[set]);
            EXPECT_TRUE(qvl_run_events_until([&] {
                return heard_numbers(dump, "/" + word + "/runs").size() == in_order.size();
            })) << heard_numbers(dump, "/" + word + "/runs").size() << " scripts run";
            EXPECT_EQ(heard_numbers(dump, "/" + word + "/started"), in_order);
            std::vector<int> running = heard_numbers(dump, "/" + word + "/runs");
            std::sort(running.begin(), running.end());
            EXPECT_EQ(running, in_order);
        }
        send(none);
        EXPECT_TRUE(qvl_run_events_until([] {
            return !the_midi_device->has_lines(1, 0) && !the_dmx_device->has_lines(1, 0) &&
                   !the_keyboard_device->has_lines(1, 0);
        }));
        // Each frame step collects at least one lot of the scripts that ended.
        EXPECT_TRUE(qvl_run_frames(int(in_order.size() / qvl_scriptlimits::zones_per_collection)));
        EXPECT_EQ(heard_numbers(dump, "/second/runs").size(), in_order.size()) << "each ran once";
        EXPECT_TRUE(log.long_steps.empty()) << ::testing::PrintToString(log.long_step_texts());
        for (const std::string& text : log.texts())
            EXPECT_EQ(text.find("was stopped"), std::string::npos) << text;
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}
