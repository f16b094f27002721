// The settings menu in the running program: each item passes the password
// gate, opens its dialog where it was last confirmed, fills it from the
// settings store and writes values and position back only on OK.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "app/qvl_password_protector.h"
#include "app/qvl_timer.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_settings.h"
#include "dialogs/preferences/qvl_dialog_about.h"
#include "dialogs/preferences/qvl_dialogmedia.h"
#include "dialogs/preferences/qvl_dialogperfstab.h"
#include "dialogs/preferences/qvl_dialogwindows.h"
#include "dialogs/preferences/qvl_settings_frame.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "dialogs/tools/qvl_dialogfilecache.h"
#include "io/qvl_osc.h"
#include "media/qvl_effectsmanager.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_effect_packs.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_password.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_oscdump.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_udp_receiver.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fstream>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unistd.h>
#include <vector>

namespace {

// The numbers are the command ids the menu event carries, so they have to equal the ids the main
// window handles. If an id no longer matches, no dialog opens and wxTEST_DIALOG reports the dialog
// it waited for as missing.
enum settings_item {
    shader_item = 6019,
    about_item = 6020,
    io_item = 6021,
    stability_item = 6022,
    filecache_item = 6023,
    media_item = 6026,
    windows_item = 6027,
};

// about_item is left out because loops over this array expect a password prompt for each entry,
// and the about box opens without one. Tests that want the about box too open it in a separate
// line after the loop.
const int settings_items[] = {io_item, media_item, shader_item, windows_item, stability_item, filecache_item};

// Sends a menu event to the main window as choosing the item does.
void choose_settings_item(int id)
{
    // ProcessWindowEvent handles the event before it returns, so a modal dialog opens and closes
    // inside this call. That is why callers wrap it in wxTEST_DIALOG: the expected dialogs have to
    // be known before the event is sent, and the store can be checked on the next line.
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(the_main_frame()->GetMenuBar());
    the_main_frame()->ProcessWindowEvent(event);
}

// The stored text of a setting; "(missing)" when it is not stored.
std::string stored_setting(const wxString& path, const wxString& key)
{
    qvl_use<qvl_settings> settings;
    // The question comes first because get_string answers an absent key with the fallback it is
    // given. Without it a key that was never stored and a key stored as an empty text would both
    // read as empty, and the default tables could not tell them apart.
    if (!settings->has(path, key))
        return "(missing)";
    return settings->get_string(path, key, wxEmptyString).utf8_string();
}

// The whole store as text.
std::string stored_document()
{
    // Printing the document through TinyXML's visitor gives one string for all paths, keys and
    // values. Comparing two such strings catches a key that was added, dropped or changed
    // anywhere, also one that no test asks for by name.
    qvl_use<qvl_settings> settings;
    TiXmlPrinter printer;
    settings->Accept(&printer);
    return printer.CStr();
}

// Any settings dialog, answered with the answer after a look at it.
qvl_expect_dialog<wxDialog> answer_dialog(int answer, const std::function<void(wxDialog*)>& look = {})
{
    // The lambda takes the answer and the look by value because it runs later, when the dialog is
    // shown, after this function has returned. Expecting plain wxDialog accepts whichever settings
    // dialog comes; tests that need its controls expect the concrete class instead. An empty look
    // is skipped, since calling an empty std::function throws.
    return qvl_expect_dialog<wxDialog>([answer, look](wxDialog* dialog) {
        if (look)
            look(dialog);
        return answer;
    });
}

void shut_down_program()
{
    // Shutting down asks a question in a message box, which is answered with Yes here. Bodies call
    // this as their last step, after their checks, because they need the main window and the
    // settings store of the running program.
    wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

std::string config_holding(const std::string& content)
{
    // Wraps the content in the two outer elements of the settings file. Below them a settings path
    // names nested elements and a key names an attribute: <dialogStability posx="70"/> is what
    // stored_setting("/dialogStability/", "posx") reads as "70". The content has to be well-formed
    // XML with its quotes escaped for C++.
    return "<QuorvelleConfiguration20><Configuration0>" + content + "</Configuration0></QuorvelleConfiguration20>";
}

} // namespace

// Without a password each item opens its dialog, titled as the dialog titles
// itself; the about box has its own title too.
TEST(settings_menu, every_item_opens_its_dialog_under_the_dialogs_own_title)
{
    qvl_temp_resources resources;
    // The body runs in a process of its own: a later test kills it with SIGKILL and goes on.
    // Values set in the body therefore do not come back to the test, so checks on the running
    // program are made inside the body, and the outside sees the exit code. An ASSERT inside
    // leaves the lambda only, which is why the lambda returns nothing.
    ASSERT_EQ(qvl_run_app([] {
                  struct opened {
                      int item;
                      std::type_index dialog;
                      const char* title;
                  };
                  const opened cases[] = {
                      {io_item, typeid(qvl_IOdialog), "Midi,Keyboard,DMX"},
                      {media_item, typeid(qvl_dialogmedia), "Media Settings"},
                      {shader_item, typeid(qvl_dialog_shaders), "Shader Management"},
                      {windows_item, typeid(qvl_dialogwindows), "Windows Startup Misc"},
                      {stability_item, typeid(qvl_dialogperfstab), "Stability and Performance"},
                      {filecache_item, typeid(qvl_dialogfilecache), "Cache and File Settings"},
                      {about_item, typeid(qvl_dialog_about), "About Quorvelle"},
                  };
                  for (const opened& tried : cases) {
                      // std::type_index has no default constructor, so it needs some start value.
                      // typeid(void) equals the type of no dialog, so an item that shows nothing
                      // fails the comparison below instead of passing with the type of the round
                      // before.
                      std::type_index shown = typeid(void);
                      wxString title;
                      wxTEST_DIALOG(choose_settings_item(tried.item), answer_dialog(wxID_CANCEL, [&](wxDialog* d) {
                                        // The dialog is polymorphic, so typeid of the dereferenced
                                        // pointer gives its real class and not wxDialog. The match
                                        // is exact: a class derived from the expected one would
                                        // fail.
                                        shown = typeid(*d);
                                        title = d->GetTitle();
                                    }));
                      EXPECT_EQ(shown, tried.dialog) << "item " << tried.item;
                      EXPECT_EQ(title, tried.title) << "item " << tried.item;
                  }
                  shut_down_program();
              }),
              0);
}

// With a password a wrong text opens nothing and writes nothing; the right
// text opens the dialog whatever button ends the prompt; about never asks.
TEST(settings_menu, a_password_gates_every_settings_item_but_about)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  // The rest of the body depends on this password. Without it no prompt would
                  // appear and each wxTEST_DIALOG below would fail for a reason that has nothing
                  // to do with the gate.
                  ASSERT_TRUE(qvl_password_protector::store("s3cret"));
                  for (const int item : settings_items) {
                      // The snapshot is taken anew for each item because the round ends by opening
                      // the dialog with the right password, and even a cancelled dialog leaves its
                      // defaults in the store. One snapshot before the loop would differ from the
                      // second item on.
                      const std::string before = stored_document();
                      // The prompt is the only dialog listed, so wxTEST_DIALOG also fails if a
                      // settings dialog follows the wrong text.
                      wxTEST_DIALOG(choose_settings_item(item), wxExpectModal<qvl_password_protector>("wrong"));
                      EXPECT_EQ(stored_document(), before) << "item " << item << ": a wrong password writes nothing";
                      // Expectations are met in the order given: first the prompt, then the
                      // dialog. The prompt is ended with wxID_CANCEL on purpose, which shows that
                      // the text decides and not the button.
                      wxTEST_DIALOG(choose_settings_item(item),
                                    wxExpectModal<qvl_password_protector>("s3cret", wxID_CANCEL),
                                    answer_dialog(wxID_CANCEL));
                  }
                  // No prompt is listed here although the password is still stored, so a prompt
                  // for the about box would fail this line.
                  wxTEST_DIALOG(choose_settings_item(about_item), answer_dialog(wxID_CANCEL));
                  // Removing the file ends the protection before the program is shut down. The
                  // zero result also shows that the password really was in the file of that name,
                  // since std::remove fails on a file that does not exist.
                  ASSERT_EQ(std::remove(qvl_password_protector::file_name().utf8_string().c_str()), 0);
                  shut_down_program();
              }),
              0);
}

// A dialog opens where it was last confirmed, or at (50, 50) the first time;
// OK stores where it ended, Cancel stores nothing.
TEST(settings_menu, dialogs_open_where_they_were_last_confirmed)
{
    qvl_temp_resources resources;
    // The position is in the file before the program starts, so the stability dialog has a last
    // confirmed place and the others begin without one. Both ways of finding the first position
    // thus go through the same loop.
    resources.write_settings("config.xml", config_holding("<dialogStability posx=\"70\" posy=\"80\"/>"));
    ASSERT_EQ(qvl_run_app([] {
                  struct placed {
                      int item;
                      const char* path;
                      wxPoint first;
                  };
                  const placed cases[] = {{stability_item, "/dialogStability/", {70, 80}},
                                          {about_item, "/dialogAbout/", {50, 50}},
                                          {io_item, "/dialogIO/", {50, 50}},
                                          {windows_item, "/dialogWindows/", {50, 50}}};
                  for (const placed& tried : cases) {
                      wxPoint at;
                      wxTEST_DIALOG(choose_settings_item(tried.item), answer_dialog(wxID_CANCEL, [&](wxDialog* d) {
                                        at = d->GetPosition();
                                        // The dialog is moved away before Cancel so that a
                                        // position stored by mistake would show. For the stability
                                        // dialog posx has to stay 70 and not become 300.
                                        d->Move(300, 200);
                                    }));
                      EXPECT_EQ(at, tried.first) << tried.path;
                      // For a dialog without a stored place the expected text is "50" and not
                      // "(missing)": opening it leaves the default position in the store. What
                      // Cancel must not leave there is the 300 it was moved to.
                      EXPECT_EQ(stored_setting(tried.path, "posx"), std::to_string(tried.first.x))
                          << tried.path << ": Cancel stores no position";
                      // OK ends at (310, 220), which differs from the (300, 200) of the cancelled
                      // visit in both coordinates, so the checks below cannot be met by a value
                      // left over from Cancel.
                      wxTEST_DIALOG(choose_settings_item(tried.item),
                                    answer_dialog(wxID_OK, [](wxDialog* d) { d->Move(310, 220); }));
                      EXPECT_EQ(stored_setting(tried.path, "posx"), "310") << tried.path;
                      EXPECT_EQ(stored_setting(tried.path, "posy"), "220") << tried.path;
                      // The third visit reads the position without moving the dialog. It shows
                      // that the stored numbers are really used for placing, which the checks on
                      // posx and posy alone would not prove.
                      wxTEST_DIALOG(choose_settings_item(tried.item),
                                    answer_dialog(wxID_CANCEL, [&](wxDialog* d) { at = d->GetPosition(); }));
                      EXPECT_EQ(at, wxPoint(310, 220)) << tried.path << ": where it was confirmed";
                  }
                  shut_down_program();
              }),
              0);
}

// Holding Ctrl opens the dialog at the main window's position.
TEST(settings_menu, own_display_ctrl_held_opens_the_dialog_at_the_main_window)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  const wxPoint main_at = the_main_frame()->GetPosition();
                  qvl_hold_control(true);
                  // This guards the rest of the test: if the simulated key did not reach
                  // wxGetKeyState, the dialog would open in its usual place and the comparison
                  // with the main window would blame the wrong part.
                  ASSERT_TRUE(wxGetKeyState(WXK_CONTROL));
                  wxPoint at;
                  wxTEST_DIALOG(choose_settings_item(media_item),
                                answer_dialog(wxID_CANCEL, [&](wxDialog* d) { at = d->GetPosition(); }));
                  // The key is released before the checks and before the second opening, which has
                  // to run as without Ctrl. Holding it any longer would send that dialog to the
                  // main window as well.
                  qvl_hold_control(false);
                  EXPECT_EQ(at, main_at);
                  // Opening with Ctrl bypasses the stored position altogether, so not even the
                  // default is left behind. An ordinary cancelled opening would have stored "50"
                  // here.
                  EXPECT_EQ(stored_setting("/dialogMedia/", "posx"), "(missing)");
                  // The second opening shows that Ctrl counts for one command only: the dialog
                  // comes up at the default place and has not remembered the main window's
                  // position.
                  wxTEST_DIALOG(choose_settings_item(media_item),
                                answer_dialog(wxID_CANCEL, [&](wxDialog* d) { at = d->GetPosition(); }));
                  EXPECT_EQ(at, wxPoint(50, 50));
                  shut_down_program();
              }),
              0);
}

// The main canvas stands still while Media or Windows is open, runs while
// another dialog is, and runs again however the command ends.
TEST(settings_menu, drawing_pauses_while_media_or_windows_is_open)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  struct drawn {
                      int item;
                      bool runs;
                  };
                  for (const drawn tried : {drawn{media_item, false}, drawn{windows_item, false},
                                            drawn{stability_item, true}}) {
                      // Two frames have to be drawn before each dialog opens. Otherwise a canvas
                      // that was already standing still would pass as paused. From the second
                      // round on this also shows that drawing came back after the previous dialog
                      // closed.
                      ASSERT_TRUE(qvl_run_frames(2));
                      bool ran = false;
                      wxTEST_DIALOG(choose_settings_item(tried.item), answer_dialog(wxID_CANCEL, [&](wxDialog*) {
                                        const int64_t before = frame_counter;
                                        // The two cases need different measures. Where drawing
                                        // runs, waiting for three frames ends as soon as they are
                                        // drawn. Where it is paused no frame would ever end such a
                                        // wait, so events run for a fixed time and the counter is
                                        // compared with its value before.
                                        if (tried.runs) {
                                            ran = qvl_run_frames(3);
                                        } else {
                                            // Long enough for several frames of the timer.
                                            qvl_run_events(500);
                                            ran = frame_counter != before;
                                        }
                                    }));
                      EXPECT_EQ(ran, tried.runs) << "item " << tried.item;
                  }
                  // A command built by hand that asks for paused drawing and then fails while its
                  // dialog is being filled. It needs no entry in wxTEST_DIALOG, because the
                  // exception leaves before a dialog is shown modally.
                  qvl_settings_command<qvl_dialog_about> failing{"", "About", qvl_drawing::paused,
                                                                 [](qvl_dialog_about&, qvl_settings&) {
                                                                     // The return after the throw is never reached, but
                                                                     // it gives the lambda its return type. Without it
                                                                     // the type would be deduced as void, and the lambda
                                                                     // would not fit the command's fill function, which
                                                                     // has to return a std::function.
                                                                     throw std::runtime_error("fill failed");
                                                                     return std::function<void()>();
                                                                 }};
                  // The command is run directly and not through a menu event, so the exception
                  // comes straight to EXPECT_THROW. The frames awaited next then show that the
                  // pause was lifted while the exception unwound the command.
                  EXPECT_THROW(qvl_run_settings_command(failing), std::runtime_error);
                  EXPECT_TRUE(qvl_run_frames(3)) << "drawing runs again after a fill that threw";
                  shut_down_program();
              }),
              0);
}

namespace {

// One expected entry of the settings store. The value is the stored text, as stored_setting
// returns it: a switch is "0" or "1" and a number is written in decimal digits, so 52.5 has to
// read exactly "52.5".
struct stored_default {
    const char* path;
    const char* key;
    std::string value;
};

// What each command leaves in an empty store when it is cancelled: every key
// its dialog shows, with the default of the key's owner where another part
// reads it too.
const std::vector<stored_default> io_defaults = {
    {"/osc/", "receive", "0"},
    {"/osc/receiving/", "port", "7000"},
    {"/osc/", "dump_received", "0"},
    {"/osc/", "ignore_old_PW", "0"},
    {"/osc/rs232/", "receive_osc_rs232", "0"},
    {"/osc/rs232/", "comport_number", "1"},
    {"/osc/rs232/", "translate_int", "0"},
    {"/osc/", "send", "0"},
    {"/osc/sending/", "port", "7001"},
    {"/osc/sending/", "address", "10.0.0.2"},
    {"/osc/broadcast/", "timesync", "0"},
    {"/osc/broadcast/", "address", "10.0.0.2"},
    {"/osc/broadcast/", "distribute_io_events", "0"},
    {"/osc/", "sendingreply", "0"},
    {"/osc/sendingreply/", "port", "7003"},
    {"/osc/sendingreply/", "address", "10.0.0.2"},
    {"/io/dmx/", "connectonstart", "0"},
    {"/io/dmx/", "preferSOUNDLIGHT", "0"},
    {"/io/dmx/", "preferDEDMX", "0"},
    {"/io/dmx/ecue/", "startRENDER2BUTLER", "0"},
    {"/io/dmx/artnet/", "networkinterface", "2.0.0.2"},
    {"/io/dmx/artnet/", "shortname", "Quorvelle1"},
    {"/io/dmx/artnet/", "longname",
     "Quorvelle Mediaserver Number One ( The one behind the stage at the left side )"},
    {"/io/dmx/artnet/", "port", "0"},
    {"/io/dmx/artnet/", "subnet", "0"},
    {"/io/dmx/artnet/", "open_artnet", "0"},
    {"/generators/", "openaudioanalyzer", "1"},
    {"/generators/", "audiocontrols", "16"},
    {"/generators/", "showtimeloop", "1"},
    {"/generators/", "beatdetectiontype", "0"},
    {"/io/midi/", "translate_note_on_off", "0"},
    {"/io/midi/", "timesynctomtc", "1"},
    {"/io/midi/", "sendtimecodetoplaylist", "1"},
    {"/io/midi/", "send_to_motorfader", "0"},
    {"/audiomanager/out/", "open_audio", "1"},
    {"/audiomanager/clips/", "silent_if_no_layer", "1"},
    {"/audiomanager/clips/", "use_cascading_fade", "1"},
    {"/io/wii", "open_wii", "0"},
    {"/dialogIO/", "posx", "50"},
    {"/dialogIO/", "posy", "50"},
};

// The keys "executable" and "directory" of /stability/ are missing from the table because their
// values depend on where the running program lies. The test that uses the tables works them out
// from program_path and checks them on its own.
const std::vector<stored_default> stability_defaults = {
    {"/stability/", "crashmail", "1"},
    {"/stability/", "loglevel", "1"},
    {"/stability/", "watchdog", "0"},
    {"/performance/", "framerate", "25"},
    {"/performance/", "vsync", "0"},
    {"/performance/", "keystone_multisampling_size", "0"},
    {"/performance/", "perf_vj_or_mediaserver_mode", "0"},
    {"/performance/", "perf_render_nearest_or_linear", "0"},
    {"/performance/", "video_disk_seconds_loadahead", "8"},
    {"/dialogStability/", "posx", "50"},
    {"/dialogStability/", "posy", "50"},
};

// The output window's position is stored by start-up, which places the
// window beside the main window.
const std::vector<stored_default> windows_defaults = {
    {"/windows/main/", "rememberorspecify", "0"},
    {"/windows/main/", "lock_window", "0"},
    {"/windows/main/", "posX", "100"},
    {"/windows/main/", "posY", "100"},
    {"/windows/main/", "sizeX", "1024"},
    {"/windows/main/", "sizeY", "650"},
    {"/windows/out/", "showoutwin", "1"},
    {"/windows/out/", "removedecoration", "0"},
    {"/windows/out/", "sizeX", "320"},
    {"/windows/out/", "sizeY", "240"},
    {"/windows/out/", "use_different_rendersize", "0"},
    {"/windows/out/", "rendersizeX", "320"},
    {"/windows/out/", "rendersizeY", "240"},
    {"/windows/defaultset/", "type", "1"},
    {"/windows/misc/", "default_start_io_command", "/qvl/set"},
    {"/windows/misc/", "fadersensivity", "50"},
    {"/windows/misc/", "defaulttarget", "---"},
    {"/windows/misc/", "defaultclip", "footage/WalkingMan_Outline_Loop_.avi"},
    {"/windows/misc/", "showsplash", "1"},
    {"/windows/misc/", "kiosk_mode", "0"},
    {"/windows/misc/", "crossfadeonstart", "1"},
    {"/windows/misc/", "clip_affect_preload", "1"},
    {"/windows/misc/", "layer_affect_preload", "1"},
    {"/windows/misc/", "layer_affect_preload_no_opacity", "1"},
    {"/windows/misc/", "scalemode", "0"},
    {"/windows/misc/", "repeatmode", "0"},
    {"/windows/misc/", "latitude", "52.5"},
    {"/windows/misc/", "longitude", "13.5"},
    {"/windows/misc/", "suntimes_trigger_offset", "0"},
    {"/windows/misc/", "timer_daily_triggertime", "12:00"},
    {"/windows/misc/", "layer_default_layerpos", "0,0,1024,768/XGA 1\n1024,0,1024,768/XGA 2\n2048,0,1024,768/XGA 3"},
    {"/windows/out/", "showoutwincursor", "1"},
    {"/windows/misc/", "layer_default_fadein", "500"},
    {"/windows/misc/", "layer_default_fadein_value", "1"},
    {"/windows/misc/", "track_default_fadein", "2000"},
    {"/windows/misc/", "track_count", "2"},
    {"/windows/misc/preload", "cols", "3"},
    {"/windows/misc/preload", "rows", "5"},
    {"/windows/misc/playlistgrid", "cols", "3"},
    {"/windows/misc/playlistgrid", "rows", "20"},
    {"/windows/misc/playlistgrid", "max_fade_time", "100000"},
    {"/windows/misc/playlistgrid", "checkbox_playlist_undo", "1"},
    {"/windows/sdi/", "open_on_start", "0"},
    {"/windows/sdi/", "safe_area", "0"},
    {"/windows/sdi/", "dataformat", "0"},
    {"/windows/sdi/", "signal_format", "0"},
    {"/windows/sdi/", "sync_source", "0"},
    {"/windows/sdi/", "sync_type", "0"},
    {"/windows/domeprojection/", "open_on_start", "0"},
    {"/dialogWindows/", "posx", "50"},
    {"/dialogWindows/", "posy", "50"},
};

// Positions are kept here as they are stored, counted from zero. The media dialog shows
// text_layer_pos 7 as 8 and text_track_pos 0 as 1, so a change to one of these rows has to be
// followed in the test of the media dialog.
const std::vector<stored_default> media_defaults = {
    {"/media/avi/", "prefer_external", "1"},
    {"/media/ffmpeg/", "preloaded_decoders", "0"},
    {"/media/quicktime/", "prefer_external", "1"},
    {"/media/images/", "glcompress", "0"},
    {"/media/swf/", "ASlimit", "10"},
    {"/media/live/", "open", "1"},
    {"/media/live/", "open_syphon", "1"},
    {"/media/live/", "max_frame_queue", "5"},
    {"/media/live", "show_settings_dialog", "0"},
    {"/media/virtual/", "start_syphon_server", "0"},
    {"/media/virtual/", "syphon_server_name", "Quorvelle"},
    {"/media/jitter_bridges/", "open", "0"},
    {"/media/text/", "text_Halignment", "1"},
    {"/media/text/", "text_Valignment", "1"},
    {"/media/text/", "text_bg_alpha", "255"},
    {"/media/text/", "text_anchorH", "0"},
    {"/media/text/", "text_anchorV", "20"},
    {"/media/text/", "text_layer_pos", "7"},
    {"/media/text/", "text_track_pos", "0"},
    {"/media/virtual/", "pure_internal", "1"},
    {"/dialogMedia/", "posx", "50"},
    {"/dialogMedia/", "posy", "50"},
};

// Defaults of the three commands that leave little behind: the file cache with its mode, and the
// shader and about dialogs with their position alone.
const std::vector<stored_default> other_defaults = {
    {"/filecache/", "usecache", "2"},
    {"/dialogFilecache/", "posx", "50"},
    {"/dialogFilecache/", "posy", "50"},
    {"/dialogShader/", "posx", "50"},
    {"/dialogShader/", "posy", "50"},
    {"/dialogAbout/", "posx", "50"},
    {"/dialogAbout/", "posy", "50"},
};

std::string program_path()
{
    // readlink writes no terminating zero, so the string is built from the length it returns. On
    // failure it returns -1, which becomes an empty string here. A path longer than the buffer
    // would be cut off without an error.
    char path[PATH_MAX] = {};
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return std::string(path, length > 0 ? size_t(length) : 0);
}

void expect_defaults(const std::vector<stored_default>& table)
{
    // EXPECT lets the loop go on after a wrong row, so one run lists all the differences. The
    // message names path and key because the failing line is the same for all rows. No row has the
    // value "(missing)", so a key that was not stored always fails.
    for (const stored_default& row : table)
        EXPECT_EQ(stored_setting(row.path, row.key), row.value) << row.path << " " << row.key;
}

} // namespace

// Each command cancelled on an empty store leaves every key of its dialog
// with its default; OK with nothing touched then rewrites every value as it
// was, also values that the controls show rounded or cannot change.
TEST(settings_menu, cancel_leaves_the_defaults_and_an_untouched_ok_changes_nothing)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    ASSERT_EQ(qvl_run_app([] {
                  // The dialogs are opened before anything is checked because it is opening them
                  // that puts the defaults into the store. Cancelling them shows that the defaults
                  // do not depend on OK.
                  for (const int item : settings_items)
                      wxTEST_DIALOG(choose_settings_item(item), answer_dialog(wxID_CANCEL));
                  wxTEST_DIALOG(choose_settings_item(about_item), answer_dialog(wxID_CANCEL));
                  // The list holds pointers to the tables, since naming the vectors themselves
                  // would copy them into the initializer list.
                  for (const auto* table :
                       {&io_defaults, &stability_defaults, &windows_defaults, &media_defaults, &other_defaults})
                      expect_defaults(*table);
                  const std::string program = program_path();
                  EXPECT_EQ(stored_setting("/stability/", "executable"), program);
                  // The directory keeps its closing slash: for "/opt/x/prog" the last slash is at
                  // 6, and the first 7 characters are "/opt/x/".
                  EXPECT_EQ(stored_setting("/stability/", "directory"), program.substr(0, program.rfind('/') + 1));
                  const std::vector<wxString>& blend_names = qvl_trackmanager::instance()->blend_names();
                  // The check has to stop the body here, because front() of an empty vector is
                  // undefined. The first blend name is the default blit mode. As it comes from the
                  // track manager at run time, it has no row in the table of windows defaults.
                  ASSERT_FALSE(blend_names.empty());
                  EXPECT_EQ(stored_setting("/windows/misc/", "layer_blitmode"), blend_names.front().utf8_string());

                  {
                      // The handle to the store lives in this block only, so the test does not
                      // hold it while the commands below use the store themselves.
                      qvl_use<qvl_settings> settings;
                      // The dialog shows this value as a slider in whole percent, so 0.755 has no
                      // place on it. If OK wrote the slider's position back, the store would hold
                      // 0.75 or 0.76. The untouched value survives only if OK notices that the
                      // slider was not moved.
                      settings->set_double("/windows/misc/", "layer_default_fadein_value", 0.755);
                      // The default is true, so storing false makes a difference visible: a dialog
                      // that wrote the default back on OK would turn the "0" into "1".
                      settings->set_bool("/media/virtual/", "pure_internal", false);
                      // No MIDI device was ever chosen: OK stores that as an empty list.
                      settings->set_string_array("/io/midi/devices/", "active_midi_devices", wxArrayString());
                  }
                  // The snapshot is taken after the defaults and the special values are in place,
                  // so whatever differs later was changed by an OK.
                  const std::string before = stored_document();
                  for (const int item : settings_items)
                      wxTEST_DIALOG(choose_settings_item(item), answer_dialog(wxID_OK));
                  // These two values are also part of the whole document below. Checking them
                  // first names the value that went wrong, where a difference between two long
                  // texts would be hard to read.
                  EXPECT_EQ(stored_setting("/windows/misc/", "layer_default_fadein_value"), "0.755");
                  EXPECT_EQ(stored_setting("/media/virtual/", "pure_internal"), "0");
                  EXPECT_EQ(stored_document(), before) << "OK with nothing touched";
                  shut_down_program();
              }),
              0);
}

// Stability and performance on an empty store; a frame rate confirmed acts at
// the frame timer's next tick, "Show nothing" silences the error reporter.
TEST(settings_menu, stability_shows_its_defaults_and_the_timer_takes_a_new_frame_rate)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  const std::string program = program_path();
                  // Expecting the concrete dialog class instead of wxDialog gives the lambda typed
                  // access to the controls. The lambda runs while the dialog is open, so what it
                  // reads is what the command filled in from the store.
                  wxTEST_DIALOG(choose_settings_item(stability_item),
                                qvl_expect_dialog<qvl_dialogperfstab>([&](qvl_dialogperfstab* d) {
                                    EXPECT_EQ(d->loglevel_choice->GetStringSelection(), "Show errors");
                                    EXPECT_TRUE(d->crash_callback_check->GetValue());
                                    EXPECT_FALSE(d->watchdog_check->GetValue());
                                    EXPECT_FALSE(d->program_text->IsEnabled());
                                    EXPECT_FALSE(d->folder_text->IsEnabled());
                                    EXPECT_EQ(d->framerate_slider->GetValue(), 25);
                                    EXPECT_FALSE(d->vsync_check->GetValue());
                                    EXPECT_EQ(d->antialiasing_slider->GetValue(), 0);
                                    EXPECT_EQ(d->lookahead_slider->GetValue(), 8);
                                    // The store keeps both radio boxes as numbers, and a store
                                    // left empty holds "0" for each. The labels checked here pin
                                    // down what that zero means to the user: "VJ" and "Linear -
                                    // default".
                                    EXPECT_EQ(d->mode_radio->GetStringSelection(), "VJ");
                                    EXPECT_EQ(d->rendering_radio->GetStringSelection(), "Linear - default");
                                    EXPECT_EQ(d->program_text->GetValue(), program);
                                    EXPECT_TRUE(d->folder_text->GetValue().EndsWith("/"));
                                    // Setting a slider or a choice from code sends no event in
                                    // wxWidgets, so no handler takes note of the new values. They
                                    // reach the store only because OK reads the controls.
                                    d->framerate_slider->SetValue(50);
                                    d->loglevel_choice->SetSelection(0);
                                    return wxID_OK;
                                }));
                  // The interval is in milliseconds: 50 frames a second give 1000 / 50 = 20, the
                  // old 25 gave 40. The test has to wait because the new rate is not taken up
                  // before the next tick. Even a tenth below the old interval is 36, so the old
                  // rate cannot satisfy the condition.
                  const wxTimer* timer = the_main_frame()->canvas()->frame_timer();
                  // The pacer takes up to a tenth off for frames that came late.
                  EXPECT_TRUE(qvl_run_events_until([timer] { return timer->GetInterval() <= 20; }))
                      << "interval " << timer->GetInterval();
                  // The lower end of the range: 20 less a tenth is 18. A smaller interval would
                  // mean that the timer runs faster than the confirmed rate and the pacer's
                  // allowance explain.
                  EXPECT_GE(timer->GetInterval(), 18);
                  // The count is compared as text with its value just before the error. That holds
                  // whatever was reported earlier in this run, and also if nothing has been
                  // counted yet, when both reads give "(missing)".
                  const std::string reported = stored_setting("/stability/", "allerrcount");
                  QVL_ERROR("a fault nobody wants to see");
                  EXPECT_EQ(stored_setting("/stability/", "allerrcount"), reported) << "loglevel 0 reports nothing";
                  shut_down_program();
              }),
              0);
}

// OK writes the settings file at once: a program killed right after it (or
// ending in a crash) keeps what the dialog confirmed, even on its first start.
TEST(settings_menu, ok_writes_the_settings_file_at_once)
{
    qvl_temp_resources resources;
    EXPECT_EQ(qvl_run_app([] {
                  wxTEST_DIALOG(choose_settings_item(stability_item),
                                qvl_expect_dialog<qvl_dialogperfstab>([](qvl_dialogperfstab* d) {
                                    d->framerate_slider->SetValue(50);
                                    return wxID_OK;
                                }));
                  // SIGKILL cannot be caught, so no destructor, exit handler or shutdown code gets
                  // a chance to save anything. A frame rate found in the file afterwards must have
                  // been written by the OK. The exit code expected below, 128 + 9 = 137, shows
                  // that the body got this far and did not end in another way.
                  raise(SIGKILL);
              }),
              128 + SIGKILL);
    // The file is read with TinyXML in the test's own process and not through the settings class,
    // so the check sees what is on disk and not a copy in memory.
    TiXmlDocument saved;
    ASSERT_TRUE(saved.LoadFile(resources.config_file())) << "no settings file";
    // TiXmlHandle passes a missing element on as null, so the chain needs no check at each step.
    // The single ASSERT after it covers all levels.
    const TiXmlElement* performance = TiXmlHandle(&saved)
                                          .FirstChildElement("QuorvelleConfiguration20")
                                          .FirstChildElement("Configuration0")
                                          .FirstChildElement("performance")
                                          .ToElement();
    ASSERT_NE(performance, nullptr);
    // 50 differs from the default of 25, so a file that merely holds the defaults does not pass.
    EXPECT_STREQ(performance->Attribute("framerate"), "50");
}

// "Set password": Cancel keeps the file as it was, a text protects the next
// command, an empty line removes the protection.
TEST(settings_menu, set_password_from_the_stability_dialog)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([&resources] {
                  // The click is handled inside ProcessEvent, so the text prompt opens and closes
                  // while the stability dialog is still open. Returning wxID_CANCEL afterwards
                  // shows that the password takes effect through its own prompt and does not wait
                  // for the OK of the dialog around it.
                  const auto press_set_password = [](qvl_dialogperfstab* d) {
                      wxCommandEvent click(wxEVT_BUTTON, qvl_dialogperfstab::id_set_password);
                      d->set_password_button->GetEventHandler()->ProcessEvent(click);
                      return wxID_CANCEL;
                  };
                  ASSERT_TRUE(qvl_password_protector::store("old"));
                  const std::string before = resources.read_settings("password.txt");
                  wxString shown;
                  // Three dialogs are expected in the order they appear: the gate, the stability
                  // dialog, and the text prompt that the button opens from within it. The text
                  // "ignored" is typed before Cancel, so a prompt that stored its text regardless
                  // of the button would change the file.
                  wxTEST_DIALOG(choose_settings_item(stability_item), wxExpectModal<qvl_password_protector>("old"),
                                qvl_expect_dialog<qvl_dialogperfstab>(press_set_password),
                                qvl_expect_dialog<wxTextEntryDialog>([](wxTextEntryDialog* prompt) {
                                    prompt->SetValue("ignored");
                                    return wxID_CANCEL;
                                }));
                  EXPECT_EQ(resources.read_settings("password.txt"), before) << "Cancel keeps the password";
                  wxTEST_DIALOG(choose_settings_item(stability_item), wxExpectModal<qvl_password_protector>("old"),
                                qvl_expect_dialog<qvl_dialogperfstab>(press_set_password),
                                qvl_expect_dialog<wxTextEntryDialog>([](wxTextEntryDialog* prompt) {
                                    prompt->SetValue("abc");
                                    return wxID_OK;
                                }));
                  // An ASSERT, because the next steps rely on the new password: if the file had
                  // stayed as it was, the gate would still answer to "old" and the failures below
                  // would mislead.
                  ASSERT_NE(resources.read_settings("password.txt"), before) << "a new password is stored";
                  // The old password no longer opens anything. Only the prompt is listed, so a
                  // media dialog appearing after it would fail this line.
                  wxTEST_DIALOG(choose_settings_item(media_item), wxExpectModal<qvl_password_protector>("old"));
                  wxTEST_DIALOG(choose_settings_item(stability_item), wxExpectModal<qvl_password_protector>("abc"),
                                qvl_expect_dialog<qvl_dialogperfstab>(press_set_password),
                                qvl_expect_dialog<wxTextEntryDialog>([](wxTextEntryDialog* prompt) {
                                    // The empty text is confirmed with OK, which sets it apart
                                    // from the cancelled prompt above: Cancel keeps the password,
                                    // an empty text that is confirmed takes it away.
                                    prompt->SetValue("");
                                    return wxID_OK;
                                }));
                  // access returns nonzero when the file does not exist, so the password file is
                  // really gone and not just empty. The media dialog then opens with no prompt
                  // before it.
                  ASSERT_NE(access(qvl_password_protector::file_name().utf8_string().c_str(), F_OK), 0)
                      << "an empty password removes the file";
                  wxTEST_DIALOG(choose_settings_item(media_item), answer_dialog(wxID_CANCEL));
                  shut_down_program();
              }),
              0);
}

// External IO: addresses are stored without a description or mask, the reply
// port is the OSC manager's, a filter acts at once, MIDI devices are stored
// in list order and an absent one is kept.
TEST(settings_menu, io_settings_store_hosts_filters_and_midi_devices)
{
    qvl_temp_resources resources;
    // The loopback port is added before the program starts, so it is there when the dialog lists
    // the devices. It gives the test a MIDI input and output that do not depend on the machine's
    // hardware.
    qvl_midi_loop::add();
    // The store begins with one active device, "Gone", which is not connected. A string array is
    // stored as a count and numbered attributes, so the count has to match the number of items
    // given.
    resources.write_settings(
        "config.xml",
        config_holding("<io><midi><devices><active_midi_devices string_array_count=\"1\" "
                       "item_0=\"Gone\"/></devices></midi></io>"));
    ASSERT_EQ(qvl_run_app([] {
                  const wxString loop = qvl_midi_loop::port_name;
                  wxArrayString listed;
                  wxTEST_DIALOG(choose_settings_item(io_item), qvl_expect_dialog<qvl_IOdialog>([&](qvl_IOdialog* d) {
                                    EXPECT_EQ(d->reply_port_spin->GetValue(), 7003);
                                    d->send_address_combo->SetValue("10.0.0.2 (one machine on typical subnet )");
                                    d->timesync_address_combo->SetValue("192.168.0.0/24");
                                    d->send_filter_text->SetValue("-,/qvl/render");
                                    // The names are copied while the dialog exists, because the
                                    // list is needed after it has closed to work out the expected
                                    // order.
                                    listed = d->midi_devices_list->GetStrings();
                                    // The loopback appears twice, once under its own name and once
                                    // with " (output)" added. Both are selected, one after the
                                    // other, which works because the list allows several
                                    // selections and SetSelection leaves the earlier one in place.
                                    for (unsigned i = 0; i < d->midi_devices_list->GetCount(); ++i) {
                                        const wxString name = d->midi_devices_list->GetString(i);
                                        if (name == loop || name == loop + " (output)")
                                            d->midi_devices_list->SetSelection(static_cast<int>(i));
                                    }
                                    return wxID_OK;
                                }));
                  EXPECT_EQ(stored_setting("/osc/sending/", "address"), "10.0.0.2");
                  EXPECT_EQ(stored_setting("/osc/broadcast/", "address"), "192.168.0.0");
                  // OSC is asked directly after OK, with no restart in between. The filter works
                  // on the beginning of an address: "/qvl/render" holds back
                  // "/qvl/render/opacity", while "/qvl/set" does not begin with it and passes.
                  EXPECT_FALSE(qvl_osc::instance()->passes_send_filter("/qvl/render/opacity"));
                  EXPECT_TRUE(qvl_osc::instance()->passes_send_filter("/qvl/set"));
                  wxArrayString expected;
                  // The expected names are picked from the list in the order it showed them, so
                  // the test does not depend on whether the input or the output comes first.
                  for (const wxString& name : listed) {
                      if (name == loop || name == loop + " (output)")
                          expected.Add(name);
                  }
                  ASSERT_EQ(expected.size(), 2u) << "the loopback's input and output are listed";
                  // The absent device comes last: the selected devices are stored in list order
                  // and the ones that are not connected follow. Dropping it would make the user
                  // choose it again after each start without the device.
                  expected.Add("Gone");
                  qvl_use<qvl_settings> settings;
                  EXPECT_EQ(settings->get_string_array("/io/midi/devices/", "active_midi_devices"), expected);
                  shut_down_program();
              }),
              0);
}

// A filter set in the dialog holds back the filtered values from its OK on:
// of two tracks changed together, the OSC dump tool hears only the one that
// the filter lets through.
TEST(settings_menu, a_send_filter_set_in_the_dialog_holds_back_filtered_values_from_ok_on)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  qvl_oscdump dump;
                  {
                      // The target is the dump tool on this machine. Its port is not fixed, so it
                      // is asked for and put into the store while the program is running.
                      qvl_use<qvl_settings> settings;
                      settings->set_bool("/osc/", "send", true);
                      settings->set_int("/osc/sending/", "port", dump.port());
                      settings->set_string("/osc/sending/", "address", "127.0.0.1");
                  }
                  const std::vector<qvl_ptr<qvl_track>>& tracks = qvl_trackmanager::instance()->tracks();
                  ASSERT_GE(tracks.size(), 2u);
                  // Sets both tracks and waits until the value of track 2 is heard. That track is
                  // not filtered at any time, so its arrival shows that sending works, and a
                  // silent track 1 is then the filter's doing. The wait is needed because the
                  // messages travel to another program and arrive some time later.
                  const auto change_both = [&](float value) {
                      tracks[0]->set_value(value);
                      tracks[1]->set_value(value);
                      // The vector counts from zero and the OSC addresses from one, so tracks[1]
                      // is "/qvl/track/2/". to_string writes six decimals, which gives
                      // "/qvl/track/2/ f 0.250000". The values used, 0.25 and 0.75, are exact in a
                      // float, so the text has no rounding error in it.
                      const std::string heard = "/qvl/track/2/ f " + std::to_string(value);
                      EXPECT_TRUE(qvl_run_events_until([&] { return dump.count_beginning(heard) > 0; }, 10000))
                          << heard;
                      return dump.lines_before_marker();
                  };
                  // rfind with position 0 looks at the start of the line only. The slash and the
                  // space after the number keep other addresses out: "/qvl/track/10/ " does not
                  // begin with "/qvl/track/1/ ".
                  const auto heard_track_1 = [](const std::vector<std::string>& lines) {
                      return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                          return line.rfind("/qvl/track/1/ ", 0) == 0;
                      });
                  };
                  // This run without a filter is the control. If track 1 could not be heard here,
                  // its silence after the filter was set would prove nothing.
                  EXPECT_TRUE(heard_track_1(change_both(0.25f))) << "before the filter both tracks are sent";
                  wxTEST_DIALOG(choose_settings_item(io_item), qvl_expect_dialog<qvl_IOdialog>([](qvl_IOdialog* d) {
                                    d->send_filter_text->SetValue("-,/qvl/track/1/");
                                    return wxID_OK;
                                }));
                  // The value differs from the first one, so both tracks really change and a line
                  // left from the first round cannot end the wait for track 2.
                  EXPECT_FALSE(heard_track_1(change_both(0.75f))) << "the filtered track is held back";
                  shut_down_program();
              }),
              0);
}

// Replies go to the host of an address that an older build stored with the
// description of the chosen entry.
TEST(settings_menu, replies_reach_a_host_stored_with_its_description)
{
    qvl_temp_resources resources;
    // The receiver has to exist before the settings file is written, because its port goes into
    // the file.
    qvl_udp_receiver receiver;
    resources.write_settings("config.xml",
                             config_holding("<osc sendingreply=\"1\"><sendingreply port=\"" +
                                            std::to_string(receiver.port()) +
                                            "\" address=\"127.0.0.1 (this machine)\"/></osc>"));
    ASSERT_EQ(qvl_run_app([&receiver] {
                  bool arrived = false;
                  // The receiver is asked again and again while the program's events run. The
                  // program under test is the one that sends, so a check that blocked its event
                  // loop would keep the awaited message from being sent.
                  EXPECT_TRUE(qvl_run_events_until([&] {
                      arrived = !receiver.receive(0).empty();
                      return arrived;
                  }));
                  shut_down_program();
              }),
              0);
}

// Output windows: the SDI page stores nothing, a separator is a wheel target
// like any other, an emptied latitude comes back as its default, the blit
// mode is one of the track manager's names.
TEST(settings_menu, windows_settings_store_what_the_page_shows)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml",
                             config_holding("<windows><misc layer_default_fadein_value=\"0.57\"/></windows>"));
    ASSERT_EQ(qvl_run_app([] {
                  const std::vector<wxString>& blend_names = qvl_trackmanager::instance()->blend_names();
                  // Two names are needed: the first is the default, the second is the one chosen
                  // below. With the default alone the test could not tell a stored choice from an
                  // untouched one.
                  ASSERT_GE(blend_names.size(), 2u);
                  wxTEST_DIALOG(choose_settings_item(windows_item),
                                qvl_expect_dialog<qvl_dialogwindows>([&](qvl_dialogwindows* d) {
                                    EXPECT_EQ(d->choice_layer_blit_mode->GetStrings(),
                                              wxArrayString(blend_names.size(), blend_names.data()));
                                    EXPECT_EQ(d->choice_layer_blit_mode->GetStringSelection(), blend_names.front());
                                    // As a double, 0.57 * 100 is slightly below 57. Cutting off
                                    // the fraction would show 56, so this value tells rounding
                                    // from truncation.
                                    EXPECT_EQ(d->slider_layer_opacity->GetValue(), 57) << "rounded";
                                    d->choice_layer_blit_mode->SetStringSelection(blend_names[1]);
                                    // Both SDI controls are changed from their defaults and
                                    // confirmed with OK. The store still has to hold "0" for each
                                    // afterwards, which shows that the page is left out when the
                                    // dialog is written back.
                                    d->choice_sdi_safe_area->SetSelection(2);
                                    d->checkbox_sdi_enable->SetValue(true);
                                    d->combo_wheel_target->SetValue("--------");
                                    d->text_latitude->SetValue("");
                                    return wxID_OK;
                                }));
                  EXPECT_EQ(stored_setting("/windows/sdi/", "safe_area"), "0");
                  EXPECT_EQ(stored_setting("/windows/sdi/", "open_on_start"), "0");
                  EXPECT_EQ(stored_setting("/windows/misc/", "defaulttarget"), "--------");
                  EXPECT_EQ(stored_setting("/windows/misc/", "layer_blitmode"), blend_names[1].utf8_string());
                  // The second opening shows what the program makes of the stored values: the
                  // emptied latitude appears as 52.5 and the separator is still selected. Cancel
                  // is enough here, since the dialog is only read.
                  wxTEST_DIALOG(choose_settings_item(windows_item),
                                qvl_expect_dialog<qvl_dialogwindows>([](qvl_dialogwindows* d) {
                                    EXPECT_EQ(d->text_latitude->GetValue(), "52.5");
                                    EXPECT_EQ(d->combo_wheel_target->GetValue(), "--------");
                                    return wxID_CANCEL;
                                }));
                  // The store is read after the second opening, not directly after the OK, so this
                  // checks that the default is back in the store once the dialog has been filled
                  // again.
                  EXPECT_EQ(stored_setting("/windows/misc/", "latitude"), "52.5");
                  shut_down_program();
              }),
              0);
}

// Media: the layer position is shown counted from one, a handler's setting
// stays after Cancel, and only a device whose row says "open" opens next time.
TEST(settings_menu, media_settings_convert_positions_and_store_device_states)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  wxTEST_DIALOG(choose_settings_item(media_item),
                                qvl_expect_dialog<qvl_dialogmedia>([](qvl_dialogmedia* d) {
                                    // The store holds 7 and 0, and the dialog adds one to each. OK
                                    // has to take the one off again.
                                    EXPECT_EQ(d->spin_text_layer_pos->GetValue(), 8);
                                    EXPECT_EQ(d->spin_text_track_pos->GetValue(), 1);
                                    // SetValue changes the checkbox without sending an event, so
                                    // the click is sent by hand to run the handler. The handler
                                    // stores its setting at once, which is why the "0" is still
                                    // there although the dialog is cancelled.
                                    d->checkbox_open_avi->SetValue(false);
                                    wxCommandEvent click(wxEVT_CHECKBOX, qvl_dialogmedia::id_open_avi);
                                    click.SetEventObject(d->checkbox_open_avi);
                                    d->checkbox_open_avi->GetEventHandler()->ProcessEvent(click);
                                    return wxID_CANCEL;
                                }));
                  EXPECT_EQ(stored_setting("/media/avi/", "open"), "0");
                  EXPECT_EQ(stored_setting("/media/text/", "text_layer_pos"), "7");
                  wxTEST_DIALOG(choose_settings_item(media_item),
                                qvl_expect_dialog<qvl_dialogmedia>([](qvl_dialogmedia* d) {
                                    wxListCtrl* list = d->list_live_devices;
                                    const char* rows[][2] = {{"Cam One", "open"}, {"Cam Two", "do not open"},
                                                             {"Cam Three", "fail"}};
                                    for (const auto& row : rows) {
                                        // InsertItem returns the index of the new row, which is
                                        // needed to set its state. Inserting at the current count
                                        // appends, so devices that the dialog has listed itself
                                        // keep their rows.
                                        const long at = list->InsertItem(list->GetItemCount(), row[0]);
                                        list->SetItem(at, qvl_dialogmedia::column_state, row[1]);
                                    }
                                    return wxID_OK;
                                }));
                  // The position is 7 again after an OK. If the dialog stored what it shows, the
                  // value would grow by one with each confirmation: 7, 8, 9.
                  EXPECT_EQ(stored_setting("/media/text/", "text_layer_pos"), "7");
                  // The path is made from the device name in lower case with an underscore for the
                  // space, so "Cam One" is found under cam_one. The third device has the state
                  // "fail", which is stored as "do not open".
                  EXPECT_EQ(stored_setting("/media/live/cam_one", "opening_state"), "open");
                  EXPECT_EQ(stored_setting("/media/live/cam_two", "opening_state"), "do not open");
                  EXPECT_EQ(stored_setting("/media/live/cam_three", "opening_state"), "do not open");
                  shut_down_program();
              }),
              0);
}

namespace {

// Builds a pack whose effect is called like the stem. The shader hands the texture through
// unchanged: it has to be a usable effect, because the tests ask the effects manager for it by
// name, but what it draws does not matter.
std::string pack_with_effect(const std::string& stem)
{
    return effect_pack_bytes(stem, "uniform sampler2D qvl_tex_plus_0_qvl;\nvoid main(void)\n{\n"
                                   "    gl_FragColor = texture2D(qvl_tex_plus_0_qvl, gl_TexCoord[0].xy);\n}\n");
}

struct listed_pack {
    std::string name;
    std::string state;
};

// Copies the name and state columns from top to bottom, so a comparison with an expected vector
// checks the order of the rows as well as their content.
std::vector<listed_pack> listed_packs(const wxListCtrl* list)
{
    std::vector<listed_pack> rows;
    for (long row = 0; row < list->GetItemCount(); ++row)
        rows.push_back({list->GetItemText(row, 0).utf8_string(), list->GetItemText(row, 1).utf8_string()});
    return rows;
}

// Needed for comparing vectors of rows. It stands in the same namespace as listed_pack so that the
// comparison inside the standard library finds it.
bool operator==(const listed_pack& a, const listed_pack& b)
{
    return a.name == b.name && a.state == b.state;
}

// GoogleTest finds this function through the namespace of listed_pack and uses it in failure
// messages. Without it a mismatch would be printed as raw bytes.
void PrintTo(const listed_pack& pack, std::ostream* out)
{
    *out << pack.name << ": " << pack.state;
}

bool has_effect(const char* name)
{
    return qvl_effectsmanager::instance()->effect_names().Index(name) != wxNOT_FOUND;
}

} // namespace

// The effect packs of the effects folder with their states; switched packs
// are renamed on OK and the effects reloaded; a pack that is gone is reported.
TEST(settings_menu, shader_settings_switch_packs_by_renaming_them)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    // The file name decides the state and the second column names the effect inside. A leading
    // underscore means inactive and "sys_" means system. "sysx" only looks similar and is an
    // ordinary pack, and a name that begins with a dot is not listed at all.
    const char* packs[][2] = {{"foo.fxpack", "foo"},       {"_bar.fxpack", "bar"}, {"sys_blur.fxpack", "blur"},
                              {"sysx.fxpack", "sysx"},     {".h.fxpack", "hidden"}};
    for (const auto& pack : packs)
        resources.write_user_data(std::string("effects/") + pack[0], pack_with_effect(pack[1]));
    resources.write_user_data("effects/readme.txt", "not a pack");
    const std::string effects = resources.data_folder() + "/effects/";
    ASSERT_EQ(qvl_run_app([effects] {
                  // The starting point for the switch: the active pack is loaded and the inactive
                  // one is not. Without these checks the opposite result after OK would not prove
                  // a change.
                  ASSERT_TRUE(has_effect("foo"));
                  ASSERT_FALSE(has_effect("bar"));
                  // Sends the event that activating a row sends. The row is looked up by name from
                  // the start of the list, so the caller does not depend on its position. A name
                  // that is not found ends this lambda only, and the caller goes on.
                  const auto toggle = [](wxListCtrl* list, const std::string& name) {
                      const long row = list->FindItem(-1, name);
                      ASSERT_NE(row, -1) << name;
                      wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
                      activated.m_itemIndex = row;
                      list->GetEventHandler()->ProcessEvent(activated);
                  };
                  wxTEST_DIALOG(choose_settings_item(shader_item),
                                qvl_expect_dialog<qvl_dialog_shaders>([&](qvl_dialog_shaders* d) {
                                    // The order is by character code: "0" comes before "_", which
                                    // comes before the letters, and so "sys_blur" stands before
                                    // "sysx". The readme and the dot file are absent.
                                    // "0-No-Effect.fxpack" is not one of the packs this test
                                    // writes.
                                    const std::vector<listed_pack> expected = {{"0-No-Effect.fxpack", "system"},
                                                                               {"_bar.fxpack", "inactive"},
                                                                               {"foo.fxpack", "active"},
                                                                               {"sys_blur.fxpack", "system"},
                                                                               {"sysx.fxpack", "active"}};
                                    EXPECT_EQ(listed_packs(d->shader_list), expected);
                                    toggle(d->shader_list, "foo.fxpack");
                                    toggle(d->shader_list, "_bar.fxpack");
                                    return wxID_OK;
                                }));
                  // The switch works in both directions: "foo.fxpack" gained an underscore and
                  // "_bar.fxpack" lost it. The two checks after these show that the running
                  // program took the effects over from the renamed files.
                  EXPECT_TRUE(wxFileExists(effects + "_foo.fxpack"));
                  EXPECT_TRUE(wxFileExists(effects + "bar.fxpack"));
                  EXPECT_TRUE(has_effect("bar"));
                  EXPECT_FALSE(has_effect("foo"));

                  // The count is read after the first OK, so the comparison below covers the
                  // second one alone.
                  const std::string reported = stored_setting("/stability/", "allerrcount");
                  wxTEST_DIALOG(choose_settings_item(shader_item),
                                qvl_expect_dialog<qvl_dialog_shaders>([&](qvl_dialog_shaders* d) {
                                    // The pack is switched first and its file removed after that,
                                    // so the renaming on OK finds nothing to rename. The new pack
                                    // "late" is added while the dialog is open. It can become
                                    // known only by a reload that still happens after the failure.
                                    toggle(d->shader_list, "sysx.fxpack");
                                    wxRemoveFile(effects + "sysx.fxpack");
                                    // The stream is a temporary and closes at the end of this
                                    // statement, so the whole pack is on disk before OK makes the
                                    // program read it.
                                    std::ofstream(effects + "late.fxpack", std::ios::binary) << pack_with_effect("late");
                                    return wxID_OK;
                                }));
                  // The message names the file under the name it was to get, with the underscore,
                  // so the search is for "_sysx.fxpack" and not for the old name.
                  EXPECT_NE(stored_setting("/stability/", "lasterror").find("_sysx.fxpack"), std::string::npos)
                      << stored_setting("/stability/", "lasterror");
                  EXPECT_EQ(std::stoi(stored_setting("/stability/", "allerrcount")), std::stoi(reported) + 1)
                      << "one error, for the pack that was gone";
                  EXPECT_TRUE(has_effect("late")) << "the effects were reloaded all the same";
                  EXPECT_TRUE(has_effect("bar"));
                  shut_down_program();
              }),
              0);
}

// The file cache mode of an empty store is the absolute folder, stored even
// when the dialog is cancelled.
TEST(settings_menu, file_cache_opens_on_the_absolute_folder)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  wxTEST_DIALOG(choose_settings_item(filecache_item),
                                qvl_expect_dialog<qvl_dialogfilecache>([](qvl_dialogfilecache* d) {
                                    EXPECT_EQ(d->cache_mode_radiobox->GetStringSelection(), "Absolute Cachefolder");
                                    EXPECT_TRUE(d->cache_folder_text->IsEnabled());
                                    // Another mode is chosen before Cancel, so a command that
                                    // wrote the control back regardless of the button would leave
                                    // "0" in the store instead of "2".
                                    d->cache_mode_radiobox->SetSelection(0);
                                    return wxID_CANCEL;
                                }));
                  EXPECT_EQ(stored_setting("/filecache/", "usecache"), "2");
                  wxTEST_DIALOG(choose_settings_item(filecache_item),
                                qvl_expect_dialog<qvl_dialogfilecache>([](qvl_dialogfilecache* d) {
                                    // The stored mode is the position in the radio box: choosing
                                    // entry 1 and confirming stores "1", just as the third entry,
                                    // the absolute folder, is stored as "2".
                                    d->cache_mode_radiobox->SetSelection(1);
                                    return wxID_OK;
                                }));
                  EXPECT_EQ(stored_setting("/filecache/", "usecache"), "1");
                  shut_down_program();
              }),
              0);
}

// The about box: its title, the hints line by line with the legend of the
// markers, the version and the libraries in order; Cancel stores no position.
TEST(settings_menu, about_box_names_this_version_and_its_libraries)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  wxString title;
                  wxArrayString hints;
                  wxArrayString about;
                  // The texts are copied out while the box is open and checked after it has
                  // closed, because the labels are gone by then. A failed ASSERT can then end the
                  // body without leaving from inside the dialog's callback, which has to return an
                  // answer.
                  wxTEST_DIALOG(choose_settings_item(about_item),
                                qvl_expect_dialog<qvl_dialog_about>([&](qvl_dialog_about* d) {
                                    title = d->GetTitle();
                                    // The third argument is the escape character, a backslash by
                                    // default. Passing zero turns escaping off, so the label is
                                    // split at each line break and any backslash in it stays as it
                                    // is.
                                    hints = wxSplit(d->hints_label->GetLabel(), '\n', '\0');
                                    about = wxSplit(d->about_label->GetLabel(), '\n', '\0');
                                    // The box is moved before Cancel so that a stored position
                                    // would show: posx has to be 50 at the end and not 200.
                                    d->Move(200, 150);
                                    return wxID_CANCEL;
                                }));
                                    EXPECT_EQ(title, "About Quorvelle");
                                    // The highest hint read below is number 11, so twelve lines
                                    // are needed. The ASSERT stops the body before it would read
                                    // past the end.
                                    ASSERT_GE(hints.size(), 12u);
                                    EXPECT_EQ(hints[0], "Welcome to the settings area of Quorvelle");
                                    EXPECT_TRUE(hints[3].StartsWith("- Please check the forum at "));
                                    EXPECT_TRUE(hints[3].EndsWith("if you have questions."));
                                    EXPECT_EQ(hints[5], "- Some settings need an application restart, marked (r)");
                                    EXPECT_EQ(hints[6], "- Some settings have a performance impact, marked (p)");
                                    EXPECT_TRUE(hints[7].EndsWith("marked (m)"));
                                    EXPECT_TRUE(hints[8].EndsWith("marked (gm)"));
                                    EXPECT_EQ(hints[9], "- Some settings may imply a security risk, marked (s) "
                                                        "(opening network ports etc.)");
                                    EXPECT_EQ(hints[11], "- Have fun!");
                                    EXPECT_NE(about.Index("Quorvelle Beta Version 4.4.8 BUILD 2008"), wxNOT_FOUND);
                                    // The lines around this heading are checked relative to it, so
                                    // lines added further up do not disturb them. Index gives -1
                                    // when the heading is missing, and the next ASSERT catches
                                    // that along with a heading too near the top for the two lines
                                    // read before it.
                                    const int uses = about.Index("This Software uses");
                                    ASSERT_GE(uses, 2);
                                    // The last line read is uses + 16, so the list needs at least
                                    // uses + 17 entries.
                                    ASSERT_GE(about.size(), uses + 17u);
                                    EXPECT_EQ(about[uses - 1], "");
                                    EXPECT_EQ(about[uses - 2], "(please refer to this version on any reports)");
                                    const char* libraries[] = {"ingenious wxWindows library",
                                                               "amazing ffmpeg library",
                                                               "JPEG Library",
                                                               "FreeImage open source image library (FIPL)",
                                                               "Crashreport library",
                                                               "fast Compression library",
                                                               "fast function evaluator",
                                                               "TinyXML library",
                                                               "OSC library",
                                                               "FBO library",
                                                               "Smartpointer library",
                                                               "gameswf library",
                                                               "tap library",
                                                               "Midi library"};
                                    // The 14 libraries fill the lines uses + 1 to uses + 14, which
                                    // leaves uses + 15 for the empty line and uses + 16 for the
                                    // thanks. Adding a library means moving these two numbers and
                                    // the size check above. StartsWith allows further text after
                                    // each name.
                                    for (size_t i = 0; i < std::size(libraries); ++i)
                                        EXPECT_TRUE(about[uses + 1 + i].StartsWith(wxString("   - the ") +
                                                                                   libraries[i]))
                                            << about[uses + 1 + i];
                                    EXPECT_EQ(about[uses + 15], "");
                                    EXPECT_EQ(about[uses + 16],
                                              "Thank you very much for your great libraries and the great support "
                                              "you gave!");
                  EXPECT_EQ(stored_setting("/dialogAbout/", "posx"), "50");
                  shut_down_program();
              }),
              0);
}
