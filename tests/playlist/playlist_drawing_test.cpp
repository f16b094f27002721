// What the playlist tab shows of its page: the shades of the columns, the
// selected cell, the comment and frame of the row that runs, scrolling, the
// rows that long pages draw, the time warp's clock, and the cells' captions,
// progress bars and waiting and fired looks.
#include "tests/playlist/qvl_playlist_view_test.h"

#include "core/qvl_globals.h"
#include "io/qvl_timerclock.h"
#include "media/qvl_cached_media.h"
#include "mixer/qvl_preloadclip.h"
#include "playlist/qvl_playlist.h"
#include "playlist/qvl_playlistcontainer.h"
#include "playlist/qvl_playlistitem.h"
#include "playlist/qvl_playlistrowcomment.h"
#include "tests/support/qvl_gui_space.h"
#include "widgets/qvl_editabletextbutton.h"
#include "widgets/qvl_scrollbar.h"

#include <wx/datetime.h>

#include <cmath>

using namespace qvl_test_colours;

namespace {

// The button face darkens from its top edge to its bottom edge by this much.
const float face_shade = 25.0f / 255;
// The grey at the top edge of a cell in an odd column. Even columns show 0.95 of it, so checks
// against this value use cells of column 1.
const float cell_grey = 0.35f;

class playlist_drawing_test : public qvl_playlist_view_test {
protected:
    // The timer clock's state outlives the test, so a warp left running would show its date and
    // time in the tests that follow. With no steps left it is over.
    void TearDown() override
    {
        timer_clock_state().warp_steps_left = 0;
        qvl_playlist_view_test::TearDown();
    }

    // The columns narrower, so that the page shows the whole grid.
    void fit_columns()
    {
        for (int c = 0; c < page().column_count(); ++c)
            page().set_column_width(c, 7);
        // The new widths reach the cells' screen rectangles when a frame is drawn. Pixels read
        // before that would be taken from the old places.
        draw_frame();
    }

    // Whether a white pixel lies within three pixels of the point.
    bool white_near(int x, int y)
    {
        // Looks at 7 x 7 pixels, since the frame's line may lie a little beside the rounded edge
        // of the cell. The limit of 240 allows for a white that is blended at its border.
        for (int dx = -3; dx <= 3; ++dx) {
            for (int dy = -3; dy <= 3; ++dy) {
                const qvl_rgba p = space->pixel(x + dx, y + dy);
                if (p[0] > 240 && p[1] > 240 && p[2] > 240)
                    return true;
            }
        }
        return false;
    }

    // The open frame around the row: on its top and bottom edges and its
    // right side (the right edge of the last column).
    bool frame_around_row(int row)
    {
        // The top and bottom edges are probed in the middle of column 1, so the page needs at
        // least two columns. The right edge is probed at half the row's height. One edge without
        // white is enough for the answer no.
        const qvl_floatrect middle = cell(1, row).get_screen_rect();
        const qvl_floatrect last = cell(page().column_count() - 1, row).get_screen_rect();
        const int x = static_cast<int>((middle.x1 + middle.x2) / 2);
        const int y = static_cast<int>((last.y1 + last.y2) / 2);
        return white_near(x, static_cast<int>(middle.y2)) && white_near(x, static_cast<int>(middle.y1)) &&
               white_near(static_cast<int>(last.x2), y);
    }

    int drawn_cells_of_column(int column)
    {
        // Goes through the whole page and not just the rows in view, so a cell drawn far outside
        // the view is counted too.
        int count = 0;
        for (int r = 0; r < page().row_count(); ++r)
            count += drawn(cell(column, r)) ? 1 : 0;
        return count;
    }
};

} // namespace

TEST_F(playlist_drawing_test, columns_alternate_their_grey_and_the_selected_cell_is_red)
{
    fit_columns();
    // A tenth below the top edge, where the face has darkened by a tenth of its shade.
    const float darkened = cell_grey - face_shade / 10;
    // Heights count from the bottom of the cell, so 0.9 is a tenth below the top. There the grey
    // is 0.35 - 0.098 / 10 = 0.34, about 87 of 255, and the even column shows 0.95 of that, about
    // 82.
    const qvl_rgba even = pixel_in(cell(0, 3), 0.5f, 0.9f);
    const qvl_rgba odd = pixel_in(cell(1, 3), 0.5f, 0.9f);
    EXPECT_TRUE(shows_rgb(odd, darkened, darkened, darkened));
    EXPECT_TRUE(shows_rgb(even, 0.95f * odd[0] / 255, 0.95f * odd[1] / 255, 0.95f * odd[2] / 255));
    // Column 2 must repeat the shade of column 0. It is compared with the pixel just read, so a
    // tolerance of 1 is enough.
    EXPECT_TRUE(shows_rgb(pixel_in(cell(2, 3), 0.5f, 0.9f), even[0] / 255.0f, even[1] / 255.0f, even[2] / 255.0f, 1));

    page().set_selected_cell(page().cell_at(1, 2));
    draw_frame();
    // The selected cell swaps its grey for a red of 0.6, darkened by the same tenth of the shade.
    // The cell below it in the same column must stay grey.
    EXPECT_TRUE(shows_rgb(pixel_in(cell(1, 2), 0.5f, 0.9f), 0.6f - face_shade / 10, 0, 0));
    EXPECT_TRUE(shows_rgb(pixel_in(cell(1, 3), 0.5f, 0.9f), darkened, darkened, darkened)) << "only the selected one";
}

TEST_F(playlist_drawing_test, the_row_that_runs_has_a_green_comment_and_a_white_frame)
{
    fit_columns();
    preload_colour(0, red, 4000);
    // Cells count preloads from one, so index 1 is the place 0 that was filled in the line above.
    trigger_cell(0, 0, 1, qvl_playlistitem::mode_manual).clip_play_mode = "loop";
    draw_frame();
    const qvl_playlistrowcomment& comment = *page().row_comment(0);
    EXPECT_TRUE(shows_rgb(pixel_in(comment, 0.9f, 0.9f), 0.5f - face_shade / 10, 0.5f - face_shade / 10,
                          0.5f - face_shade / 10));
    // Checked before the start, so that the frame found later must come from the running row and
    // not from something white that was there already.
    EXPECT_FALSE(frame_around_row(0));

    page().select_row(0, false);
    playlist->play();
    run_frames(200);
    draw_frame();
    // Without a running row the checks of colour, frame and time below would mean nothing, so the
    // test stops here.
    ASSERT_GT(playlist->current_running_time(), 0);
    EXPECT_TRUE(shows_rgb(pixel_in(comment, 0.9f, 0.9f), 0.1f - face_shade / 10, 0.6f - face_shade / 10,
                          0.1f - face_shade / 10));
    EXPECT_TRUE(shows_rgb(pixel_in(*page().row_comment(1), 0.9f, 0.9f), 0.5f - face_shade / 10,
                          0.5f - face_shade / 10, 0.5f - face_shade / 10));
    EXPECT_TRUE(frame_around_row(0));
    EXPECT_FALSE(frame_around_row(1));
    // The field is compared with the running time formatted as hours, minutes and seconds, so the
    // milliseconds are cut off.
    EXPECT_EQ(playlist->left_time().get_text(), wxTimeSpan::Milliseconds(playlist->current_running_time()).Format())
        << "the time field shows how long the row that runs has left";
}

TEST_F(playlist_drawing_test, selecting_row_10_of_100_scrolls_row_6_to_the_top)
{
    page().resize(3, 100);
    page().select_row(10, true);
    draw_frame();
    const qvl_floatrect top = page().get_screen_rect();
    // Screen heights grow upwards, so the larger y is the top of the page. The grid starts 0.05
    // units below it. Row 6 at the top leaves four rows visible above the selected row 10.
    const float grid_top = std::max(top.y1, top.y2) - 0.05f * pixels_per_unit_y();
    EXPECT_NEAR(page().row_comment(6)->get_screen_rect().y2, grid_top, 2);
    EXPECT_TRUE(drawn(*page().row_comment(6)));
}

TEST_F(playlist_drawing_test, a_page_of_1000_rows_draws_only_the_rows_in_view)
{
    page().resize(3, 1000);
    // The first, a middle and the last row, because scrolling stops at both ends of the page.
    for (int row : {0, 500, 999}) {
        SCOPED_TRACE(row);
        page().select_row(row, true);
        draw_frame();
        for (int c = 0; c < 3; ++c) {
            const int count = drawn_cells_of_column(c);
            // The upper limit fails if rows outside the view are drawn, the lower one if the view
            // is not filled, for example after scrolling past the last row.
            EXPECT_LE(count, 18) << "column " << c;
            EXPECT_GE(count, 15) << "column " << c;
        }
        EXPECT_TRUE(drawn(cell(1, row)));
    }
}

TEST_F(playlist_drawing_test, the_horizontal_scroll_bar_brings_the_last_column_to_the_page_s_right_edge)
{
    // With ten columns at their default width, the first three fit into the view.
    page().resize(10, 5);
    draw_frame();
    EXPECT_TRUE(drawn(cell(2, 0)));
    EXPECT_FALSE(drawn(cell(3, 0)));
    EXPECT_FALSE(drawn(cell(9, 0)));
    // 1 is the far end of the bar. The qualified name calls qvl_slider's own version even where
    // the scroll bar overrides it. The page follows when the next frame is drawn.
    playlist->horizontal_scrollbar().qvl_slider::set_value(1);
    draw_frame();
    EXPECT_FALSE(drawn(cell(5, 0)));
    EXPECT_TRUE(drawn(cell(7, 0)));
    EXPECT_TRUE(drawn(cell(9, 0)));
    const qvl_floatrect page_rect = page().get_screen_rect();
    EXPECT_NEAR(cell(9, 0).get_screen_rect().x2, std::max(page_rect.x1, page_rect.x2), 0.1f * pixels_per_unit_x())
        << "the last column ends at the page's right edge";
}

TEST_F(playlist_drawing_test, a_time_warp_shows_its_date_and_time)
{
    qvl_timerclock& clock = timer_clock_state();
    // Steps left mark a warp as running. While it runs, both time fields show the clock's texts in
    // place of their usual contents.
    clock.warp_steps_left = 10;
    clock.warp_date_text = "2031-02-03";
    clock.warp_time_text = "04:05:06";
    draw_frame();
    EXPECT_EQ(playlist->left_time().get_text(), "2031-02-03");
    EXPECT_EQ(playlist->right_time().get_text(), "04:05:06");
    EXPECT_TRUE(drawn(playlist->left_time()));
    EXPECT_TRUE(drawn(playlist->right_time()));
}

TEST_F(playlist_drawing_test, a_cell_is_captioned_by_its_type_and_its_preload)
{
    preload_colour(1, red);
    preload(1).name_field().set_text(wxString::FromUTF8("Bühne"));
    // Passes on the changed name by hand, as the link from the name field would, so that the clip
    // takes it over as its caption.
    preload(1).on_linked_value({qvl_preloadclip::link_name_field, 0, qvl_link_caption_changed});
    preload_colour(2, green);
    // The last medium in the list is the green one just loaded, so this has to come before the
    // blue one is added.
    media.back()->file_name = "/some/folder/green.png";
    preload_colour(3, blue);
    // Preloads count from one, so 2 is the place 1 with the name. Place 2 has no name and shows
    // its file name without the folder. Index 1 is an empty place, 4 has neither name nor file
    // name, and 99 was not filled, so they get the general caption. "Media" with a capital letter
    // is not "media" and counts as text. Type 0 leaves the caption alone.
    const struct {
        int type;
        int preload;
        const char* source;
        const char* title;
        const char* caption;
    } cases[] = {
        {1, 2, "media", "", "Bühne"},
        {1, 3, "media", "", "green.png"},
        {1, 1, "media", "", "Trigger Clip"},
        {1, 4, "media", "", "Trigger Clip"},
        {1, 99, "media", "", "Trigger Clip"},
        {1, 2, "Media", "", "Trigger Text"},
        {1, 2, "text", "Vorhang", "Vorhang"},
        {2, 0, "media", "", "Fade Clip"},
        {3, 0, "media", "", "Auto step"},
        {4, 0, "media", "", "Clear Clip"},
        {5, 0, "media", "", "IO Command"},
        {6, 0, "media", "", "Load Keystone"},
        {7, 0, "media", "", "Time Condition"},
        {8, 0, "media", "", "Date Condition"},
        {9, 0, "media", "", "Send DMX"},
        {10, 0, "media", "", "Send MIDI"},
        {0, 0, "media", "", "kept"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        qvl_playlistitem& shown = cell(1, 1);
        // Reset before each case, so that a caption left over from the case before cannot pass for
        // the new one.
        shown.set_text("kept");
        shown.type = c.type;
        shown.preload_index = c.preload;
        shown.preload_trigger_text_or_media = c.source;
        shown.preload_title_text_string = c.title;
        draw_frame();
        EXPECT_EQ(shown.get_text(), wxString::FromUTF8(c.caption));
    }
}

TEST_F(playlist_drawing_test, an_auto_step_of_a_second_draws_half_a_bar_after_half_a_second)
{
    fit_columns();
    qvl_playlistitem& step = cell(1, 0);
    step.type = qvl_playlistitem::type_auto_step;
    step.fade_target_time = 1000;
    page().select_row(0, false);
    playlist->play();
    draw_frame();
    EXPECT_FALSE(shows_rgb(pixel_in(step, 0.05f, 0.03f), 1, 1, 0, 40)) << "no bar at the start";
    // The test moves the clock itself and does not wait. 500 of 1000 milliseconds put the end of
    // the bar at half the width, between the probes at 0.45 and 0.55.
    global_clock += 500;
    draw_frame();
    EXPECT_TRUE(shows_rgb(pixel_in(step, 0.05f, 0.03f), 1, 1, 0, 10));
    EXPECT_TRUE(shows_rgb(pixel_in(step, 0.45f, 0.03f), 1, 1, 0, 10));
    EXPECT_FALSE(shows_rgb(pixel_in(step, 0.55f, 0.03f), 1, 1, 0, 40));
    // The bar covers the lowest tenth of the cell: 0.03 lies inside it and 0.2 above it.
    EXPECT_FALSE(shows_rgb(pixel_in(step, 0.3f, 0.2f), 1, 1, 0, 40)) << "a tenth of the cell high";
}

TEST_F(playlist_drawing_test, a_waiting_cell_pulses_and_a_fired_condition_shows_light_grey_for_one_frame)
{
    fit_columns();
    qvl_playlistitem& waiting = cell(1, 4);
    waiting.waiting = true;
    draw_frame();
    const qvl_rgba before = pixel_in(waiting, 0.5f, 0.9f);
    global_clock += 500;
    draw_frame();
    const qvl_rgba later = pixel_in(waiting, 0.5f, 0.9f);
    // Just the change within half a second is checked, not a certain colour. The conversion to int
    // comes before the subtraction so that a darker second pixel gives a proper negative
    // difference.
    EXPECT_GT(std::abs(int(later[0]) - int(before[0])), 30);

    qvl_playlistitem& fired = cell(1, 5);
    fired.condition_fired = true;
    draw_frame();
    EXPECT_TRUE(shows_rgb(pixel_in(fired, 0.5f, 0.9f), 0.75f - face_shade / 10, 0.75f - face_shade / 10,
                          0.75f - face_shade / 10));
    // Drawing the cell uses up the flag. That is why the light grey of 0.75 lasts for one frame
    // and the next one shows the usual grey of column 1 again.
    EXPECT_FALSE(fired.condition_fired);
    draw_frame();
    EXPECT_TRUE(shows_rgb(pixel_in(fired, 0.5f, 0.9f), cell_grey - face_shade / 10, cell_grey - face_shade / 10,
                          cell_grey - face_shade / 10));
}
