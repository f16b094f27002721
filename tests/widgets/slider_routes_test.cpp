/*
 * Drives real mouse drags from one slider to other widgets and checks when a release creates a
 * route. slider_row places the three widgets, the fixture shows the row and replays drags, and
 * shift_held supplies the Shift key that the GUI looks up. The test then follows one route
 * further, from its expression through a drawn frame to the saved XML.
 */
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_route.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_slider.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/utils.h>

#include <memory>

namespace {

// Sliders A at pixels (20, 20)-(80, 40) and B at (120, 20)-(180, 40), and a
// scroll bar C at (220, 20)-(280, 29), drawn in grey.
class slider_row : public qvl_test_widget {
public:
    slider_row() : qvl_test_widget(qvl_kind_panel)
    {
        // The pixel positions follow from 20 pixels per unit: a.set_bbox(1, 1, 4, 2) covers 20 to
        // 80 across and 20 to 40 up.
        set_bbox(0, 0, 0, 0);
        a.set_bbox(1, 1, 4, 2);
        b.set_bbox(6, 1, 9, 2);
        c.set_bbox(11, 1, 14, 1.45f);
    }
    void draw() override
    {
        for (qvl_widget* widget : {static_cast<qvl_widget*>(&a), static_cast<qvl_widget*>(&b),
                                   static_cast<qvl_widget*>(&c)}) {
            // Set again for each widget, so none is drawn in a colour that the one before it left
            // behind.
            gl_set_color({0.5f, 0.5f, 0.5f, 1});
            widget->draw();
        }
    }
    qvl_slider a;
    qvl_slider b;
    qvl_scrollbar c;
};

// Holds Shift down on the X server for its lifetime.
class shift_held {
public:
    shift_held() { qvl_hold_shift(true); }
    ~shift_held() { qvl_hold_shift(false); }
    shift_held(const shift_held&) = delete;
    shift_held& operator=(const shift_held&) = delete;
};

class slider_route_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        row_ = std::make_unique<slider_row>();
        bring_to_front(row_.get());
        draw_frame();
    }
    void TearDown() override
    {
        // The row goes before the base fixture tears down the GUI in which it was shown.
        row_.reset();
        qvl_gui_frame_test::TearDown();
    }

    // A drag from A released at the pixel.
    void drag_from_a_to(int x, int y)
    {
        // Press on A, move with the button down, release at the goal. (30, 30) lies inside A's
        // pixels.
        mouse(0, 0, 30, 30);
        mouse(-1, -1, x, y);
        mouse(0, 1, x, y);
        draw_frame();
    }

    std::unique_ptr<slider_row> row_;
};

} // namespace

TEST_F(slider_route_test, own_display_a_shift_release_over_a_slider_or_scroll_bar_makes_one_route)
{
    slider_row& r = *row_;
    drag_from_a_to(150, 30);
    EXPECT_EQ(r.a.route_out_count(), 0u) << "without Shift";
    {
        shift_held shift;
        // Stops here if wx does not see the key, because the counts below would then say nothing
        // about Shift.
        ASSERT_TRUE(wxGetKeyState(WXK_SHIFT));
        drag_from_a_to(150, 30);
        EXPECT_EQ(r.a.route_out_count(), 1u);
        drag_from_a_to(150, 30);
        EXPECT_EQ(r.a.route_out_count(), 1u) << "a second route to B is refused";
        EXPECT_EQ(r.b.route_in_count(), 1u);
    }
    drag_from_a_to(250, 25);
    EXPECT_EQ(r.a.route_out_count(), 1u) << "without Shift";
    {
        shift_held shift;
        drag_from_a_to(250, 25);
    }
    // Guards the access to index 1 below: the second route exists only if the release over the
    // scroll bar was accepted.
    ASSERT_EQ(r.a.route_out_count(), 2u);
    EXPECT_EQ(r.a.get_route_out(1)->get_target().get(), &r.c);

    // The expression carries a trailing comment and wide spacing. Evaluation has to ignore both,
    // 1.0 - 0.25 = 0.75, while saving has to return the text unchanged.
    const wxString negative = "1.0 - x                         // the negative";
    ASSERT_TRUE(r.a.get_route_out(0)->set_expression(negative));
    r.a.set_value(0.25f);
    draw_frame();
    EXPECT_FLOAT_EQ(r.b.get_value(), 0.75f);
    TiXmlElement parent("Parent");
    r.a.save_xml(parent);
    const TiXmlElement* route =
        parent.FirstChildElement("Slider")->FirstChildElement("InnerWidget")->FirstChildElement("Route");
    ASSERT_TRUE(route);
    EXPECT_EQ(wxString::FromUTF8(route->Attribute("Function")), negative);
}
