/*
 * Both tests run the whole program through qvl_run_app and do their checks in a lambda inside it.
 * The resources folder is filled before that call, so the program finds its files at start.
 * Inside, a few frames run first, a clip is added through the track manager, and the layer and
 * clip are removed again before the lambda shuts the main frame down. The solid medium is a local
 * of the lambda while the clip holds only its address, which is why the removal has to come before
 * the lambda ends. The outer assertion wants the run to return 0.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_globals.h"
#include "io/qvl_addressresolver.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/mixer/qvl_mixer_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

// The running program builds the track manager with its tracks as a
// top-level widget of the editor canvas, and the receiver addresses of the
// layers resolve in it.
TEST(program, the_running_program_shows_the_tracks_and_resolves_their_layers)
{
    qvl_temp_resources resources;
    resources.write("layer-wipe-track/layermodes.txt",
                    "header\nBUFCOL = vec4(mix(BUFCOL.rgb, LAYCOL.rgb, OPACITY * LAYCOL.a), 1.0);//Normal\n");
    resources.write("layer-wipe-track/wipemodes.txt", "header\n//--Plain\n");
    // A failing ASSERT in the lambda leaves only the lambda, so the steps below it are skipped and
    // the outer comparison with 0 still takes place.
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_frames(3));
                  qvl_trackmanager* manager = qvl_trackmanager::instance();
                  ASSERT_NE(manager, nullptr);
                  EXPECT_EQ(manager->track_count(), 2);
                  qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
                  bool top_level = false;
                  // The whole top-level list is searched and compared by address, so the test does
                  // not depend on the manager's position among the other widgets.
                  for (size_t i = 0; i < registry.top_level_count(); ++i)
                      top_level = top_level || registry.get_top_level(i).get() == manager;
                  EXPECT_TRUE(top_level);
                  EXPECT_FLOAT_EQ(manager->get_box().x1, 8.5f);
                  EXPECT_FLOAT_EQ(manager->get_box().x2, 15.0f);
                  EXPECT_NE(manager->tracks().front()->get_screen_rect().x2, 0.0f) << "drawn on the editor canvas";

                  qvl_solid_media media(64, 64, {200, 100, 40, 255});
                  qvl_clip* clip = new qvl_clip;
                  clip->set_media(&media);
                  const qvl_ptr<qvl_layer> layer = manager->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
                  ASSERT_TRUE(layer);
                  {
                      // The block ends the use of the resolver before the layer it found is
                      // deleted. Addresses count from 1 while add_layer counts from 0, so track 0,
                      // slot 0 answers to track/1/layer/1.
                      qvl_use<qvl_addressresolver> resolver;
                      EXPECT_EQ(resolver->resolve("/qvl/track/1/layer/1/opacity"), layer->find_child("Opacity"));
                  }
                  manager->delete_layer(layer);
                  registry.queue_delete(qvl_ptr<qvl_widget>(clip));
                  // The clip was only queued for deletion; running events gives the queue its turn
                  // while the medium is still alive.
                  qvl_run_events(100);
                  // wxTEST_DIALOG answers the modal message box raised by shut_down with Yes, and
                  // fails the test when no such box appears. Unanswered, the box would hold up the
                  // run.
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// A clip put on a layer of the first track shows in the output window: the
// track mixes it, the output stage composites and warps it, and the output
// window draws the result.
TEST(program, a_solid_clip_on_a_layer_reaches_the_output_window_own_display)
{
    qvl_temp_resources resources;
    write_program_mixer_resources(resources);
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    ASSERT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_frames(3));
                  qvl_trackmanager* manager = qvl_trackmanager::instance();
                  ASSERT_NE(manager, nullptr);
                  qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
                  const wxSize size = output->GetClientSize();
                  const wxPoint centre(size.x / 2, size.y / 2);
                  // The black pixel taken first proves that the colour seen later comes from the
                  // clip.
                  const auto before = window_pixel(output, centre.x, centre.y);
                  EXPECT_EQ(before, (std::array<uint8_t, 3>{0, 0, 0})) << "no clip, no picture";

                  qvl_solid_media media(64, 64, {200, 100, 40, 255});
                  const qvl_ptr<qvl_layer> layer = put_clip_on_first_layer(media);
                  ASSERT_TRUE(layer);
                  layer->select_scale_mode(qvl_layer::scale_fill);
                  // A loaded machine may take a few frames longer.
                  std::array<uint8_t, 3> shown{};
                  // Only red ends the wait, once it has risen from 0 to at least 190. The exact
                  // colour is judged afterwards, so a wrong green or blue shows up as a failed
                  // comparison and not as a timeout.
                  qvl_run_events_until([&] {
                      output->Refresh();
                      qvl_run_frames(2);
                      shown = window_pixel(output, centre.x, centre.y);
                      return shown[0] >= 190;
                  });
                  EXPECT_NEAR(shown[0], 200, 2);
                  EXPECT_NEAR(shown[1], 100, 2);
                  EXPECT_NEAR(shown[2], 40, 2);

                  remove_layer_and_clip(layer);
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
