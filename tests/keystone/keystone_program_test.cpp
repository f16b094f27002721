// The whole program: a show-file list naming a keystone file loads the
// layout, and the output window shows the composite warped through it; a
// pivot dragged with the real pointer on the keystone tab follows it, also
// when the pointer's first move jumps far off the pivot and when it lies on
// its surface's centre marker; a
// keystone file whose 3DS scene has moved asks the operator where it is,
// unless no one can answer.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "core/qvl_showfile.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/keystone/qvl_test_scenes.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_real_pointer.h"
#include "tests/support/qvl_solid_media.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"
#include "widgets/qvl_widgetregistry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// One surface over the whole output whose top right corner is pulled in to
// (0.6, 0.6).
const char* const pulled_corner_layout =
    "<QuorvelleKeystone2File Version=\"2008\">"
    "<Keystone2Element iprecision=\"16\" inumpivots=\"2\" type=\"0\">"
    "<Pivot transX=\"0.5\" transY=\"0.5\"/>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.5\" transY=\"0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.1\" transY=\"0.1\"/></Keystone2Pivot>"
    "</Keystone2Element></QuorvelleKeystone2File>";

} // namespace

// The script writes a keystone file and a show file that names it into a temporary folder, loads
// the list in the running program, lays one plainly coloured layer on the output and reads four
// pixels of the output window, two inside the warped shape and two outside it.
TEST(keystone_program, a_show_file_list_warps_the_output_window_through_its_keystone_file_own_display)
{
    // The folder is made outside the script, so it outlives the whole program run.
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    resources.write("show/pulled.qvlkeystone2", pulled_corner_layout);
    // Only the keystone entry of the list is filled, so the layout can reach the editor by no
    // other path of this list.
    qvl_showfile list;
    list.paths[qvl_showfile::keystonefile] = wxString::FromUTF8(resources.folder() + "/show/pulled.qvlkeystone2");
    resources.write("show/show.qvlshowfile", list.text());
    const wxString list_path = wxString::FromUTF8(resources.folder() + "/show/show.qvlshowfile");
    // An ASSERT that fails in here returns from the lambda it stands in, not from the test; the
    // comparison of the run's result with 0 still follows.
    ASSERT_EQ(qvl_run_app([list_path] {
                  ASSERT_TRUE(qvl_run_frames(3));
                  the_main_frame()->load_showfile(list_path);
                  qvl_trackmanager* manager = qvl_trackmanager::instance();
                  ASSERT_NE(manager, nullptr);
                  // The clip is given the address of this local, so the clip has to be gone before
                  // the script ends; the deletions at the end of the script see to that.
                  qvl_solid_media media(64, 64, {200, 100, 40, 255});
                  qvl_clip* clip = new qvl_clip;
                  clip->set_media(&media);
                  const qvl_ptr<qvl_layer> layer = manager->add_layer(qvl_ptr<qvl_clip>(clip), 0, 0);
                  ASSERT_TRUE(layer);
                  // The picture is to fill the output, so that black at a probe comes from the
                  // warp and not from a picture too small for the window.
                  layer->select_scale_mode(qvl_layer::scale_fill);
                  qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
                  const wxSize size = output->GetClientSize();
                  // Window pixels of output units (x, y from the bottom).
                  const auto probe = [&](double x, double y) {
                      // Rows count from the top in the window but from the bottom in output units,
                      // hence 1 - y. In a window of 640 x 480, probe(0.2, 0.2) reads column 128
                      // and row 384.
                      return window_pixel(output, static_cast<int>(x * size.x),
                                          static_cast<int>((1 - y) * size.y));
                  };
                  std::array<uint8_t, 3> inside{};
                  // The first warped picture may take some frames, so the output is redrawn until
                  // red at an inside point comes near its 200. The result of the wait is not used:
                  // if the picture never comes, the probes below fail and name the point.
                  qvl_run_events_until([&] {
                      output->Refresh();
                      qvl_run_frames(2);
                      inside = probe(0.2, 0.2);
                      return inside[0] >= 190;
                  });
                  const std::array<uint8_t, 3> orange{200, 100, 40};
                  const std::array<uint8_t, 3> black{0, 0, 0};
                  // The warped shape has its corners at (0, 0), (0, 1), (1, 0) and (0.6, 0.6). At
                  // x = 0.2 its upper edge lies at 1 - 0.4 * 0.2 / 0.6 = 0.87, so (0.2, 0.6) is
                  // inside. At y = 0.5 its right edge lies at 1 - 0.4 * 0.5 / 0.6 = 0.67, so (0.9,
                  // 0.5) is outside, though an unwarped surface would cover it.
                  const struct {
                      double x;
                      double y;
                      std::array<uint8_t, 3> colour;
                  } probes[] = {{0.2, 0.2, orange}, {0.2, 0.6, orange}, {0.85, 0.85, black}, {0.9, 0.5, black}};
                  for (const auto& p : probes) {
                      const std::array<uint8_t, 3> shown = probe(p.x, p.y);
                      // Each colour may be off by 2 of 255, which leaves room for rounding in the
                      // drawing but not for a blend with the black around the shape.
                      for (size_t c = 0; c < 3; ++c)
                          EXPECT_NEAR(shown[c], p.colour[c], 2) << p.x << ", " << p.y;
                  }
                  // The layer goes first, then the clip is queued for deletion, and the events run
                  // afterwards give the queue its turn while the media still exists.
                  manager->delete_layer(layer);
                  qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(clip));
                  qvl_run_events(100);
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// The pivot follows a hand's drag, and holds the drag whatever the pointer's
// first jump (a press rebuilds the editor's side page; a slow frame rate
// gives first moves far off the pivot), also when it was dropped on the
// surface's centre marker.
TEST(keystone_program, pointer_drag_of_a_pivot_moves_it_with_the_pointer)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    ASSERT_EQ(qvl_run_app([] {
                  qvl_editor& editor = *qvl_editor::instance();
                  // The tab is looked up by its kind, so the test does not depend on the order of
                  // the editor's tabs.
                  for (int i = 0; i < editor.tab_count(); ++i) {
                      if (editor.tab_kind(i) == qvl_editor::tab_keystone)
                          editor.show_tab(i);
                  }
                  // The tab is drawn before the pivot's place on the screen is asked for.
                  ASSERT_TRUE(qvl_run_frames(2));
                  // The surface's top right corner.
                  const qvl_ptr<qvl_keystone2pivot> corner = editor.keystone().elements().at(0)->pivot(3);
                  const wxPoint from = qvl_screen_point_of(*corner);
                  // Screen rows grow downwards, so this is 60 pixels left and 40 down. Both
                  // trans_x and trans_y must therefore become smaller, as trans_y grows upwards.
                  const wxPoint to = from + wxPoint(-60, 40);
                  // Both values are copied before the drag, since the drag changes them in the
                  // pivot itself.
                  const float x = corner->trans_x;
                  const float y = corner->trans_y;
                  qvl_pointer_drag(from, to);
                  // The press selects the pivot under the pointer and nothing else.
                  EXPECT_EQ(qvl_keystone2pivot::get_selected(), std::vector<qvl_ptr<qvl_keystone2pivot>>{corner});
                  EXPECT_LT(corner->trans_x, x) << "pulled in";
                  EXPECT_LT(corner->trans_y, y) << "and down";
                  // The point is worked out anew from the moved pivot, so this checks that the
                  // pivot is shown where the pointer let go, and not only that it moved the right
                  // way. Two pixels allow for rounding between the screen and the layout.
                  const wxPoint shown = qvl_screen_point_of(*corner);
                  EXPECT_NEAR(shown.x, to.x, 2);
                  EXPECT_NEAR(shown.y, to.y, 2);

                  const std::vector<qvl_ptr<qvl_keystone2pivot>> only_the_corner{corner};
                  // The pivot's place is asked for at each call, so the same test serves while a
                  // drag is under way and after its release.
                  const auto shown_at = [&corner](const wxPoint& at) {
                      const wxPoint now = qvl_screen_point_of(*corner);
                      return std::abs(now.x - at.x) <= 2 && std::abs(now.y - at.y) <= 2;
                  };
                  // First jumps of 10 to 40 pixels, then a second move.
                  const struct {
                      // The first offset counts from the pivot, the second from the point the
                      // first one reached: {-10, 0} and then {-20, 15} ends 30 pixels left of the
                      // start and 15 below it.
                      wxPoint first;
                      wxPoint second;
                  } drags[] = {
                      {{-10, 0}, {-20, 15}},
                      {{0, -20}, {25, 0}},
                      {{-28, 28}, {10, -10}},
                      {{40, 0}, {0, -30}},
                  };
                  // The drags build on each other, as each starts where the one before left the
                  // pivot. Together they take it 17 pixels right and 17 up, so it stays near the
                  // place where the first drag dropped it.
                  for (const auto& drag : drags) {
                      // The trace shows the first jump as one number: (-28, 28) gives -27972 and
                      // (40, 0) gives 40000.
                      SCOPED_TRACE(drag.first.x * 1000 + drag.first.y);
                      const wxPoint start = qvl_screen_point_of(*corner);
                      const wxPoint first = start + drag.first;
                      // The drag is given two tests, one for the press having reached the corner
                      // and one for the corner being shown at a given point.
                      ASSERT_TRUE(qvl_pointer_jump_drag(
                          start, {first, first + drag.second},
                          [&] { return qvl_keystone2pivot::get_selected() == only_the_corner; }, shown_at));
                      // A jump far off the pivot must not hand the drag or the selection to
                      // another pivot the pointer passes.
                      EXPECT_EQ(qvl_keystone2pivot::get_selected(), only_the_corner) << "no other pivot lit";
                      EXPECT_TRUE(shown_at(first + drag.second)) << "left where the release was";
                  }

                  // Dropped on the surface's centre marker, the corner is
                  // taken again there; the marker's rest still moves the
                  // whole surface.
                  const qvl_dialog_counter boxes;
                  const qvl_ptr<qvl_keystone2element> surface = editor.keystone().elements().at(0);
                  // The surface is a widget of its own and its marker is what it shows on the
                  // screen, so the same helper finds its middle.
                  const wxPoint marker = qvl_screen_point_of(*surface);
                  qvl_pointer_drag(qvl_screen_point_of(*corner), marker);
                  // The rest of the test needs this overlap: only now do the corner and the marker
                  // compete for the same press.
                  ASSERT_TRUE(shown_at(marker)) << "the corner lies on the marker";
                  // Builds the question whether the given widget holds the pointer. The capture is
                  // asked for and not the selection, because it answers for a pivot and a surface
                  // alike. The closure refers to the widget, which has to live through the drag;
                  // corner and surface are held by pointers here.
                  const auto takes_the_press = [](const qvl_widget& widget) {
                      return [&widget] { return qvl_widgetregistry::instance()->captured().get() == &widget; };
                  };
                  const float surface_x = surface->trans_x;
                  const float surface_y = surface->trans_y;
                  const float corner_x = corner->trans_x;
                  // 50 pixels right and 30 up, so trans_x of the corner must grow.
                  const wxPoint away = marker + wxPoint(50, -30);
                  ASSERT_TRUE(qvl_pointer_jump_drag(marker, {away}, takes_the_press(*corner), shown_at));
                  EXPECT_EQ(boxes.count, 0) << "the delete button under the corner asked nothing";
                  // Compared exactly and not within a tolerance: a surface that took no part in
                  // the drag keeps the very same numbers.
                  EXPECT_EQ(surface->trans_x, surface_x) << "the surface stays";
                  EXPECT_EQ(surface->trans_y, surface_y);
                  EXPECT_GT(corner->trans_x, corner_x) << "the corner moves";

                  // A point of the marker well away from its middle, for a press that is meant for
                  // the surface.
                  const wxPoint rim = qvl_screen_point_of(*surface, 0.85f, 0.85f);
                  // The corner has just been dropped 50 pixels right of the marker's middle and 30
                  // above it. Should it cover this point too, the press would go to the corner and
                  // the part below would test nothing.
                  ASSERT_FALSE(qvl_widget_covers(*corner, rim));
                  const wxPoint moved = rim + wxPoint(-40, 20);
                  // The place is judged at the same 0.85 point that was grabbed, since that point
                  // follows the pointer; the marker's middle stays beside it by a fixed distance.
                  ASSERT_TRUE(qvl_pointer_jump_drag(rim, {moved}, takes_the_press(*surface), [&](const wxPoint& at) {
                      const wxPoint now = qvl_screen_point_of(*surface, 0.85f, 0.85f);
                      return std::abs(now.x - at.x) <= 2 && std::abs(now.y - at.y) <= 2;
                  }));
                  // 40 pixels left and 20 down on the screen make both values smaller.
                  EXPECT_LT(surface->trans_x, surface_x) << "the surface follows the marker";
                  EXPECT_LT(surface->trans_y, surface_y) << "down as the pointer";
                  // Checked before the shutdown, which opens a message box of its own.
                  EXPECT_EQ(boxes.count, 0);
                  // The dragged layout has unsaved changes: "Don't save".
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_NO));
              }),
              0);
}

// The same keystone file is loaded three times: with a dialog answered, with a dialog cancelled,
// and in kiosk mode. Each load starts from the file on disk again, so what is checked after it
// comes from that load alone.
TEST(keystone_program, a_keystone_file_whose_scene_has_moved_asks_where_it_is_unless_no_one_can_answer)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    const std::string show = resources.folder() + "/show";
    // The scene is written only into the folder "moved", while the layout names it one folder
    // higher, where no such file is ever made.
    std::filesystem::create_directories(show + "/moved");
    ASSERT_TRUE(qvl_write_scene(show + "/moved/room.3ds", qvl_test_room()));
    // The mesh_file attribute is put in right after the first type="0", which belongs to the
    // surface. The search text must match the layout letter for letter: if it were not found,
    // replace would throw.
    std::string layout = pulled_corner_layout;
    const std::string plain = "type=\"0\"";
    layout.replace(layout.find(plain), plain.size(), plain + " mesh_file=\"" + show + "/room.3ds\"");
    resources.write("show/scene.qvlkeystone2", layout);
    ASSERT_EQ(qvl_run_app([show] {
                  qvl_editor& editor = *qvl_editor::instance();
                  const wxString file = wxString::FromUTF8(show + "/scene.qvlkeystone2");
                  const wxString gone = wxString::FromUTF8(show + "/room.3ds");
                  const wxString moved = wxString::FromUTF8(show + "/moved/room.3ds");
                  // The surface is fetched at each call, so no check looks at one kept from before
                  // a load.
                  const auto surface = [&editor] { return editor.keystone().elements().at(0); };

                  // Found: the scene is read from where the operator points.
                  qvl_file_dialog_offer offer;
                  // The answered dialog also notes in offer what it was opened with.
                  wxTEST_DIALOG(EXPECT_TRUE(editor.load_keystone_file(file)),
                                qvl_expect_file_dialog(moved, wxID_OK, &offer));
                  EXPECT_EQ(offer.title, "Error: File not found - Please locate 3DS File");
                  // The folder and the file name offered are the two halves of the missing path,
                  // so the operator starts where the scene used to be.
                  EXPECT_EQ(offer.folder, wxString::FromUTF8(show));
                  EXPECT_EQ(offer.file, "room.3ds");
                  EXPECT_EQ(offer.wildcard, "*.3ds");
                  EXPECT_TRUE(surface()->has_scene());
                  // The surface now carries the path that was chosen, not the one in the file.
                  EXPECT_EQ(surface()->mesh_file, moved);

                  // Cancelled: the surface stays, without a scene, and is
                  // saved without it.
                  wxTEST_DIALOG(EXPECT_TRUE(editor.load_keystone_file(file)),
                                qvl_expect_file_dialog(moved, wxID_CANCEL));
                  // The second load asked again because the path found before was never written
                  // back: the file still names the old place.
                  EXPECT_FALSE(surface()->has_scene());
                  EXPECT_EQ(surface()->mesh_file, "");
                  // Saved under another name, so that the file with the missing path is still
                  // there for the kiosk load.
                  ASSERT_TRUE(editor.keystone().save_file(wxFileName(show + "/saved.qvlkeystone2")));
                  EXPECT_NE(qvl_read_file(show + "/saved.qvlkeystone2").find("mesh_file=\"\""), std::string::npos);

                  // Kiosk mode: no one is asked; the surface keeps the path.
                  {
                      // The settings are held only within this block, which ends before the load
                      // begins.
                      qvl_use<qvl_settings> settings;
                      settings->set_bool("/windows/misc/", "kiosk_mode", true);
                  }
                  {
                      // No answer is prepared here, only a count. It has its own block, so the
                      // message box of the shutdown is not part of it.
                      qvl_dialog_counter dialogs;
                      EXPECT_TRUE(editor.load_keystone_file(file));
                      EXPECT_EQ(dialogs.count, 0) << "no one stands at a kiosk";
                  }
                  EXPECT_FALSE(surface()->has_scene());
                  // This is the difference from cancelling, which empties the path: with no one to
                  // decide, the path is kept although no scene could be read.
                  EXPECT_EQ(surface()->mesh_file, gone);
                  {
                      // Switched off again before the shutdown, where a message box is expected
                      // and answered.
                      qvl_use<qvl_settings> settings;
                      settings->set_bool("/windows/misc/", "kiosk_mode", false);
                  }
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
