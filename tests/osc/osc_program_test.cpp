#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_error_rate.h"
#include "core/qvl_globals.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_showfile.h"
#include "core/qvl_utils.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iotuio.h"
#include "io/qvl_osc.h"
#include "io/qvl_scriptbudget.h"
#include "io/qvl_scriptlimits.h"
#include "io/qvl_scripttext.h"
#include "keystone/qvl_animationcontroller.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2element.h"
#include "keystone/qvl_keystone2pivot.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "tests/mixer/packed_archive.h"
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/mixer/qvl_written_set.h"
#include "tests/osc/qvl_osc_program.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_demo_pictures.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_watched_fifo.h"
#include "tests/support/qvl_window_pixels.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>
#include <oscpack/osc/OscOutboundPacketStream.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

// A keyboard mapping line on the key pair (1, n) that carries the script.
std::string osc_program_scripted_line(int n, const char* script)
{
    return "<iomapline keyA=\"1\" keyB=\"" + std::to_string(n) + "\" receiver=\"/qvl/none\" script=\"" +
           encode_script_text(script).utf8_string() + "\"/>";
}

// A datagram of the 32-bit words, each in network order.
std::vector<char> osc_program_words(std::initializer_list<uint32_t> words)
{
    std::vector<char> bytes;
    for (const uint32_t word : words)
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>(word >> shift));
    return bytes;
}

std::vector<char> osc_program_joined(std::vector<char> first, const std::vector<char>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The datagrams whose type tags end, for the OSC reader, at a later word
// than at their first zero byte, followed by blob sizes far beyond the
// datagram: alone, inside a bundle, and to a layer's opacity.
std::vector<std::vector<char>> osc_program_lying_datagrams()
{
    const std::vector<char> loose_blobs = osc_program_words(
        {0x2f780000, 0x2c626262, 0x0058595a, 0x00000008, 0x7fffff00, 0x7ffffff0, 0x00000000, 0x00000000});
    std::string address = "/qvl/track/1/layer/1/opacity";
    address.resize(32, '\0');
    return {
        loose_blobs,
        osc_program_joined(osc_program_joined(std::vector<char>{'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'},
                                              osc_program_words({0, 1, static_cast<uint32_t>(loose_blobs.size())})),
                           loose_blobs),
        osc_program_joined(std::vector<char>(address.begin(), address.end()),
                           osc_program_words({0x2c620058, 0x00000000, 0x7ffffff0})),
    };
}

// How many refused messages the log has counted.
size_t osc_program_refused(const qvl_recorded_log& log)
{
    const wxString start = "OSC: messages refused as not well-formed OSC: ";
    size_t refused = 0;
    for (const wxString& line : log.lines) {
        unsigned long count = 0;
        if (line.StartsWith(start) && line.substr(start.size()).BeforeFirst(',').ToULong(&count))
            refused += count;
    }
    return refused;
}

// In the script: the output window's picture as a grid of colours.
std::vector<std::array<uint8_t, 3>> osc_program_output_grid()
{
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    output->Refresh();
    qvl_run_frames(2);
    return window_grid(output);
}

// In the script: whether the output window shows a picture of several
// colours that moves on, as the demo's does.
bool osc_program_plays_the_demo()
{
    std::vector<std::array<uint8_t, 3>> first;
    const bool picture = qvl_run_events_until([&] {
        first = osc_program_output_grid();
        return std::set<std::array<uint8_t, 3>>(first.begin(), first.end()).size() > 1;
    });
    return picture && qvl_run_events_until([&] { return osc_program_output_grid() != first; });
}

// In the script: whether a line of the log holds the text.
bool osc_program_logged(const qvl_recorded_log& log, const std::string& text)
{
    const std::vector<std::string> lines = log.texts();
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

// Messages of a flood, each an address and its text arguments.
using osc_program_flood = std::vector<std::pair<std::string, std::vector<std::string>>>;

// The messages as one bundle, one datagram; empty when they do not fit.
std::vector<char> osc_program_bundle(const osc_program_flood& messages)
{
    std::vector<char> buffer(qvl_osc::datagram_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    try {
        stream << osc::BeginBundleImmediate;
        for (const auto& [address, arguments] : messages) {
            stream << osc::BeginMessage(address.c_str());
            for (const std::string& argument : arguments)
                stream << argument.c_str();
            stream << osc::EndMessage;
        }
        stream << osc::EndBundle;
    } catch (const osc::OutOfBufferMemoryException&) {
        return {};
    }
    return std::vector<char>(stream.Data(), stream.Data() + stream.Size());
}

// In the script: a flood of 500 requests at each of three load addresses,
// sent as one datagram while the program waits, so that one frame step
// receives them all: show files, keystone layouts (made here) and a
// picture for track 1's first layer, each flood alternating between a file
// its load refuses by name and the file that is last requested. They must
// coalesce: the newest request of a kind replaces the one that waits, so
// that no refused file is loaded (and named), memory never rises by 200 MB,
// the program draws on, and what it holds at the end is the last request of
// each kind; the last show then plays.
void osc_program_flood_loads(int port, const std::string& folder, const std::string& refused_set)
{
    qvl_set* set = qvl_set::instance();
    qvl_keystone2& keystone = qvl_editor::instance()->keystone();
    const std::string layout = folder + "/loads/b.qvlkeystone2";
    ASSERT_TRUE(keystone.save_file(wxFileName(wxString::FromUTF8(layout))));
    const std::string refused_layout = folder + "/loads/refused.qvlkeystone2";
    std::ofstream(refused_layout) << "<QuorvelleKeystone2File Version=\"-7\"/>";
    const std::string refused_picture = folder + "/loads/huge.png";
    std::ofstream(refused_picture, std::ios::binary) << qvl_source_file("fuzz/corpus/picture_fuzz/stated_60000.png");
    const std::string show = folder + "/loads/other.qvs";
    const std::string picture = folder + "/demo/stills/sun.png";
    const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->tracks().at(0)->layer_at(0);
    ASSERT_TRUE(layer);
    const struct {
        const char* address;
        std::vector<std::string> refused;
        std::vector<std::string> last;
        std::function<bool()> holds_the_last;
    } floods[] = {
        {"/qvl/master/load_showfile", {refused_set}, {show},
         [&] { return set->current_file().GetFullPath() == wxString::FromUTF8(show); }},
        {"/qvl/master/load_keystonefile", {refused_layout}, {layout},
         [&] { return keystone.current_file().GetFullPath() == wxString::FromUTF8(layout); }},
        {"/qvl/track/1/layer/1", {"load", refused_picture}, {"load", picture}, [&] {
             const qvl_ptr<qvl_clip> clip = layer->get_clip();
             return clip && clip->get_media() && clip->get_media()->file_name == wxString::FromUTF8(picture);
         }},
    };
    const int flood = 500;
    qvl_recorded_log log;
    const size_t before = qvl_resident_memory();
    const size_t most_growth = size_t(200) << 20;
    const size_t growth = qvl_peak_memory_growth([&] {
        for (const auto& kind : floods) {
            SCOPED_TRACE(kind.address);
            ASSERT_FALSE(kind.holds_the_last());
            osc_program_flood messages;
            for (int i = 0; i < flood; ++i)
                messages.push_back({kind.address, i % 2 == 0 ? kind.refused : kind.last});
            const std::vector<char> datagram = osc_program_bundle(messages);
            ASSERT_FALSE(datagram.empty()) << "one datagram";
            qvl_send_udp(datagram, port);
            EXPECT_TRUE(qvl_run_events_until(kind.holds_the_last));
        }
    });
    EXPECT_TRUE(qvl_run_frames(5)) << "the program draws on";
    for (const std::string& refused : {refused_set, refused_layout, refused_picture})
        EXPECT_FALSE(osc_program_logged(log, refused)) << ::testing::PrintToString(log.texts());
    EXPECT_LT(growth, most_growth);
    EXPECT_LT(qvl_resident_memory(), before + most_growth);
    for (const auto& kind : floods)
        EXPECT_TRUE(kind.holds_the_last()) << kind.address;
    EXPECT_EQ(set->patch_count(), 3u);
    EXPECT_EQ(set->patch_at(0)->title(), "other");
    EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture));
    EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/set", "f", "1"}), 0);
    EXPECT_TRUE(osc_program_plays_the_demo()) << "the last show plays";
}

} // namespace

TEST(osc_program, own_display_the_send_tool_darkens_the_output_and_sets_the_machine_clock)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const int result = osc_program_run(resources, "", [](int port, qvl_oscdump& dump) {
        ASSERT_TRUE(qvl_run_frames(3));
        qvl_trackmanager* manager = qvl_trackmanager::instance();
        ASSERT_NE(manager, nullptr);
        qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
        const wxSize size = output->GetClientSize();
        const wxPoint centre(size.x / 2, size.y / 2);
        qvl_solid_media media(64, 64, {200, 100, 40, 255});
        qvl_clip* clip = new qvl_clip;
        clip->set_media(&media);
        const qvl_ptr<qvl_layer> layer = manager->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
        ASSERT_TRUE(layer);
        layer->select_scale_mode(qvl_layer::scale_fill);
        const auto shown_until = [&](const std::function<bool(const std::array<uint8_t, 3>&)>& done) {
            std::array<uint8_t, 3> shown{};
            for (int wait = 0; wait < 100 && !done(shown = window_pixel(output, centre.x, centre.y)); ++wait) {
                output->Refresh();
                qvl_run_frames(2);
            }
            return shown;
        };
        const auto orange = shown_until([](const auto& pixel) { return pixel[0] >= 190; });
        EXPECT_NEAR(orange[0], 200, 2);
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/track/1/layer/1/opacity", "f", "0"}), 0);
        const auto black = shown_until([](const auto& pixel) { return pixel[0] == 0; });
        EXPECT_EQ(black, (std::array<uint8_t, 3>{0, 0, 0}));

        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/sync", "si", "MSGID7", "1000"}), 0);
        qvlGLCanvas* canvas = the_main_canvas();
        for (int wait = 0; wait < 100 && canvas->sync_hold() == 0; ++wait)
            qvl_run_events(50);
        const int64_t hold = canvas->sync_hold();
        EXPECT_LE(hold, 250);
        EXPECT_GT(hold, 125) << "the hold began a few frames ago";
        const int64_t frames = frame_counter;
        EXPECT_TRUE(qvl_run_frames(25));
        EXPECT_EQ(canvas->canvas_clock(), 1000) << "held while the hold runs";
        EXPECT_NEAR(hold - canvas->sync_hold(), frame_counter - frames, 1) << "the hold counts the frames drawn";
        EXPECT_TRUE(dump.wait_for_line("/qvl/reply ssth \"MSGID7\" \"/qvl/sync\""));

        manager->delete_layer(layer);
        qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
        qvl_run_events(100);
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// Two scripts that never end, one at its top level (run at start-up) and one
// in on_always (run every frame): each is stopped at its time bound, and the
// program goes on drawing and answers a clock request.
TEST(osc_program, scripts_that_never_end_are_stopped_and_the_program_draws_and_answers_sync)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string lines = "<keyboardmappings currentconfig=\"0\"><config0>" +
                              osc_program_scripted_line(7, "var n = 0;\nwhile (true) { n++; }") +
                              osc_program_scripted_line(8, "var n = 0;\nfunction on_always() { while (true) { n++; } }") +
                              "</config0></keyboardmappings>";
    const int result = osc_program_run(resources, lines, [](int port, qvl_oscdump& dump) {
        EXPECT_TRUE(qvl_run_frames(25)) << "the program draws";
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/sync", "si", "MSGID3", "1000"}), 0);
        EXPECT_TRUE(qvl_run_events_until(
            [&] { return dump.count_beginning("/qvl/reply ssth \"MSGID3\" \"/qvl/sync\"") == 1; }));
        EXPECT_TRUE(qvl_run_frames(25)) << "and goes on drawing";
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

TEST(osc_program, own_display_the_keystone_animator_address_blends_the_pivots_between_their_states)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const int result = osc_program_run(resources, "", [](int port, qvl_oscdump&) {
        ASSERT_TRUE(qvl_run_frames(3));
        qvl_keystone2& keystone = qvl_editor::instance()->keystone();
        if (keystone.elements().empty())
            keystone.create_element(_("Keystone"));
        const qvl_keystone2element& surface = *keystone.elements().front();
        qvl_animationcontroller& animator = keystone.animation_controller();
        for (size_t i = 0; i < 2; ++i) {
            qvl_keystone2pivot& pivot = *surface.pivot(i);
            pivot.trans_x = 0.2f;
            pivot.store_state(0);
            pivot.trans_x = 0.6f;
            pivot.store_state(1);
            animator.add_member(&pivot);
        }
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/keystone_io_animator", "f", "0.25"}), 0);
        const auto blended = [&] {
            return std::abs(surface.pivot(0)->trans_x - 0.3f) < 1e-4f && std::abs(surface.pivot(1)->trans_x - 0.3f) < 1e-4f;
        };
        EXPECT_TRUE(qvl_run_events_until(blended))
            << surface.pivot(0)->trans_x << ", " << surface.pivot(1)->trans_x;
        for (size_t i = 0; i < 2; ++i)
            animator.remove_member(surface.pivot(i).get());
        // The pivots' states are changes of the layout: "Don't save".
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_NO));
    });
    EXPECT_EQ(result, 0);
}

// A keystone file loaded by a remote command, whose surface's 3DS scene is
// gone: nothing asks the operator, the surface comes without its scene, and
// the log names the file.
TEST(osc_program, a_remote_keystone_load_whose_scene_is_gone_asks_no_one)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string gone = resources.folder() + "/gone.3ds";
    resources.write("scene.qvlkeystone2", qvl_keystone_layout_with_scene(gone));
    const std::string layout = resources.folder() + "/scene.qvlkeystone2";
    const int result = osc_program_run(resources, "", [&gone, &layout](int port, qvl_oscdump&) {
        qvl_keystone2& keystone = qvl_editor::instance()->keystone();
        const wxString gone_path = wxString::FromUTF8(gone);
        const auto loaded = [&] {
            return keystone.elements().size() == 1 && keystone.elements().front()->mesh_file == gone_path;
        };
        qvl_recorded_log log;
        qvl_dialog_counter dialogs;
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_keystonefile", "s", layout}), 0);
        EXPECT_TRUE(qvl_run_events_until(loaded)) << "loaded, with the path of its scene";
        EXPECT_EQ(dialogs.count, 0) << "the sender of the command sees no dialog";
        EXPECT_FALSE(keystone.elements().front()->has_scene());
        EXPECT_EQ(log.count_starting_with("Keystone file " + wxString::FromUTF8(layout) + ": 3DS file not found: " +
                                          gone_path),
                  1u);
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// Damaged files sent to the playing demo show over OSC, one of each kind
// the program opens: a set with numbers no set holds, a packed show whose
// keyboard mapping is damaged after a set that would load, a keystone file
// of a version no program wrote, a show-file list of binary data, a playlist
// of columns without rows and a set too large to read; and files beyond what
// the program holds, which froze or blacked out the output or took memory
// without bound: a set of 100,000 patches, alone and as the set of a packed
// show, a patch whose fade-in time is beyond every whole number, a layer
// placed beyond the slots, one that names no clip, a layout whose pivots
// show nothing left of the picture, a preload file of more descriptions than
// a bank has places and a playlist of 100,000 text cells in one row. Each is
// refused with its name in the log, and the demo plays on in the output
// window as it did, also when its patches are played after those that
// damaged the output; so are a packed show of 680,000 empty entries (61 MB,
// under the size bound; its entries took the frame step 7 to 14 s and it
// was then taken as a show) and an empty archive of 22 bytes, and the
// window's title stays. Then a set whose first patch empties the tracks,
// played, and the demo loaded again: asked for, the demo's first patch
// plays again. Then floods of loads that coalesce (osc_program_flood_loads):
// 3,000 loads of the demo ran in the frame steps that received them, held
// the frames for 6 s and kept 880 MB of patch previews.
TEST(osc_program, own_display_damaged_files_sent_to_the_demo_are_named_and_the_demo_plays_on)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    const std::string demo_set = resources.read("demo/demo.qvs");
    ASSERT_FALSE(demo_set.empty());
    std::string other_set = demo_set;
    other_set.replace(other_set.find("title=\"waves\""), 13, "title=\"other\"");
    resources.write("damaged/show.qvl",
                    qvl_packedshow::write_entries({{"qvl_saved.qvs", other_set},
                                                   {"qvl_saved.keyboardmappings", "<keyboardmappings><config0"}}));
    const std::pair<const char*, const char*> seeds[] = {
        {"damaged/numbers.qvs", "fuzz/corpus/set_fuzz/out_of_range.qvs"},
        {"damaged/layout.qvlkeystone2", "fuzz/corpus/keystone_file_fuzz/garbage_version.xml"},
        {"damaged/list.qvlshowfile", "fuzz/corpus/showfile_fuzz/binary_junk.qvlshowfile"},
        {"damaged/cues.qvlplaylist", "fuzz/corpus/playlist_fuzz/columns_without_rows.qvlplaylist"},
    };
    for (const auto& [name, seed] : seeds)
        resources.write(name, qvl_source_file(seed));
    resources.write("damaged/large.qvs", "<QuorvelleSet_V2_0><!--");
    std::filesystem::resize_file(resources.folder() + "/damaged/large.qvs", size_t(50) << 20);
    std::string patches = "<QuorvelleSet_V2_0>";
    for (int i = 0; i < 100000; ++i)
        patches += "<QuorvellePatch_V2_0 fade_in_mode=\"Plain\" fade_in_time=\"0\" keep_running=\"0\" title=\"p\" />";
    patches += "</QuorvelleSet_V2_0>";
    resources.write("damaged/patches.qvs", patches);
    resources.write("damaged/patches.qvl", qvl_packedshow::write_entries({{"qvl_saved.qvs", patches}}));
    const auto demo_with = [&demo_set](const std::string& from, const std::string& to) {
        std::string text = demo_set;
        return text.replace(text.find(from), from.size(), to);
    };
    resources.write("damaged/fade.qvs", demo_with("fade_in_time=\"1000\"", "fade_in_time=\"1e308\""));
    resources.write("damaged/place.qvs",
                    demo_with("positioninstack=\"0\"", "positioninstack=\"99999999999999999999\""));
    resources.write("damaged/clip.qvs", demo_with("clipid=\"10\"", "clipid=\"\""));
    std::string places = "<quorvelle_preload_file version=\"2008\">";
    for (int i = 0; i <= 1000; ++i)
        places += "<clipdescription/>";
    resources.write("damaged/places.qvlpreload", places + "</quorvelle_preload_file>");
    std::string cells = "<quorvelle_playlist_file QuorvellePlaylistVersion2=\"2008\"><QuorvellePlaylistContainerVersion2>";
    for (int i = 0; i < 100000; ++i)
        cells += "<PlaylistContainerCol><PlaylistItem Type=\"1\" PreloadTriggerTextOrMedia=\"text\"/></PlaylistContainerCol>";
    resources.write("damaged/cells.qvlplaylist",
                    cells + "</QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>");
    resources.write("damaged/entries.qvl", empty_entries_archive(680000));
    resources.write("damaged/empty.qvl", qvl_packedshow::write_entries({}));
    resources.write("loads/other.qvs", other_set);
    const size_t first_track = demo_set.find("<Track>");
    const size_t first_track_end = demo_set.find("</Track>", first_track) + 8;
    std::string blank = demo_set;
    resources.write("blank.qvs", blank.replace(first_track, first_track_end - first_track, "<Track/><Track/>"));
    // The files that froze or blacked out the output when their patches played.
    const std::set<std::string> played = {"damaged/fade.qvs", "damaged/place.qvs", "damaged/clip.qvs",
                                          "damaged/texture.qvlkeystone2"};
    std::vector<std::string> files = {"damaged/show.qvl",          "damaged/large.qvs",
                                      "damaged/patches.qvs",       "damaged/patches.qvl",
                                      "damaged/places.qvlpreload", "damaged/cells.qvlplaylist",
                                      "damaged/entries.qvl",       "damaged/empty.qvl"};
    files.insert(files.end(), played.begin(), played.end());
    for (const auto& [name, seed] : seeds)
        files.push_back(name);
    const std::string folder = resources.folder();
    const int result = osc_program_run(resources, "", [&files, &played, &folder](int port, qvl_oscdump&) {
        const auto plays_the_demo = osc_program_plays_the_demo;
        const auto output_grid = osc_program_output_grid;
        const auto send = [port](const char* address, const char* type, const std::string& value) {
            EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), address, type, value}), 0);
        };
        qvl_set* set = qvl_set::instance();
        ASSERT_NE(set, nullptr);
        // Patch 3 (of one track, which fades in the first and so out the
        // second), then patch 1 of the open set, each once it played: the
        // second of two requests for one patch is dropped.
        const auto play_third_then_first = [&] {
            send("/qvl/set", "f", "3");
            EXPECT_TRUE(qvl_run_events_until([set] { return set->current_index() == 2; }));
            send("/qvl/set", "f", "1");
            EXPECT_TRUE(qvl_run_events_until([set] { return set->current_index() == 0; }));
        };
        ASSERT_TRUE(qvl_run_events_until([&] { return set->current_index() == 0; })) << "the demo's first patch";
        ASSERT_TRUE(plays_the_demo());
        const wxString demo_file = set->current_file().GetFullPath();
        const std::string title = the_app()->main_frame()->GetTitle().utf8_string();
        const std::string texture = folder + "/damaged/texture.qvlkeystone2";
        ASSERT_TRUE(qvl_editor::instance()->keystone().save_file(wxFileName(wxString::FromUTF8(texture))));
        const std::string layout = qvl_read_file(texture);
        std::ofstream(texture, std::ios::binary | std::ios::trunc)
            << std::regex_replace(layout, std::regex("u_coord=\"[^\"]*\""), "u_coord=\"-1\"");
        qvl_recorded_log log;
        for (const std::string& name : files) {
            SCOPED_TRACE(name);
            const std::string path = folder + "/" + name;
            {
                // Every refusal is reported: the count of reports starts again.
                qvl_use<qvl_settings> settings;
                settings->set_int("/stability/", "allerrcount", 0);
            }
            send("/qvl/master/load_showfile", "s", path);
            EXPECT_TRUE(qvl_run_events_until([&log, &path] { return osc_program_logged(log, path); }))
                << ::testing::PrintToString(log.texts());
            if (played.count(name))
                play_third_then_first();
            EXPECT_TRUE(plays_the_demo());
        }
        EXPECT_EQ(log.lines.size(), files.size()) << ::testing::PrintToString(log.texts());
        EXPECT_TRUE(osc_program_logged(log, "as it holds more than 256 entries"));
        EXPECT_TRUE(osc_program_logged(log, "as it holds none of the documents of a show"));
        EXPECT_EQ(set->patch_count(), 3u);
        EXPECT_EQ(set->patch_at(0)->title(), "waves");
        EXPECT_EQ(set->current_file().GetFullPath(), demo_file);
        EXPECT_EQ(the_app()->main_frame()->GetTitle().utf8_string(), title);

        send("/qvl/master/load_showfile", "s", folder + "/blank.qvs");
        EXPECT_TRUE(qvl_run_events_until([set] { return set->current_file().GetFullName() == "blank.qvs"; }));
        send("/qvl/set", "f", "1");
        EXPECT_TRUE(qvl_run_events_until([&] {
            const std::vector<std::array<uint8_t, 3>> grid = output_grid();
            return std::set<std::array<uint8_t, 3>>(grid.begin(), grid.end()).size() == 1;
        })) << "the emptied track shows nothing";
        send("/qvl/master/load_showfile", "s", folder + "/demo/demo.qvs");
        EXPECT_TRUE(qvl_run_events_until([set] { return set->current_file().GetFullName() == "demo.qvs"; }));
        send("/qvl/set", "f", "1");
        EXPECT_TRUE(plays_the_demo()) << "the demo's first patch plays again";
        osc_program_flood_loads(port, folder, folder + "/damaged/numbers.qvs");
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// Datagrams that lie about where their arguments begin and how long their
// blobs are, sent to the receiving port; then a playlist whose one cell plays
// its own playlist, loaded and played over OSC. The program refuses the
// datagrams naming their sender, cuts the chain of events once with one line
// in the log, and goes on drawing and answering.
TEST(osc_program, lying_datagrams_and_a_cell_that_plays_its_own_playlist_leave_the_program_running)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write("itself.qvlplaylist",
                    "<quorvelle_playlist_file QuorvellePlaylistVersion2=\"2008\"><QuorvellePlaylistContainerVersion2>"
                    "<PlaylistContainerCol><PlaylistItem PosCol=\"0\" PosRow=\"0\" Type=\"5\" "
                    "IOCommand=\"/qvl/playlist/play 0\"/><i/></PlaylistContainerCol>"
                    "</QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>");
    const std::string playlist_file = resources.folder() + "/itself.qvlplaylist";
    const int result = osc_program_run(resources, "", [&playlist_file](int port, qvl_oscdump& dump) {
        ASSERT_TRUE(qvl_run_frames(2));
        qvl_recorded_log log;
        const std::vector<std::vector<char>> datagrams = osc_program_lying_datagrams();
        for (const std::vector<char>& datagram : datagrams)
            qvl_send_udp(datagram, port);
        EXPECT_TRUE(qvl_run_events_until([&] { return osc_program_refused(log) == datagrams.size(); }))
            << ::testing::PrintToString(log.texts());
        for (const wxString& line : log.lines) {
            if (line.StartsWith("OSC: messages refused")) {
                EXPECT_TRUE(line.Contains(", the last from 127.0.0.1:")) << line;
            }
        }

        qvl_playlist& playlist = dynamic_cast<qvl_playlist&>(*qvl_editor::instance()->playlist());
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", playlist_file}), 0);
        ASSERT_TRUE(qvl_run_events_until([&playlist] {
            const qvl_ptr<qvl_playlistitem> cell = playlist.page(0).cell_at(0, 0);
            return cell && cell->type == qvl_playlistitem::type_io_command;
        }));
        const std::string cut = "Events set one another off more than 16 deep: dropped \"/qvl/playlist/play 0\"";
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/playlist/play", "f", "0"}), 0);
        EXPECT_TRUE(qvl_run_events_until([&] { return log.count_starting_with(cut) > 0; }))
            << ::testing::PrintToString(log.texts());
        EXPECT_TRUE(qvl_run_frames(5)) << "the program draws on";
        EXPECT_EQ(log.count_starting_with(cut), 1u);

        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/sync", "si", "MSGID9", "1000"}), 0);
        EXPECT_TRUE(qvl_run_events_until(
            [&] { return dump.count_beginning("/qvl/reply ssth \"MSGID9\" \"/qvl/sync\"") == 1; }));
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// Files sent to the playing demo over OSC that name what may not be opened
// as it is: a picture of 68 bytes stating 60000 x 60000 pixels loaded onto
// a layer, a packed show whose preload bank names that picture and a named
// pipe, and a set whose clip is the pipe, played. Each is named in the log
// with its reason; the pipe is never opened (its open would hold the program
// for good), the layer keeps its clip, memory stays far below the picture's
// pixels, and the program draws on (the demo plays on until the pipe's set
// replaces it).
TEST(osc_program, own_display_a_huge_picture_and_a_named_pipe_sent_to_the_demo_are_refused_and_it_plays_on)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    const std::string demo_set = resources.read("demo/demo.qvs");
    ASSERT_FALSE(demo_set.empty());
    const std::string folder = resources.folder();
    const std::string huge = folder + "/hostile/huge.png";
    const std::string pipe_path = folder + "/hostile/pipe.mp4";
    resources.write("hostile/huge.png", qvl_source_file("fuzz/corpus/picture_fuzz/stated_60000.png"));
    std::string other_set = demo_set;
    other_set.replace(other_set.find("title=\"waves\""), 13, "title=\"other\"");
    const std::string bank = "<quorvelle_preload_file version=\"2008\"><clipdescription place=\"0\"><Clip movie=\"" +
                             pipe_path + "\"/></clipdescription><clipdescription place=\"1\"><Clip movie=\"" + huge +
                             "\"/></clipdescription></quorvelle_preload_file>";
    resources.write("hostile/preload.qvl", qvl_packedshow::write_entries({{"qvl_saved.qvs", other_set},
                                                                          {"qvl_saved.qvlpreload", bank}}));
    std::string pipe_set = demo_set;
    for (size_t at = 0; (at = pipe_set.find("demo/sequence/wave_0001.png", at)) != std::string::npos;)
        pipe_set.replace(at, std::strlen("demo/sequence/wave_0001.png"), pipe_path);
    resources.write("hostile/pipe.qvs", pipe_set);
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        const qvl_watched_fifo pipe(pipe_path);
        const std::string to_port = std::to_string(port);
        qvl_set* set = qvl_set::instance();
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(qvl_run_events_until([&] { return set->current_index() == 0; })) << "the demo's first patch";
        ASSERT_TRUE(osc_program_plays_the_demo());
        const qvl_ptr<qvl_track> track = qvl_trackmanager::instance()->tracks().at(0);
        const qvl_ptr<qvl_clip> clip = track->layer_at(0)->get_clip();
        ASSERT_TRUE(clip);
        qvl_recorded_log log;

        // Far below one picture's pixels (10 GB), as it grows without end when
        // they are decoded.
        const size_t most_growth = size_t(256) << 20;
        const size_t growth = qvl_peak_memory_growth([&] {
            const size_t before = qvl_resident_memory();
            EXPECT_EQ(qvl_oscsend({"127.0.0.1", to_port, "/qvl/track/1/layer/1", "ss", "load", huge}), 0);
            EXPECT_TRUE(qvl_run_events_until([&] {
                return osc_program_logged(log, huge) || qvl_resident_memory() > before + most_growth;
            }));
        });
        EXPECT_LT(growth, most_growth);
        EXPECT_TRUE(osc_program_logged(log, "60000 x 60000")) << ::testing::PrintToString(log.texts());
        EXPECT_EQ(track->layer_at(0)->get_clip(), clip) << "the layer keeps its clip";
        EXPECT_TRUE(osc_program_plays_the_demo());

        const std::string show = folder + "/hostile/preload.qvl";
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", to_port, "/qvl/master/load_showfile", "s", show}), 0);
        EXPECT_TRUE(qvl_run_events_until([&] { return set->patch_count() == 3 && set->patch_at(0)->title() == "other"; }));
        EXPECT_TRUE(qvl_run_events_until([&] { return osc_program_logged(log, pipe_path + " -- it is a named pipe"); }))
            << ::testing::PrintToString(log.texts());
        EXPECT_EQ(pipe.readers_seen(), 0) << "the preload bank's clip opened the pipe";
        EXPECT_TRUE(osc_program_plays_the_demo());

        EXPECT_EQ(qvl_oscsend({"127.0.0.1", to_port, "/qvl/master/load_showfile", "s", folder + "/hostile/pipe.qvs"}),
                  0);
        EXPECT_TRUE(qvl_run_events_until(
            [&] { return set->current_file().GetFullPath() == wxString::FromUTF8(folder + "/hostile/pipe.qvs"); }));
        for (size_t patch = 0; patch < set->patch_count(); ++patch) {
            set->play_next();
            EXPECT_TRUE(qvl_run_frames(5)) << "patch " << patch;
        }
        EXPECT_EQ(pipe.readers_seen(), 0) << "the set's clip opened the pipe, which holds the program until someone writes";
        EXPECT_TRUE(qvl_run_frames(25));
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// The demo's patches reached through the set's transport buttons over OSC, in
// the orders an operator sends them: first and play, next and previous before
// a play, each patch after each of the others and again at the end of the
// list, the first patch on either track (each play moves on to the other
// track). Once its fade is over (on the program's clock), the output shows
// what the patch's name says.
TEST(osc_program, own_display_every_demo_patch_reached_by_first_play_next_and_previous_shows_what_its_name_says)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    struct osc_program_transport_step {
        std::vector<std::pair<const char*, int>> buttons; // the button and the patch marked after it
        const char* shown;
    };
    const osc_program_transport_step steps[] = {
        {{{"play", 1}}, "grid"},
        {{{"play", 2}}, "sun"},
        {{{"play", 2}}, "sun"},
        {{{"first", -1}, {"play", 0}}, "waves and title"},
        {{{"next", 1}, {"next", 2}, {"prev", 1}, {"play", 2}}, "sun"},
        {{{"prev", 1}, {"prev", 0}, {"play", 1}}, "grid"},
        {{{"first", -1}, {"play", 0}}, "waves and title"},
    };
    const int result = osc_program_run(resources, "", [&steps](int port, qvl_oscdump&) {
        qvl_set* set = qvl_set::instance();
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->patch_count(), 3u);
        const qvl_trackmanager& tracks_of_two = *qvl_trackmanager::instance();
        ASSERT_EQ(tracks_of_two.track_count(), 2);
        std::string look;
        ASSERT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == "waves and title"; }))
            << "at the start: " << look;
        int step_number = 0;
        for (const osc_program_transport_step& step : steps) {
            SCOPED_TRACE(testing::Message() << "step " << ++step_number);
            for (const auto& [button, marked] : step.buttons) {
                // Each play moves on to the other track.
                const int before = tracks_of_two.active_track_index();
                const int active = std::string(button) == "play" ? 1 - before : before;
                const std::string address = std::string("/qvl/set/") + button;
                ASSERT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), address, "f", "0"}), 0);
                ASSERT_TRUE(qvl_run_events_until([&, marked = marked] {
                    return set->current_index() == marked && tracks_of_two.active_track_index() == active;
                })) << address << " marks patch " << set->current_index();
            }
            const int64_t faded_at = global_clock + set->patch_at(set->current_index())->fade_in_time();
            ASSERT_TRUE(qvl_run_events_until([faded_at] { return global_clock > faded_at; }));
            EXPECT_TRUE(qvl_run_events_until([&] { return (look = qvl_demo_picture_shown()) == step.shown; }))
                << "shows " << look << " with track " << tracks_of_two.active_track_index() + 1 << " active";
        }
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// A keyboard mapping file of 256 lines (the most lines with a script) whose
// on_always each spins for 40 ms, named by a show-file list loaded over OSC:
// the scripts share 20 ms of each frame, so that the frames come, the output
// moves on and an OSC message acts in the next frames; none is stopped, and
// the log names a script that waits for its turn once a minute of the
// program's clock.
TEST(osc_program, own_display_a_mapping_file_of_256_scripts_of_40_ms_holds_neither_the_frames_nor_osc)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    std::string lines = "<config0>";
    for (int n = 0; n < int(qvl_iomapline::most_file_scripts); ++n)
        lines += osc_program_scripted_line(n, "function on_always(){ var t=Date.now(); while(Date.now()-t<40){} }");
    resources.write("spin.keyboardmappings", lines + "</config0>");
    qvl_showfile list;
    list.paths[qvl_showfile::keyboardfile] = wxString::FromUTF8(resources.folder() + "/spin.keyboardmappings");
    const std::string list_file = resources.folder() + "/spin.qvlshowfile";
    ASSERT_TRUE(list.write(wxString::FromUTF8(list_file)));
    const int result = osc_program_run(resources, "", [&list_file](int port, qvl_oscdump&) {
        qvl_set* set = qvl_set::instance();
        ASSERT_NE(set, nullptr);
        ASSERT_TRUE(qvl_run_events_until([&] { return set->current_index() == 0; })) << "the demo's first patch";
        ASSERT_TRUE(osc_program_plays_the_demo());
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/stability/", "allerrcount", 0);
        }
        qvl_recorded_log log;
        const int64_t loaded_at = global_clock;
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", list_file}), 0);
        ASSERT_TRUE(qvl_run_events_until([] { return the_keyboard_device->has_lines(1, 255); }));

        // Were the calls not held to the budget, each frame step would take
        // 10 s and the frames would not come within the wait.
        EXPECT_TRUE(qvl_run_frames(25)) << "the frames come";
        EXPECT_TRUE(osc_program_plays_the_demo());

        qvl_use<qvl_addressresolver> resolver;
        const qvl_ptr<qvl_widget> rotation = resolver->resolve("/qvl/render/rotation");
        ASSERT_TRUE(rotation);
        const int64_t sent_in = frame_counter;
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/render/rotation", "f", "0.37"}), 0);
        EXPECT_TRUE(qvl_run_events_until([&rotation] { return std::abs(rotation->get_value() - 0.37f) < 1e-6f; }));
        EXPECT_LE(frame_counter - sent_in, 5) << "frames before the message acted";

        const std::regex slowed("Script \\(JS for keyboardmappings\\) of the mapping line keyA 1, keyB [0-9]+ -> "
                                "/qvl/none waits for its turn in a later frame, as do [0-9]+ other scripts: the "
                                "scripts took all of their 20 ms of the frame \\(its on_always and on_repeat calls "
                                "skip frames meanwhile\\)\\. Make the scripts quicker to have them called in every "
                                "frame\\.");
        const auto slowed_named = [&log, &slowed] {
            const std::vector<std::string> texts = log.texts();
            return std::count_if(texts.begin(), texts.end(),
                                 [&slowed](const std::string& text) { return std::regex_match(text, slowed); });
        };
        const auto minutes = (global_clock - loaded_at) / qvl_scriptbudget::slowed_told_every_ms;
        EXPECT_GE(slowed_named(), 1) << ::testing::PrintToString(log.texts());
        EXPECT_LE(slowed_named(), 1 + minutes) << "once a minute: " << ::testing::PrintToString(log.texts());
        for (const std::string& text : log.texts())
            EXPECT_EQ(text.find("was stopped"), std::string::npos) << text;
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// One script alone whose on_always spins for 40 ms, within its own bound:
// it runs in every frame, and nothing says it waited or stopped it. It was
// stopped after 25 frames for taking all of the scripts' 20 ms of each
// frame, though no other script waited.
TEST(osc_program, a_script_alone_takes_each_frame_within_its_own_bound_and_is_never_stopped)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write("spin.keyboardmappings",
                    "<config0>" +
                        osc_program_scripted_line(1, "var calls = 0; function on_always(){ var t=Date.now(); "
                                                     "while(Date.now()-t<40){} ++calls; "
                                                     "qvl.widget('/qvl/render/rotation').setValue((calls % 1000) / 1000); }") +
                        "</config0>");
    qvl_showfile list;
    list.paths[qvl_showfile::keyboardfile] = wxString::FromUTF8(resources.folder() + "/spin.keyboardmappings");
    const std::string list_file = resources.folder() + "/spin.qvlshowfile";
    ASSERT_TRUE(list.write(wxString::FromUTF8(list_file)));
    const int result = osc_program_run(resources, "", [&list_file](int port, qvl_oscdump&) {
        ASSERT_TRUE(qvl_run_frames(2));
        qvl_recorded_log log;
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", list_file}), 0);
        ASSERT_TRUE(qvl_run_events_until([] { return the_keyboard_device->has_lines(1, 1); }));
        qvl_use<qvl_addressresolver> resolver;
        const qvl_ptr<qvl_widget> rotation = resolver->resolve("/qvl/render/rotation");
        ASSERT_TRUE(rotation);
        constexpr int frames = 60;
        ASSERT_TRUE(qvl_run_frames(2));
        const float before = rotation->get_value();
        ASSERT_TRUE(qvl_run_frames(frames));
        const float after = rotation->get_value();
        EXPECT_NEAR(after - before, frames / 1000.0f, 2 / 1000.0f) << "one call a frame";
        ASSERT_TRUE(qvl_run_frames(2));
        EXPECT_GT(rotation->get_value(), after) << "the script runs on";
        for (const std::string& text : log.texts()) {
            EXPECT_EQ(text.find("was stopped"), std::string::npos) << text;
            EXPECT_EQ(text.find("waits for its turn"), std::string::npos) << text;
        }
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

namespace {

// An OSC message to the address, with the text as its one argument unless
// it is empty.
std::vector<char> osc_program_message(const std::string& address, const std::string& text)
{
    std::vector<char> buffer(1024);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginMessage(address.c_str());
    if (!text.empty())
        stream << text.c_str();
    stream << osc::EndMessage;
    return std::vector<char>(stream.Data(), stream.Data() + stream.Size());
}

// The number written in letters ("a" to "z", then "ba", ...): the log window
// counts lines that differ only in their numbers as repeats.
std::string osc_program_letters(int number)
{
    std::string word;
    do {
        word.insert(word.begin(), static_cast<char>('a' + number % 26));
        number /= 26;
    } while (number > 0);
    return word;
}

size_t osc_program_occurrences(const wxString& text, const wxString& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != wxString::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

// A flood of messages to addresses that resolve to nothing, sent while time
// syncs hold the program's clock: a bounded number of them is named in the
// log window and the rest counted in one line once the clock moves a second
// on. Loads refused after the flood are still named, a path that is no UTF-8
// with its bytes escaped.
TEST(osc_program, after_a_flood_of_errors_refused_loads_are_still_named_with_the_bytes_of_their_paths)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write("allowed/kept.qvs", "<QuorvelleSet_V2_0/>");
    const qvl_temp_folder outside;
    const std::string outside_set = outside.path() + "/set.qvs";
    std::ofstream(outside_set) << "<QuorvelleSet_V2_0/>";
    const std::string folder = resources.folder();
    const int result = osc_program_run(resources, "", [&folder, &outside_set](int port, qvl_oscdump&) {
        ASSERT_TRUE(qvl_run_frames(2));
        {
            qvl_use<qvl_settings> settings;
            settings->set_string("/osc/receiving/", "load_folders", wxString::FromUTF8(folder + "/allowed"));
        }
        const auto reported = [] {
            qvl_use<qvl_settings> settings;
            return settings->get(qvl_ranges::errors_reported);
        };
        const auto hold_clock_at = [port](int64_t ms) {
            EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/sync", "i", std::to_string(ms)}), 0);
            EXPECT_TRUE(qvl_run_events_until([ms] { return global_clock == ms; }));
        };
        const int64_t held = 100000;
        hold_clock_at(held);
        const int before = reported();
        const int flood = 200;
        for (int i = 0; i < flood; ++i)
            qvl_send_udp(osc_program_message("/nowhere/" + osc_program_letters(i), ""), port);
        ASSERT_TRUE(qvl_run_events_until([&] { return reported() >= before + flood; }));
        EXPECT_EQ(global_clock, held) << "the flood came within the held second";
        hold_clock_at(held + qvl_error_rate::second_ms);
        const int told = qvl_error_rate::most_a_second;
        const wxString counted = wxString::Format(
            "%d errors were left out of the log: more than %d came within one second", flood - told, told);
        EXPECT_TRUE(qvl_run_events_until([&] { return qvl_log_window_text().Contains(counted); }))
            << qvl_log_window_text();
        EXPECT_EQ(osc_program_occurrences(qvl_log_window_text(), "could not resolve /nowhere/"), size_t(told));

        const struct {
            const char* address;
            std::string path;
            std::string named;
        } refused[] = {
            {"/qvl/master/load_showfile", outside_set, outside_set},
            {"/qvl/master/load_showfile", folder + "/allowed/\xff\xfe.qvs", folder + "/allowed/\\xff\\xfe.qvs"},
            {"/qvl/master/load_keystonefile", folder + "/allowed/\xc3.qvlkeystone2",
             folder + "/allowed/\\xc3.qvlkeystone2"},
        };
        for (const auto& load : refused) {
            SCOPED_TRACE(load.named);
            qvl_send_udp(osc_program_message(load.address, load.path), port);
            const wxString line = "OSC: refused to open " + wxString::FromUTF8(load.named) +
                                  ", not a file of the load folders, sent by 127.0.0.1:";
            EXPECT_TRUE(qvl_run_events_until([&] { return qvl_log_window_text().Contains(line); }))
                << qvl_log_window_text();
        }
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// A packed show asked for over OSC, its documents loaded in frame steps of
// their own, takes the TUIO device's mappings, so that a touch drives the
// control its line names; the window title names the packed show, never the
// file its set was unpacked to, and Exit's Save writes the packed show there.
TEST(osc_program, a_packed_show_loaded_over_osc_drives_its_tuio_lines_and_exit_saves_it)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string data = resources.data_folder();
    const std::string show = data + "/show.qvl";
    resources.write_user_data("show.qvl", qvl_packedshow::write_entries(
        {{"qvl_saved.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"first\"/>"
                           "<QuorvellePatch_V2_0 title=\"second\"/></QuorvelleSet_V2_0>"},
         {"qvl_saved.tuiomappings",
          "<config0><iomapline keyA=\"0\" keyB=\"0\" receiver=\"/qvl/render/rotation\"/></config0>"}}));
    const int result = osc_program_run(resources, "", [&data, &show](int port, qvl_oscdump&) {
        {
            qvl_use<qvl_settings> settings;
            settings->set_string("/osc/receiving/", "load_folders", wxString::FromUTF8(data));
        }
        qvl_set* set = qvl_set::instance();
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/master/load_showfile", "s", show}), 0);
        const auto titled = [&show] {
            return the_app()->main_frame()->GetTitle().EndsWith(" " + wxString::FromUTF8(show));
        };
        ASSERT_TRUE(qvl_run_events_until(titled)) << the_app()->main_frame()->GetTitle();
        EXPECT_TRUE(the_tuio_device->has_lines(0, 0));
        EXPECT_EQ(set->patch_count(), 2u);
        EXPECT_TRUE(qvl_run_frames(3));
        EXPECT_TRUE(titled()) << the_app()->main_frame()->GetTitle();

        qvl_use<qvl_addressresolver> resolver;
        const qvl_ptr<qvl_widget> rotation = resolver->resolve("/qvl/render/rotation");
        ASSERT_TRUE(rotation);
        std::vector<char> buffer(1024);
        osc::OutboundPacketStream touch(buffer.data(), buffer.size());
        touch << osc::BeginBundleImmediate << osc::BeginMessage("/tuio/2Dcur") << "alive" << 7 << osc::EndMessage
              << osc::BeginMessage("/tuio/2Dcur") << "set" << 7 << 0.37f << 0.25f << 0.0f << 0.0f << 0.0f
              << osc::EndMessage << osc::EndBundle;
        qvl_send_udp(std::vector<char>(touch.Data(), touch.Data() + touch.Size()), port);
        EXPECT_TRUE(qvl_run_events_until([&rotation] { return std::abs(rotation->get_value() - 0.37f) < 1e-6f; }));

        set->delete_patch(set->patch_at(0));
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(show), entries, problem)) << problem;
    EXPECT_EQ(entries["qvl_saved.qvs"].find("title=\"first\""), std::string::npos) << "the show as it was at Exit";
    EXPECT_NE(entries["qvl_saved.qvs"].find("title=\"second\""), std::string::npos);
    EXPECT_NE(entries["qvl_saved.tuiomappings"].find("/qvl/render/rotation"), std::string::npos);
}

// Refused loads of files whose names differ only in a digit are each named in
// the log window: it folded them into one line, naming the first and then
// the last as "repeated 2 times", the second never. A line sent to /qvl/log
// without a level shows, stamped with the time it came: such lines were
// dropped, and those with a level stamped 00:00:00.
TEST(osc_program, the_log_window_names_every_refused_load_and_shows_sent_lines_stamped_with_their_time)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const qvl_temp_folder outside;
    const std::string folder = resources.folder();
    const int result = osc_program_run(resources, "", [&folder, &outside](int port, qvl_oscdump&) {
        ASSERT_TRUE(qvl_run_frames(2));
        {
            qvl_use<qvl_settings> settings;
            settings->set_string("/osc/receiving/", "load_folders", wxString::FromUTF8(folder));
        }
        const auto logged = [](const wxString& line) {
            return qvl_run_events_until([&line] { return qvl_log_window_text().Contains(line); });
        };
        for (const char* name : {"show1.qvl", "show2.qvl", "show3.qvl"}) {
            const std::string path = outside.path() + "/" + name;
            qvl_send_udp(osc_program_message("/qvl/master/load_showfile", path), port);
            EXPECT_TRUE(logged("OSC: refused to open " + wxString::FromUTF8(path) + ", not a file of the load folders"))
                << qvl_log_window_text();
        }
        // Exact repeats of the start's own lines may fold; none of these.
        for (const wxString& line : wxSplit(qvl_log_window_text(), '\n'))
            EXPECT_FALSE(line.Contains("show") && line.Contains("repeated")) << line;

        const wxString stamp_before = wxDateTime::Now().Format(wxLog::GetTimestamp());
        qvl_send_udp(osc_program_message("/qvl/log", "a plain line from afar"), port);
        qvl_send_udp(osc_program_message("/qvl/log", "loglevel0a line of level 0"), port);
        EXPECT_TRUE(logged("a line of level 0")) << qvl_log_window_text();
        const wxString stamp_after = wxDateTime::Now().Format(wxLog::GetTimestamp());
        const wxString text = qvl_log_window_text();
        for (const char* line : {"a plain line from afar", "a line of level 0"}) {
            SCOPED_TRACE(line);
            const bool stamped = text.Contains(stamp_before + ": " + line) || text.Contains(stamp_after + ": " + line);
            EXPECT_TRUE(stamped) << stamp_before << " or " << stamp_after << " in\n" << text;
        }
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// A set whose first patch has 16 tracks of 8 layers, each layer with a clip
// of a picture at the size bound, played over OSC
// after its second patch of one layer (the hostile harness's costly set):
// its play held the main thread for 1.0 s of processor time in one frame
// step. Now no frame step holds it over 0.25 s (the program's own watch
// names none in the log); the patch shows whole, each track with the
// layers of the patch's last Track element that lands on it, and playing it
// again leaves no clips behind.
TEST(osc_program, own_display_a_patch_of_16_tracks_of_8_pictures_at_the_size_bound_plays_over_frame_steps)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    constexpr int width = 8192;
    constexpr int height = 4352;
    static_assert(int64_t(width) * height == qvl_picture_reader::largest_picture_pixels);
    std::vector<unsigned char> pixels(size_t(width) * height * 4, 0x80);
    // One file that every clip names: one picture to decode, which a busy
    // machine does in time.
    const std::string picture = resources.folder() + "/bound.png";
    ASSERT_TRUE(save_png(width, height, pixels.data(), wxString::FromUTF8(picture), 4));
    pixels = {};
    constexpr int tracks = 16;
    constexpr int slots = 8;
    std::string patch = "<QuorvellePatch_V2_0 fade_in_mode=\"Plain\" fade_in_time=\"0\" keep_running=\"0\" title=\"big\">";
    for (int t = 0; t < tracks; ++t) {
        std::string clips;
        std::string layers;
        for (int slot = 0; slot < slots; ++slot) {
            const int n = t * slots + slot;
            const std::string id = std::to_string(10 + n);
            clips += "<Clip movie=\"" + picture + "\"><InnerWidget id=\"" + id + "\" /></Clip>";
            layers += "<Layer positioninstack=\"" + std::to_string(slot) + "\" clipid=\"" + id +
                      "\"><listbox_mode><Choice2 value=\"0\" /></listbox_mode></Layer>";
        }
        patch += "<Track>" + clips + layers + "</Track>";
    }
    patch += "</QuorvellePatch_V2_0>";
    const std::string demo_set = resources.read("demo/demo.qvs");
    const std::string small = "<QuorvellePatch_V2_0 fade_in_mode=\"Plain\" fade_in_time=\"0\" keep_running=\"0\" "
                              "title=\"small\"><Track><Clip movie=\"demo/stills/sun.png\"><InnerWidget id=\"9\" />"
                              "</Clip><Layer positioninstack=\"0\" clipid=\"9\"><listbox_mode><Choice2 value=\"0\" />"
                              "</listbox_mode></Layer></Track></QuorvellePatch_V2_0>";
    resources.write("big.qvs", demo_set.substr(0, demo_set.find("<QuorvellePatch")) + patch + small +
                                   "</QuorvelleSet_V2_0>");
    const std::string set_file = resources.folder() + "/big.qvs";
    const int result = osc_program_run(resources, "", [&set_file](int port, qvl_oscdump&) {
        const auto send = [port](const char* address, const char* type, const std::string& value) {
            EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), address, type, value}), 0);
        };
        qvl_set* set = qvl_set::instance();
        qvl_trackmanager* manager = qvl_trackmanager::instance();
        qvl_editor* editor = qvl_editor::instance();
        ASSERT_TRUE(set && manager && editor);
        ASSERT_TRUE(qvl_run_events_until([&] { return set->current_index() == 0; })) << "the demo's first patch";
        send("/qvl/master/load_showfile", "s", set_file);
        ASSERT_TRUE(qvl_run_events_until([&] { return set->current_file().GetFullName() == "big.qvs"; }));
        qvl_recorded_log log;
        // Each track shows the layers of the last Track element that lands
        // on it, each its own picture.
        const auto shows_the_big_patch = [manager] {
            const int count = manager->track_count();
            for (int t = 0; t < count; ++t) {
                for (int slot = 0; slot < slots; ++slot) {
                    const qvl_ptr<qvl_layer> layer = manager->tracks()[size_t(t)]->layer_at(slot);
                    if (!layer || !layer->get_clip() || !layer->get_clip()->get_media())
                        return false;
                }
            }
            return true;
        };
        const auto play_small_then_big = [&] {
            send("/qvl/set", "f", "2");
            EXPECT_TRUE(qvl_run_events_until([&] { return set->current_index() == 1; }));
            send("/qvl/set", "f", "1");
            EXPECT_TRUE(qvl_run_events_until(shows_the_big_patch));
            EXPECT_TRUE(qvl_run_frames(5));
        };
        // The clips of the layers shown, and the small patch's while its
        // layer fades out; those of the Track elements that later ones
        // replaced stayed for good, 112 more each play.
        const size_t most_clips = size_t(manager->track_count() * slots + 1);
        for (int play = 0; play < 2; ++play) {
            play_small_then_big();
            EXPECT_EQ(set->current_index(), 0);
            EXPECT_TRUE(qvl_run_events_until([&] { return editor->clips_in_use().size() <= most_clips; }))
                << editor->clips_in_use().size() << " clips after play " << play;
        }
        EXPECT_TRUE(log.long_steps.empty()) << ::testing::PrintToString(log.long_step_texts());
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// Loads of different documents asked for in one datagram all run, in the
// order asked for: a set and a keystone layout, both as show files; a
// show-file list that names a layout and a layout asked for beside it end
// with the layout asked for last, whichever way round.
TEST(osc_program, loads_of_different_documents_in_one_datagram_all_run_in_the_order_asked_for)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string folder = resources.folder();
    resources.write("a.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"a\"/></QuorvelleSet_V2_0>");
    const int result = osc_program_run(resources, "", [&folder](int port, qvl_oscdump&) {
        qvl_set* set = qvl_set::instance();
        qvl_keystone2& keystone = qvl_editor::instance()->keystone();
        const auto layout = [&folder](const char* name) { return folder + "/" + name + ".qvlkeystone2"; };
        for (const char* name : {"k", "k1", "k2"})
            ASSERT_TRUE(keystone.save_file(wxFileName(wxString::FromUTF8(layout(name)))));
        qvl_showfile list;
        list.paths[qvl_showfile::keystonefile] = wxString::FromUTF8(layout("k1"));
        ASSERT_TRUE(list.write(wxString::FromUTF8(folder + "/k1.qvlshowfile")));
        const auto holds = [](const qvl_filesaveable& document, const std::string& file) {
            return document.current_file().GetFullPath() == wxString::FromUTF8(file);
        };

        qvl_send_udp(osc_program_bundle({{"/qvl/master/load_showfile", {folder + "/a.qvs"}},
                                         {"/qvl/master/load_showfile", {layout("k")}}}),
                     port);
        EXPECT_TRUE(qvl_run_events_until([&] { return holds(*set, folder + "/a.qvs") && holds(keystone, layout("k")); }))
            << "the set and the layout";
        EXPECT_EQ(set->patch_at(0)->title(), "a");

        const struct {
            const char* name;
            osc_program_flood messages;
            const char* last;
        } cases[] = {
            {"the list first",
             {{"/qvl/master/load_showfile", {folder + "/k1.qvlshowfile"}},
              {"/qvl/master/load_keystonefile", {layout("k2")}}},
             "k2"},
            {"the layout first",
             {{"/qvl/master/load_keystonefile", {layout("k2")}},
              {"/qvl/master/load_showfile", {folder + "/k1.qvlshowfile"}}},
             "k1"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            qvl_send_udp(osc_program_bundle(c.messages), port);
            EXPECT_TRUE(qvl_run_events_until(
                [&] { return qvl_pending_loads::waiting() == 0 && holds(keystone, layout(c.last)); }))
                << "holds " << keystone.current_file().GetFullPath();
            EXPECT_TRUE(qvl_run_frames(3));
            EXPECT_TRUE(holds(keystone, layout(c.last))) << "and keeps it";
        }
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// A script whose on_trigger never ends, set off by a simulated key sent over
// OSC once the start's first frames are drawn, with a time bound of 1.5 s of
// processor time (more than the rest of a step takes in a sanitizer build):
// the frame step that ran it held the main thread that long, and the
// program's watch names it in the log with the script and what set it off,
// measured on the main thread's processor time.
TEST(osc_program, a_frame_step_that_held_the_main_thread_is_named_with_its_cause)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string more = "<io><script time_limit_ms=\"1500\"/></io><keyboardmappings currentconfig=\"0\"><config0>" +
                             osc_program_scripted_line('a', "var n = 0;\nfunction on_trigger() { while (true) { n++; } }") +
                             "</config0></keyboardmappings>";
    const int result = osc_program_run(resources, more, [](int port, qvl_oscdump&) {
        ASSERT_TRUE(qvl_run_frames(10));
        qvl_recorded_log log;
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/io/simulate", "s", "Keyboard (shift+)a 1"}), 0);
        const std::regex named("A frame step held the main thread for [0-9]+\\.[0-9]{2} s of its processor time; "
                               "what took longest: input events > the event Keyboard .* \\(asked for in: receiving "
                               "OSC > OSC /qvl/io/simulate sent by 127\\.0\\.0\\.1:[0-9]+\\) > on_trigger of the script "
                               "\\(JS for keyboardmappings\\) of the mapping line keyA 1, keyB 97 -> /qvl/none\\. The "
                               "output stood still meanwhile\\.");
        const auto watched = [&log, &named] {
            const std::vector<std::string> texts = log.long_step_texts();
            return std::count_if(texts.begin(), texts.end(),
                                 [&named](const std::string& text) { return std::regex_match(text, named); });
        };
        EXPECT_TRUE(qvl_run_events_until([&] { return watched() > 0; }))
            << ::testing::PrintToString(log.long_step_texts());
        EXPECT_TRUE(qvl_run_frames(5));
        EXPECT_EQ(watched(), 1) << ::testing::PrintToString(log.long_step_texts());
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// The set's and the playlist's transport buttons, sent what peers send with
// the system's send tool: a message without a value, a release (0) alone, a
// press (1) and its release as floats and as whole numbers, and a press
// alone. Each acts once: a step of its mark or row (two for "skiptonext",
// which goes on and plays), the first patch or row, a pause.
TEST(osc_program, every_transport_button_acts_once_on_a_message_without_a_value_a_press_and_its_release)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    std::string patches = "<QuorvelleSet_V2_0>";
    for (int i = 0; i < 8; ++i)
        patches += "<QuorvellePatch_V2_0 title=\"p" + std::to_string(i) + "\"/>";
    resources.write("eight.qvs", patches + "</QuorvelleSet_V2_0>");
    const std::string set_file = resources.folder() + "/eight.qvs";
    const int result = osc_program_run(resources, "", [&set_file](int port, qvl_oscdump&) {
        qvl_set* set = qvl_set::instance();
        ASSERT_TRUE(set->load_set_file(wxString::FromUTF8(set_file)));
        // The start's command and the set's load ask for the first patch
        // after a delay of the program's clock (/io/dmx/ patchloadingdelay,
        // 50 ms): it has played a second of that clock later.
        const int64_t loaded = global_clock;
        ASSERT_TRUE(qvl_run_events_until([loaded] { return global_clock > loaded + 1000; }));
        ASSERT_TRUE(qvl_run_frames(2));
        ASSERT_EQ(set->patch_count(), 8u);
        auto& playlist = dynamic_cast<qvl_playlist&>(*qvl_editor::instance()->playlist());
        qvl_playlistcontainer& page = playlist.page(0);
        ASSERT_GT(page.row_count(), 8);
        const auto mark_patch = [set](int index) {
            set->go_first();
            while (set->current_index() < index)
                set->step_next();
        };
        const auto go_to_row = [&playlist, &page](int row) {
            playlist.rewind();
            page.select_row(row, false);
        };
        const auto marked = [set] { return set->current_index(); };
        const auto row = [&page] { return page.get_current_row(); };
        const struct {
            const char* address;
            std::function<void()> before;
            std::function<int()> state;
            int once;
        } buttons[] = {
            {"/qvl/set/first", [&] { mark_patch(2); }, marked, qvl_set::first_selected},
            {"/qvl/set/play", [&] { mark_patch(2); }, marked, 3},
            {"/qvl/set/prev", [&] { mark_patch(4); }, marked, 3},
            {"/qvl/set/next", [&] { mark_patch(2); }, marked, 3},
            {"/qvl/playlist/gotostart", [&] { go_to_row(5); }, row, 0},
            {"/qvl/playlist/gotoprev", [&] { go_to_row(5); }, row, 4},
            {"/qvl/playlist/play", [&] { go_to_row(5); }, row, 6},
            {"/qvl/playlist/skiptonext", [&] { go_to_row(5); }, row, 7},
            {"/qvl/playlist/gotonext", [&] { go_to_row(5); }, row, 6},
            {"/qvl/playlist/pause", [&] { playlist.resume_all(); }, [&playlist] { return int(playlist.is_paused()); },
             1},
        };
        const std::vector<std::vector<std::string>> sendings[] = {
            {{}}, {{"f", "0"}}, {{"f", "1"}, {"f", "0"}}, {{"i", "1"}, {"i", "0"}}, {{"f", "1"}},
        };
        qvl_use<qvl_addressresolver> resolver;
        const qvl_ptr<qvl_widget> rotation = resolver->resolve("/qvl/render/rotation");
        ASSERT_TRUE(rotation);
        int marker = 0;
        for (const auto& button : buttons) {
            for (const auto& messages : sendings) {
                SCOPED_TRACE(testing::Message() << button.address << " " << ::testing::PrintToString(messages));
                button.before();
                ASSERT_NE(button.state(), button.once);
                for (const std::vector<std::string>& value : messages) {
                    std::vector<std::string> arguments = {"127.0.0.1", std::to_string(port), button.address};
                    arguments.insert(arguments.end(), value.begin(), value.end());
                    ASSERT_EQ(qvl_oscsend(arguments), 0);
                }
                // Messages are taken in the order sent: once the marker is,
                // so is every message before it.
                const float mark = 0.01f * static_cast<float>(++marker % 50 + 1);
                ASSERT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/render/rotation", "f",
                                       std::to_string(mark)}),
                          0);
                ASSERT_TRUE(qvl_run_events_until([&] { return std::abs(rotation->get_value() - mark) < 1e-4f; }));
                EXPECT_TRUE(qvl_run_frames(2));
                EXPECT_EQ(button.state(), button.once);
            }
        }
        rotation->set_value(0);
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// The cache folder cannot be made (a file stands where its parent folder
// should, which keeps out root too) when a picture is loaded onto a layer
// over OSC: the frame step opens no box to ask for another, the log names
// the folder and where to choose one, and the output shows the picture in
// place of the layer's one-colour picture, cached in the user's cache
// folder.
TEST(osc_program, own_display_a_clip_loaded_while_the_cache_folder_cannot_be_made_asks_nothing_and_plays)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_user_data(qvl_set::last_set_name, "<QuorvelleSet_V2_0></QuorvelleSet_V2_0>");
    resources.write("blocked", "a file where the cache folder's parent should be");
    resources.write("media/one.png", two_colour_png(64, 32, {20, 200, 40, 255}, {20, 200, 40, 255}));
    resources.write("media/two.png", two_colour_png(64, 32, {200, 100, 40, 255}, {40, 100, 200, 255}));
    const std::string cache = resources.folder() + "/blocked/cache/";
    const std::string picture = resources.folder() + "/media/two.png";
    const int result = osc_program_run(resources, "", [&](int port, qvl_oscdump&) {
        add_picture_layer(resources.folder() + "/media/one.png", 0);
        {
            qvl_use<qvl_settings> settings;
            settings->set_int("/filecache/", "usecache", 2);
            settings->set_string("/filecache/", "abspath", wxString::FromUTF8(cache));
        }
        ASSERT_FALSE(qvl_output_shows_a_picture());
        qvl_dialog_counter boxes;
        qvl_recorded_log log;
        EXPECT_EQ(qvl_oscsend({"127.0.0.1", std::to_string(port), "/qvl/track/1/layer/1", "ss", "load", picture}), 0);
        EXPECT_TRUE(qvl_run_events_until(qvl_output_shows_a_picture));
        EXPECT_EQ(boxes.count, 0);
        EXPECT_TRUE(osc_program_logged(log, "The cache folder " + cache + " cannot be made; the frames are cached in " +
                                                resources.cache_folder() + "/ instead. Mount its drive or make its "
                                                "parent folder writable, or choose another one in Settings > "
                                                "Filecache - Management, page \"Cache Path\"."))
            << ::testing::PrintToString(log.texts());
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}
