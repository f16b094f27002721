/*
 * Runs the whole application once per test, from a settings file that has to be written before
 * qvl_run_app starts it. The function passed in works inside the running program: it simulates
 * keys, handles events until a condition holds, and finally shuts the main window down, answering
 * Yes to the message box. The first test looks at widgets and at the set file left behind, the
 * second at the events the timer device gives a listener.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_timewarp.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/menu.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// A settings file with the given mapping sets and further settings.
std::string config_with_mappings(const std::string& keyboard_lines, const std::string& timer_lines,
                                 const std::string& more = "")
{
    // The keyboard and timer lines each go into a config0 of their own; the further settings stand
    // beside them in Configuration0, so they have to be complete elements.
    return "<QuorvelleConfiguration20><Configuration0>"
           "<keyboardmappings currentconfig=\"0\"><config0>" +
           keyboard_lines + "</config0></keyboardmappings><timermappings><config0>" + timer_lines +
           "</config0></timermappings>" + more + "</Configuration0></QuorvelleConfiguration20>";
}

// The value of an output-stage slider in a set file's environment.
std::string saved_render_value(const std::string& set, const char* slider)
{
    TiXmlDocument document;
    document.Parse(set.c_str());
    // A handle passes a missing element on as null, so a file that lacks any step of this path
    // gives an empty string. The comparison in the test then fails, with no null pointer followed
    // on the way.
    const TiXmlElement* saved = TiXmlHandle(&document)
                                    .FirstChildElement("QuorvelleSet_V2_0")
                                    .FirstChildElement("Environment")
                                    .FirstChildElement("Render")
                                    .FirstChildElement("RenderOutput")
                                    .FirstChildElement(slider)
                                    .FirstChildElement("Slider")
                                    .ToElement();
    const char* value = saved ? saved->Attribute("value") : nullptr;
    return value ? value : "";
}

} // namespace

// The key "a" typed on the canvas drives the output stage's opacity and the
// opacity of the first track's first layer through two keyboard lines, the
// end of start-up drives the output stage's rotation through a timer line,
// and the set saved at exit holds what they did.
TEST(io_program, own_display_a_key_on_the_canvas_and_the_system_start_drive_their_receivers)
{
    qvl_temp_resources resources;
    resources.write_settings(
        "config.xml",
        config_with_mappings(
            R"(<iomapline keyA="0" keyB="97" receiver="/qvl/render/opacity" delta="0.25" time="0" type="3"/>)"
            R"(<iomapline keyA="0" keyB="97" receiver="/qvl/track/1/layer/1/opacity" delta="1" time="0" type="3"/>)",
            R"(<iomapline keyA="0" keyB="11" receiver="/qvl/render/rotation" delta="0.75" time="0" type="3"/>)"));
    // Assertions that fail inside the function leave only that function; the outer one checks the
    // program's exit code.
    ASSERT_EQ(qvl_run_app([] {
                  qvl_use<qvl_addressresolver> resolver;
                  const qvl_ptr<qvl_widget> rotation = resolver->resolve("/qvl/render/rotation");
                  const qvl_ptr<qvl_widget> output_opacity = resolver->resolve("/qvl/render/opacity");
                  ASSERT_TRUE(rotation && output_opacity);
                  // Exact comparison works because 0.75 and 0.25 have exact float values.
                  EXPECT_TRUE(qvl_run_events_until([&] { return rotation->get_value() == 0.75f; })) << "the system start line";
                  // The layer is made only now, after the mapping lines were loaded, so their
                  // receiver has to be found later than that. The path counts tracks and layers
                  // from 1, this call from 0.
                  const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->add_layer(qvl_ptr<qvl_clip>(), 0, 0);
                  ASSERT_TRUE(layer);
                  const qvl_ptr<qvl_widget> opacity = layer->find_child("Opacity");
                  // Moved away from 1 first, so that reaching 1 below shows the key's work and not
                  // a value it already had.
                  opacity->set_value(0.3f);
                  qvlGLCanvas* canvas = the_main_frame()->canvas();
                  canvas->SetFocus();
                  // Simulated keys go to whichever window has the focus, so the key must wait
                  // until the canvas really has it.
                  ASSERT_TRUE(qvl_run_events_until([canvas] { return canvas->HasFocus(); }));
                  wxUIActionSimulator keys;
                  keys.KeyDown('A');
                  EXPECT_TRUE(qvl_run_events_until([&] { return opacity->get_value() == 1; }));
                  EXPECT_TRUE(qvl_run_events_until([&] { return output_opacity->get_value() == 0.25f; }));
                  keys.KeyUp('A');
                  // Lets the release of the key be handled before the window closes.
                  qvl_run_events(100);
                  // The macro answers the modal message box that shutting down opens, and reports
                  // a failure if none appears.
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
    // Read only after the program has ended, because the set is written at exit.
    const std::string last_set = qvl_read_file(resources.data_folder() + "/.lastset.qvs");
    EXPECT_EQ(saved_render_value(last_set, "slider_opacity"), "0.25");
    EXPECT_EQ(saved_render_value(last_set, "slider_rotation"), "0.75");
}

// With "Do only warps" checked the timer holds every event until a warp
// runs; Ctrl+T starts the warp and stops it again.
TEST(io_program, own_display_do_only_warps_holds_the_timer_until_ctrl_t_starts_a_warp)
{
    qvl_temp_resources resources;
    resources.write_settings("config.xml",
                             config_with_mappings("",
                                                  R"(<iomapline keyA="0" keyB="0" receiver="/qvl/none"/>)"
                                                  R"(<iomapline keyA="0" keyB="10" receiver="/qvl/none"/>)"
                                                  R"(<iomapline keyA="0" keyB="11" receiver="/qvl/none"/>)",
                                                  R"(<io><dialog_timewarp starttimetype="0" warpspeed="10.0" )"
                                                  R"(stepcount="100000" steptype="1"/></io>)"));
    ASSERT_EQ(qvl_run_app([] {
                  qvl_recording_listener listener;
                  the_timer_device->add_listener(&listener);
                  wxMenuBar* bar = the_main_frame()->GetMenuBar();
                  // Looked up by the translated labels, so the test does not depend on the
                  // language the program runs in.
                  const int only_warps = bar->FindMenuItem(_("Playlist"), _("Do only warps"));
                  ASSERT_NE(only_warps, wxNOT_FOUND);
                  // Check() sets the mark without sending a menu event, so the hold has to follow
                  // from the state of the mark itself.
                  bar->Check(only_warps, true);
                  EXPECT_TRUE(the_main_frame()->only_warps_checked());
                  // Fired while the timer is held: it must not reach the listener now, but must
                  // not be lost either, as the check after the warp's start shows.
                  qvl_iotimer::fire_system_start_event();
                  // Longer than a second, so a timer that was not held would have reported one
                  // passing.
                  const int64_t until = global_clock + 1500;
                  qvl_run_events_until([until] { return global_clock > until; });
                  EXPECT_TRUE(listener.events.empty()) << "not even a second passing";

                  qvlGLCanvas* canvas = the_main_frame()->canvas();
                  canvas->SetFocus();
                  ASSERT_TRUE(qvl_run_events_until([canvas] { return canvas->HasFocus(); }));
                  wxUIActionSimulator keys;
                  keys.Char('T', wxMOD_CONTROL);
                  ASSERT_TRUE(qvl_run_events_until([] { return time_warp_active(); }));
                  // Two events are awaited because the warp's own start and the held system start
                  // are both due. They are then searched for in the list, so their order does not
                  // matter.
                  ASSERT_TRUE(qvl_run_events_until([&listener] { return listener.events.size() >= 2; }));
                  const std::vector<std::pair<int, int>> keys_seen = listener.keys();
                  for (int held_back : {qvl_iotimer::warp_start, qvl_iotimer::system_start})
                      EXPECT_NE(std::find(keys_seen.begin(), keys_seen.end(), std::make_pair(0, held_back)),
                                keys_seen.end())
                          << held_back << " comes in the first warped frame";
                  // The list already holds at least two events, so back() is valid. A passing
                  // second as the newest event shows that the timer runs on during the warp.
                  EXPECT_TRUE(qvl_run_events_until([&listener] { return listener.keys().back().second == qvl_iotimer::secondly; }));
                  keys.Char('T', wxMOD_CONTROL);
                  EXPECT_TRUE(qvl_run_events_until([] { return !time_warp_active(); })) << "Ctrl+T again stops it";
                  // The listener is local to this function, so the device must let go of it before
                  // the function returns.
                  the_timer_device->remove_listener(&listener);
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
