// The '+' key over a clip of the live editor puts it on a new layer, as the
// clip's hint "Clip: '+' creates a Layer" says; elsewhere it does nothing.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_globals.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

namespace {

// A point of a widget's rectangle (window pixels from the bottom) on the
// screen.
wxPoint screen_point(const qvl_floatrect& rect, float fx, float fy)
{
    qvlGLCanvas* canvas = the_main_canvas();
    const int x = static_cast<int>(rect.x1 + fx * (rect.x2 - rect.x1));
    const int y = static_cast<int>(rect.y1 + fy * (rect.y2 - rect.y1));
    return canvas->ClientToScreen(wxPoint(x, canvas->GetClientSize().y - 1 - y));
}

int layers_of_active_track()
{
    const qvl_ptr<qvl_track> track = qvl_trackmanager::instance()->active_track();
    int count = 0;
    for (int slot = 0; track && slot < qvl_track::slot_count(); ++slot)
        count += track->layer_at(slot) ? 1 : 0;
    return count;
}

// Types '+' (Shift and '=' on the virtual server's US keyboard) with the
// pointer at the point and gives the program time to handle it.
void plus_at(const wxPoint& point)
{
    wxUIActionSimulator keys;
    keys.MouseMove(point);
    qvl_run_events(100);
    keys.Char('=', wxMOD_SHIFT);
    qvl_run_frames(3);
}

void plus_over_the_clip_and_beside_it()
{
    qvl_editor* editor = qvl_editor::instance();
    for (int i = 0; i < editor->tab_count(); ++i)
        if (editor->tab_kind(i) == qvl_editor::tab_live_editor)
            editor->show_tab(i);
    ASSERT_TRUE(qvl_run_events_until([editor] { return !editor->clips_in_use().empty(); }));
    // The clip drawn last lies on top of any other.
    const qvl_ptr<qvl_clip> clip = editor->clips_in_use().back();
    ASSERT_TRUE(qvl_run_frames(3));
    qvlGLCanvas* canvas = the_main_canvas();
    canvas->SetFocus();
    ASSERT_TRUE(qvl_run_events_until([canvas] { return canvas->HasFocus(); }));

    const int layers = layers_of_active_track();
    const int showing = clip->layer_count();
    plus_at(screen_point(editor->get_screen_rect(), 0.9f, 0.9f));
    EXPECT_EQ(layers_of_active_track(), layers) << "no clip under the pointer";

    plus_at(screen_point(clip->get_screen_rect(), 0.5f, 0.6f));
    EXPECT_TRUE(qvl_run_events_until([&] { return clip->layer_count() == showing + 1; }));
    EXPECT_EQ(layers_of_active_track(), layers + 1);
}

} // namespace

TEST(clip_key, the_plus_key_puts_the_clip_under_the_pointer_on_a_new_layer_pointer)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_output_beside_main_config);
    EXPECT_EQ(qvl_run_app([] {
                  ASSERT_TRUE(qvl_run_events_until([] {
                      const qvl_set* set = qvl_set::instance();
                      return set && set->patch_count() == 3;
                  }));
                  plus_over_the_clip_and_beside_it();
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}
