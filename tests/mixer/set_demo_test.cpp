// The shipped demo show, opened as a first start opens it.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "core/qvl_settings.h"
#include "media/qvl_cachedtext.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// The output window's pixels on a 6 x 6 grid.
std::vector<std::array<uint8_t, 3>> output_grid()
{
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    output->Refresh();
    qvl_run_events(100);
    return window_grid(output);
}

// The text of the text medium on layer slot 2 of track 1; empty without one.
wxString title_text()
{
    const qvl_ptr<qvl_layer> layer = qvl_trackmanager::instance()->tracks()[0]->layer_at(1);
    const qvl_clip* clip = layer ? layer->get_clip().get() : nullptr;
    const auto* text = clip ? dynamic_cast<const qvl_cachedtext*>(clip->get_media()) : nullptr;
    return text ? text->get_text() : wxString();
}

} // namespace

TEST(demo_show, a_first_start_plays_the_demo_show_in_the_output_window_own_display)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    const std::filesystem::path show = std::filesystem::path(resources.folder()) / "demo" / "demo.qvs";
    const std::string before = qvl_read_file(show);
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(qvl_run_app([] {
                  qvl_recorded_log log;
                  qvl_run_events(2500);
                  {
                      qvl_use<qvl_settings> settings;
                      EXPECT_EQ(settings->get_int("/stability/", "allerrcount", -1), 0) << "no error at start";
                  }
                  qvl_set* set = qvl_set::instance();
                  ASSERT_NE(set, nullptr);
                  EXPECT_EQ(set->patch_count(), 3u);
                  EXPECT_EQ(set->current_index(), 0) << "the start plays the first patch";
                  EXPECT_EQ(title_text(), "Quorvelle") << "the show's title, a text clip over the waves";
                  const auto shows_a_picture = [] {
                      const auto grid = output_grid();
                      return std::set<std::array<uint8_t, 3>>(grid.begin(), grid.end()).size() > 1;
                  };
                  EXPECT_TRUE(qvl_run_events_until(shows_a_picture)) << "the output shows a picture";
                  const auto first = output_grid();
                  EXPECT_TRUE(qvl_run_events_until([&first] { return output_grid() != first; }))
                      << "the sequence moves on";
                  EXPECT_EQ(log.texts(), std::vector<std::string>());
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
    EXPECT_EQ(qvl_read_file(show), before);
}
