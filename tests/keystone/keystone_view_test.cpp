// The keystone tab as the operator uses it: a rubber band over the editor
// view selects pivots or surfaces and opens their page, Shift makes it pick
// the pivots of the surfaces inside, and the arrow keys of the keyboard
// device move the selection on their release.
#include "tests/io/qvl_io_test.h"
#include "tests/keystone/qvl_keystone_test.h"
#include "tests/support/qvl_gui_space.h"

#include "app/qvl_neighbour_services.h"
#include "core/qvl_globals.h"
#include "io/qvl_iokeyboard.h"
#include "mixer/qvl_editor.h"
#include "widgets/qvl_widgetregistry.h"


#include <algorithm>
#include <memory>

namespace {

// The size in pixels of the canvas the view is drawn on. It differs from the render size of 1920 x
// 1080 given to start(), so a mix-up of the two shows in the results.
const int view_canvas_width = 1280;
const int view_canvas_height = 720;

// Lays out the editor with the keystone tab shown and one surface of 3 x 3 pivots, and plays the
// operator's pointer and keyboard by handing events straight to the widget registry and the
// keyboard device.
class keystone_view_test : public qvl_keystone_test {
protected:
    void SetUp() override
    {
        qvl_keystone_test::SetUp();
        start(1920, 1080);
        the_keyboard_device = &keyboard;
        // The height in GUI units has the canvas's proportion, 720 / 1280 = 0.5625 of the width,
        // so a unit is as long upwards as across. The second length passed on is that of 30 canvas
        // pixels.
        const float gui_height = qvl_gui_space::units_wide * view_canvas_height / view_canvas_width;
        lay_out_top_level_widgets(gui_height, qvl_gui_space::units_wide / view_canvas_width * 30);
        for (int i = 0; i < editor->tab_count(); ++i) {
            if (editor->tab_kind(i) == qvl_editor::tab_keystone)
                editor->show_tab(i);
        }
        surface = keystone().elements().at(0);
        // The count is set first, as build_grid makes the pivots from it. The tests rely on the
        // nine that result: 4 is the middle one, and 3 to 5 are the line through it.
        surface->inumpivots = 3;
        surface->build_grid();
        space = std::make_unique<qvl_gui_space>(view_canvas_width, view_canvas_height);
        // A first frame is drawn before a test asks for screen rectangles.
        space->draw_frame();
    }

    void TearDown() override
    {
        // The selections are static and would outlast the test with their pointers to its pivots
        // and surfaces. The keyboard pointer is cleared for the same reason, as the device is a
        // member of this fixture; the base class is taken down last.
        qvl_keystone2pivot::deselect_all();
        qvl_keystone2element::deselect_all();
        space.reset();
        the_keyboard_device = nullptr;
        qvl_keystone_test::TearDown();
    }

    // A band from a pixel below and left of the rectangle to one above and
    // right of it (y from the bottom), drawn by pointer events.
    void band_around(const qvl_floatrect& r)
    {
        const int margin = 3;
        qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
        const int x1 = static_cast<int>(r.x1) - margin;
        // Pointer rows count from the top. A rectangle from (100, 200) to (300, 400) gives a press
        // at (97, 523) and a release at (303, 317).
        const int y1 = view_canvas_height - (static_cast<int>(r.y1) - margin);
        const int x2 = static_cast<int>(r.x2) + margin;
        const int y2 = view_canvas_height - (static_cast<int>(r.y2) + margin);
        registry.dispatch_mouse(0, qvl_mouse::press, x1, y1);
        // The band is drawn in two moves, through its middle and then to the far corner, where the
        // button is released.
        registry.dispatch_mouse(-1, qvl_mouse::drag, (x1 + x2) / 2, (y1 + y2) / 2);
        registry.dispatch_mouse(-1, qvl_mouse::drag, x2, y2);
        registry.dispatch_mouse(0, qvl_mouse::release, x2, y2);
        space->draw_frame();
    }

    // Takes a list with at least one pivot. A pivot's rectangle may have its sides swapped, so
    // both are compared each time; the loop begins with the first pivot again and so puts that
    // one's sides in order too.
    static qvl_floatrect joined(const std::vector<qvl_ptr<qvl_keystone2pivot>>& pivots)
    {
        qvl_floatrect r = pivots.front()->get_screen_rect();
        for (const qvl_ptr<qvl_keystone2pivot>& p : pivots) {
            const qvl_floatrect s = p->get_screen_rect();
            r = {std::min({r.x1, s.x1, s.x2}), std::min({r.y1, s.y1, s.y2}), std::max({r.x2, s.x1, s.x2}),
                 std::max({r.y2, s.y1, s.y2})};
        }
        return r;
    }

    std::vector<qvl_ptr<qvl_keystone2pivot>> grid() const
    {
        std::vector<qvl_ptr<qvl_keystone2pivot>> all;
        surface->get_pivots(all);
        return all;
    }

    // Sorted by address, so that two lists compare equal whatever order the pivots were selected
    // in, while one missing or listed twice still shows.
    static std::vector<qvl_keystone2pivot*> sorted(const std::vector<qvl_ptr<qvl_keystone2pivot>>& list)
    {
        std::vector<qvl_keystone2pivot*> raw;
        for (const qvl_ptr<qvl_keystone2pivot>& p : list)
            raw.push_back(p.get());
        std::sort(raw.begin(), raw.end());
        return raw;
    }

    qvl_iokeyboard keyboard;
    qvl_ptr<qvl_keystone2element> surface;
    std::unique_ptr<qvl_gui_space> space;
};

} // namespace

TEST_F(keystone_view_test, pointer_bands_select_pivots_or_surfaces_and_shift_picks_their_pivots)
{
    const std::vector<qvl_ptr<qvl_keystone2pivot>> all = grid();
    const std::vector<qvl_ptr<qvl_keystone2pivot>> middle{all[3], all[4], all[5]};
    band_around(joined(middle));
    EXPECT_EQ(sorted(qvl_keystone2pivot::get_selected()), sorted(middle));
    // The side page must exist before page_at is asked for it.
    ASSERT_GT(keystone().notebook().page_count(), size_t(qvl_keystone2::page_side));
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "Pivot");

    // The band has to take in the surface's own handle besides the nine pivots; the surface is
    // then selected instead of them.
    qvl_floatrect whole = joined(all);
    const qvl_floatrect handle = surface->get_screen_rect();
    whole = {std::min({whole.x1, handle.x1, handle.x2}), std::min({whole.y1, handle.y1, handle.y2}),
             std::max({whole.x2, handle.x1, handle.x2}), std::max({whole.y2, handle.y1, handle.y2})};
    band_around(whole);
    EXPECT_EQ(keystone().selection(), std::vector<qvl_ptr<qvl_keystone2element>>{surface});
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "Element");

    qvl_hold_shift(true);
    // Makes sure that the pretended key is seen by the toolkit, and below that it is let go again.
    ASSERT_TRUE(wxGetKeyState(WXK_SHIFT));
    band_around(whole);
    qvl_hold_shift(false);
    ASSERT_FALSE(wxGetKeyState(WXK_SHIFT));
    EXPECT_EQ(sorted(qvl_keystone2pivot::get_selected()), sorted(all));
    EXPECT_EQ(keystone().notebook().page_at(qvl_keystone2::page_side).title, "Pivot");
}

TEST_F(keystone_view_test, arrow_releases_move_the_selection_by_a_pixel_of_the_render_size)
{
    const qvl_ptr<qvl_keystone2pivot> p = grid()[4];
    qvl_keystone2pivot::select_list({p});
    const float x = p->trans_x;
    const float y = p->trans_y;
    // Keys wait in the device until process_pending, so the press can be handled and checked apart
    // from its release.
    keyboard.on_key(WXK_RIGHT, 0, true);
    keyboard.process_pending();
    EXPECT_FLOAT_EQ(p->trans_x, x) << "a press does nothing";
    keyboard.on_key(WXK_RIGHT, 0, false);
    keyboard.process_pending();
    // One pixel of 1920 is about 0.00052 in layout units; the tolerance is far below that.
    EXPECT_NEAR(p->trans_x, x + 1.0 / 1920, 1e-6);
    // Press and release wait together here and are handled in one go. With Shift the step is ten
    // pixels, 10 / 1080 or about 0.0093.
    keyboard.on_key(WXK_UP, qvl_iokeyboard::modifier_shift, true);
    keyboard.on_key(WXK_UP, qvl_iokeyboard::modifier_shift, false);
    keyboard.process_pending();
    EXPECT_NEAR(p->trans_y, y + 10.0 / 1080, 1e-6);
}

TEST_F(keystone_view_test, the_pivot_page_of_the_selected_pivots_is_drawn_when_shown)
{
    // The page is filled for the selection there is, so the pivot is selected before the panel is
    // shown, and a frame is drawn before the page is measured.
    qvl_keystone2pivot::select_list({grid()[4]});
    keystone().show_pivot_panel();
    keystone().notebook().set_active_page(qvl_keystone2::page_side);
    space->draw_frame();
    const qvl_floatrect page = keystone().pivot_page().get_screen_rect();
    EXPECT_GT(page.x2 - page.x1, 50);
    EXPECT_GT(page.y2 - page.y1, 20);
}

// The view draws the output's rectangle in the output's shape (16:9 here),
// whatever the shape of the GUI space's units: the pivots at the corners of
// a surface over the whole output lie as far apart as the render size's
// sides are long, to two pixels.
TEST_F(keystone_view_test, the_view_shows_the_output_in_its_own_aspect)
{
    const qvl_floatrect corners = joined(grid());
    const float wide = corners.x2 - corners.x1;
    const float high = corners.y2 - corners.y1;
    ASSERT_GT(wide, 0);
    // The joined rectangle reaches to the outer edges of the corner pivots, one pivot size more
    // than the distance between their middles, so that size is taken off both sides. With pivots
    // of 16 pixels and a width of 656, the middles are 640 apart and the height must be 360 + 16 =
    // 376.
    const float pivot = grid().front()->get_screen_rect().x2 - grid().front()->get_screen_rect().x1;
    const float output_aspect = static_cast<float>(width) / static_cast<float>(height);
    EXPECT_NEAR(high - std::abs(pivot), (wide - std::abs(pivot)) / output_aspect, 2)
        << "the view draws the output " << wide << " x " << high << " pixels large";
}
