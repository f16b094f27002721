// The playlist inside the whole program: loaded by a show-file list, fired
// by OSC from the system's send tool, shown in the output window, and saved
// into a packed show.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_showfile.h"
#include "core/qvl_utils.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_preloadclip.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2element.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// The exit status of a run whose receiving port another process took
// between its choice and the program's start, and how often a test tries.
constexpr int playlist_port_lost = 75;
constexpr int playlist_program_runs = 5;
const int picture_side = 64;

// The output window beside the main window, OSC received on the port.
std::string playlist_program_config(int port)
{
    return "<QuorvelleConfiguration20><Configuration0><windows><out posX=\"1250\" posY=\"700\"/></windows>"
           "<osc receive=\"1\"><receiving port=\"" +
           std::to_string(port) + "\" address=\"127.0.0.1\"/></osc></Configuration0></QuorvelleConfiguration20>";
}

// Eight rows: row 0 puts preload place 1 on a layer at once; the other rows
// are empty.
const char* const show_playlist =
    "<quorvelle_playlist_file QuorvellePlaylistVersion2=\"2008\"><QuorvellePlaylistContainerVersion2>"
    "<PlaylistContainerCol><PlaylistItem Type=\"1\" PreloadIndex=\"1\" FadeInTime=\"0\" ClipPlayMode=\"loop\"/>"
    "<i/><i/><i/><i/><i/><i/><i/></PlaylistContainerCol>"
    "</QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>";

// The cast to a reference throws if the editor holds another type of widget, so a wrong type ends
// in an exception and not in a null pointer. The playlist is looked up at each call instead of
// being kept.
qvl_playlist& program_playlist()
{
    return dynamic_cast<qvl_playlist&>(*qvl_editor::instance()->playlist());
}

// Rows count from 0, and firing a row moves the current row to the next: after row 0 has fired
// this returns 1.
int current_row()
{
    return program_playlist().page(0).get_current_row();
}

// Sends the message to the program and runs events until the condition holds.
bool send_until(int port, const std::vector<std::string>& message, const std::function<bool()>& condition)
{
    // The tool takes host and port first, then the message: its address, its type letters and its
    // values.
    std::vector<std::string> arguments = {"127.0.0.1", std::to_string(port)};
    arguments.insert(arguments.end(), message.begin(), message.end());
    // Events run only if the message was sent. The result is false both when sending fails and
    // when the condition does not come true in time.
    return qvl_oscsend(arguments) == 0 && qvl_run_events_until(condition);
}

std::array<uint8_t, 3> output_centre()
{
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    // The window is asked to repaint and two frames run before the pixel is read, so that the
    // result is not a picture from before the call. The bytes are red, green and blue, and the
    // callers look at red.
    output->Refresh();
    qvl_run_frames(2);
    const wxSize size = output->GetClientSize();
    return window_pixel(output, size.x / 2, size.y / 2);
}

// The run of the program; playlist_port_lost when the port was taken.
void run_show(int port, const wxString& picture, const std::string& packed, const std::string& saved)
{
    // This wait ends as soon as any process holds the port. The next check then tells whether it
    // is this one.
    qvl_run_events_until([port] { return qvl_udp_port_taken(port); });
    if (!qvl_udp_port_bound_here(port)) {
        // _exit ends the process without flushing the standard streams, so buffered test output
        // has to be written out first.
        std::fflush(nullptr);
        _exit(playlist_port_lost);
    }
    ASSERT_EQ(program_playlist().page(0).cell_at(0, 0)->type, qvl_playlistitem::type_trigger)
        << "the show-file list loaded the playlist";
    // Place 0 of the bank is the one the first cell calls PreloadIndex 1. It is filled before the
    // cell fires.
    qvl_editor::instance()->preload_bank().preload_clip(0)->load_media(picture, false);
    // No red before the first cue, so that the red found later must come from the fired preload.
    EXPECT_EQ(output_centre()[0], 0);

    ASSERT_TRUE(send_until(port, {"/qvl/playlist/play", "f", "1"}, [] { return current_row() != 0; }));
    // The release has no effect to wait for, so the condition is true at once. The three frames
    // after it give a wrongly fired second row the time to show up as row 2.
    ASSERT_TRUE(send_until(port, {"/qvl/playlist/PLAY", "f", "0"}, [] { return true; }));
    qvl_run_frames(3);
    EXPECT_EQ(current_row(), 1) << "the press fired the current row, its release nothing more";
    // The picture may need several frames to arrive, so it is polled; each poll repaints and reads
    // the output again.
    EXPECT_TRUE(qvl_run_events_until([] { return output_centre()[0] > 200; })) << "the preload shows";

    // Row 5 fires and the current row moves on to 6. Firing twice would lead to 7, which still
    // exists among the eight rows and would be noticed.
    ASSERT_TRUE(send_until(port, {"/qvl/playlist/gotocue", "i", "5"}, [] { return current_row() != 1; }));
    qvl_run_frames(3);
    EXPECT_EQ(current_row(), 6) << "row 5 fired once";

    wxString packed_name = wxString::FromUTF8(packed);
    ASSERT_TRUE(qvl_editor::instance()->save_to(packed_name));
    wxString saved_name = wxString::FromUTF8(saved);
    // Saved straight after the show, with no events run in between, so both files describe the
    // same state and can be compared byte by byte.
    ASSERT_TRUE(program_playlist().save_to(saved_name));
    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(packed), entries, problem)) << problem;
    // A missing entry would be created empty by the map and would differ from the saved playlist,
    // so this also checks that the entry exists.
    EXPECT_EQ(entries["qvl_saved.qvlplaylist"], qvl_read_file(saved));

    program_playlist().rewind();
    qvl_run_frames(3);
    // Shutting down asks for confirmation. The expected Yes answers it, so that the run does not
    // wait for a user.
    wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

} // namespace

TEST(playlist_program, own_display_a_show_file_s_playlist_fires_by_osc_and_goes_into_the_packed_show)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string folder = resources.folder();
    resources.write("show.qvlplaylist", show_playlist);
    // Four bytes per pixel, 64 * 64 * 4 = 16384 in all. The loop sets only the third and fourth
    // byte of each pixel, which makes an opaque red.
    std::vector<unsigned char> pixels(static_cast<size_t>(picture_side) * picture_side * 4, 0);
    for (size_t i = 0; i < pixels.size(); i += 4)
        pixels[i + 2] = pixels[i + 3] = 255; // B, G, R, A
    const wxString picture = wxString::FromUTF8(folder + "/red.png");
    ASSERT_TRUE(save_png(picture_side, picture_side, pixels.data(), picture, 4));
    qvl_showfile show;
    show.paths[qvl_showfile::playlistfile] = wxString::FromUTF8(folder + "/show.qvlplaylist");
    ASSERT_TRUE(show.write(wxString::FromUTF8(folder + "/show.qvlshowfile")));

    // Starting with the lost-port status lets the loop run at least once. Any other result,
    // success or failure, ends it; if all five runs lose their port, the status stays 75 and the
    // final check fails.
    int result = playlist_port_lost;
    for (int run = 0; run < playlist_program_runs && result == playlist_port_lost; ++run) {
        // The port is free only at the moment of the choice. Each try therefore takes a new one
        // and writes it into the settings before the program starts and reads them.
        const int port = qvl_free_udp_port();
        resources.write_settings("config.xml", playlist_program_config(port));
        result = qvl_run_app([&] { run_show(port, picture, folder + "/show.qvl", folder + "/alone.qvlplaylist"); },
                             folder + "/show.qvlshowfile");
    }
    EXPECT_EQ(result, 0);
}

// A keystone cell that the playlist reaches in the frame step (after an auto
// step) loads a layout whose 3DS scene is gone: the show goes on without a
// dialog, the surface comes without its scene, and the log names the file.
TEST(playlist_program, a_keystone_cell_reached_in_the_show_whose_scene_is_gone_asks_no_one)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const std::string gone = resources.folder() + "/gone.3ds";
    // The layout names a 3DS file that is never written, which makes its scene missing.
    resources.write("scene.qvlkeystone2", qvl_keystone_layout_with_scene(gone));
    // Row 0 is the auto step, row 1 the keystone cell and row 2 is empty, so the playlist has a
    // row to stop on after the layout is loaded.
    resources.write("show.qvlplaylist",
                    "<quorvelle_playlist_file QuorvellePlaylistVersion2=\"2008\"><QuorvellePlaylistContainerVersion2>"
                    "<PlaylistContainerCol><PlaylistItem Type=\"3\" FadeTargetTime=\"100\"/>"
                    "<PlaylistItem Type=\"6\" KeystoneFilename=\"" + resources.folder() + "/scene.qvlkeystone2\"/>"
                    "<i/></PlaylistContainerCol></QuorvellePlaylistContainerVersion2></quorvelle_playlist_file>");
    qvl_showfile show;
    show.paths[qvl_showfile::playlistfile] = wxString::FromUTF8(resources.folder() + "/show.qvlplaylist");
    ASSERT_TRUE(show.write(wxString::FromUTF8(resources.folder() + "/show.qvlshowfile")));
    const int result = qvl_run_app(
        [&gone, &resources] {
            qvl_keystone2& keystone = qvl_editor::instance()->keystone();
            const wxString gone_path = wxString::FromUTF8(gone);
            const wxString layout = wxString::FromUTF8(resources.folder() + "/scene.qvlkeystone2");
            // The log and the dialog counter are in place before play(), so that nothing raised
            // while the layout loads can be missed.
            qvl_recorded_log log;
            qvl_dialog_counter dialogs;
            ASSERT_TRUE(qvl_run_events_until(
                [] { return program_playlist().page(0).cell_at(0, 1)->type == qvl_playlistitem::type_keystone; }))
                << "the show-file list loaded the playlist";
            // Only the first row is fired by hand. The keystone cell has to be reached by the
            // playlist itself while events run.
            program_playlist().play();
            EXPECT_TRUE(qvl_run_events_until([&] {
                return keystone.elements().size() == 1 && keystone.elements().front()->mesh_file == gone_path;
            })) << "the cell loaded the layout, with the path of its scene";
            // Row 2 means that both rows have fired and the missing scene did not hold the
            // playlist back.
            EXPECT_EQ(current_row(), 2);
            // Checked before the shutdown, which opens a message box of its own.
            EXPECT_EQ(dialogs.count, 0) << "nobody is asked in the middle of the show";
            EXPECT_FALSE(keystone.elements().front()->has_scene());
            // Exactly one entry: the missing file is reported when the layout loads and not again
            // with each frame.
            EXPECT_EQ(log.count_starting_with("Keystone file " + layout + ": 3DS file not found: " + gone_path), 1u);
            wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
        },
        resources.folder() + "/show.qvlshowfile");
    EXPECT_EQ(result, 0);
}
