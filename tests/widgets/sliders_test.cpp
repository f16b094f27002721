/*
 * Tests plain sliders, extended sliders and scroll bars in two ways. The slider_frame fixtures
 * show one widget on a canvas and feed it mouse and wheel events, whereas slider_values works on
 * the objects alone and checks ranges, layout, thumb size and XML. At 20 pixels per unit, each
 * pointer position in the tests corresponds to a value that can be worked out from the widget's
 * box.
 */
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_receiver_registry.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_widget_services.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/event.h>

#include <memory>
#include <vector>

namespace {

// Draws its widget in grey (0.5) on the 340 x 240 pixel canvas.
template <class T>
class grey_owner : public qvl_test_widget {
public:
    grey_owner() : qvl_test_widget(qvl_kind_panel) { set_bbox(0, 0, 0, 0); }
    void draw() override
    {
        gl_set_color({0.5f, 0.5f, 0.5f, 1});
        inner.draw();
    }
    T inner;
};

// Shows the widget under test together with a second widget far away from it. Presses at (300,
// 210) land on target_, which is how the tests produce a press elsewhere.
template <class T>
class slider_frame : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        owner_ = std::make_unique<grey_owner<T>>();
        target_ = std::make_unique<qvl_test_widget>();
        target_->set_bbox(14, 10, 16, 11); // pixels (280, 200)-(320, 220)
        bring_to_front(owner_.get());
        bring_to_front(target_.get());
    }
    void TearDown() override
    {
        owner_.reset();
        target_.reset();
        qvl_gui_frame_test::TearDown();
    }
    T& widget() { return owner_->inner; }

    // Declared ahead of the widgets, so it is destroyed after them; wheel() sends its events
    // through this registry.
    qvl_use<qvl_receiver_registry<wxMouseEvent>> receivers_;
    std::unique_ptr<grey_owner<T>> owner_;
    std::unique_ptr<qvl_test_widget> target_;
};

using slider_test = slider_frame<qvl_slider>;
using scrollbar_test = slider_frame<qvl_scrollbar>;

class slider_values : public qvl_registry_test {
};

// The wheel as the main canvas hands it to every receiver.
void wheel(int rotation)
{
    wxMouseEvent event(wxEVT_MOUSEWHEEL);
    event.m_wheelRotation = rotation;
    dispatch_to_receivers(event);
}

} // namespace

TEST_F(slider_test, a_first_click_enlarges_the_slider_and_the_next_press_sets_the_value)
{
    {
        qvl_slider fresh;
        fresh.expand();
        const qvl_floatrect box = fresh.get_box();
        EXPECT_EQ(std::vector<float>({box.x1, box.y1, box.x2, box.y2}), std::vector<float>({0, -2, 1, 4}));
        EXPECT_FLOAT_EQ(fresh.get_value(), 0.5f);
    }
    // A plain slider placed by its owner: a click only enlarges it.
    widget().set_bbox(1, 1, 2, 2);
    // Pixels 20 to 140 up, compared with 20 to 40 for the plain box.
    widget().set_enlarged_box({1, 1, 2, 7});
    ASSERT_FALSE(widget().is_expanded());
    draw_frame();
    click(30, 30);
    EXPECT_FLOAT_EQ(widget().get_value(), 0.5f);
    EXPECT_TRUE(widget().is_expanded());
    draw_frame();
    // (60 - 20) / 120 = 0.3333, stored as 0.333 because the pointer sets thousandths. Row 60 lies
    // above the plain box, so the press counts only because the slider is enlarged.
    mouse(0, 0, 30, 20 + 40); // 1/3 up the enlarged bar (120 pixels high)
    mouse(0, 1, 30, 60);
    EXPECT_FLOAT_EQ(widget().get_value(), 0.333f);
    mouse(0, 0, 300, 210); // a press elsewhere
    EXPECT_FALSE(widget().is_expanded());
}

TEST_F(slider_test, a_horizontal_slider_takes_the_pointer_in_thousandths)
{
    widget().set_bbox(1, 1, 4, 2); // 60 pixels wide, always expanded
    widget().horizontal = true;
    draw_frame();
    // (40 - 20) / 60 = 0.3333, again cut to thousandths.
    mouse(0, 0, 40, 30);
    EXPECT_FLOAT_EQ(widget().get_value(), 0.333f);
    // Far right of the slider and even of the 340-pixel canvas: the drag keeps hold of the slider
    // and the value stops at 1.
    mouse(-1, -1, 400, 30);
    EXPECT_FLOAT_EQ(widget().get_value(), 1);
    mouse(0, 1, 400, 30);
    EXPECT_EQ(widget().route_out_count(), 0u);
}

TEST_F(slider_values, the_output_range_maps_what_readers_see_and_is_saved_when_not_usual)
{
    qvl_slider slider;
    qvl_test_widget target;
    slider.link_to(qvl_ptr<qvl_widget>(&target), 2);
    slider.set_output_range(-1, 1);
    slider.set_value(0.25f);
    EXPECT_FLOAT_EQ(slider.get_value(), -0.5f);
    // One message in total: setting the value notifies the target, setting the range does not.
    ASSERT_EQ(target.links.size(), 1u);
    EXPECT_EQ(target.links[0].state, 4);
    TiXmlElement parent("Parent");
    slider.save_xml(parent);
    const TiXmlElement* element = parent.FirstChildElement("Slider");
    ASSERT_TRUE(element);
    EXPECT_STREQ(element->Attribute("value"), "0.25");
    EXPECT_STREQ(element->Attribute("loval"), "-1");
    // 1 is the usual upper end and is left out, so a missing attribute has to be read as 1.
    EXPECT_FALSE(element->Attribute("hival"));
    ASSERT_TRUE(element->FirstChildElement("InnerWidget"));

    qvl_slider loaded;
    loaded.load_xml(element, registry().new_load_offset());
    EXPECT_FLOAT_EQ(loaded.get_value(), -0.5f);
}

TEST_F(slider_values, an_extended_slider_lays_itself_out_for_at_least_ten_units)
{
    qvl_slider_ext slider;
    EXPECT_TRUE(slider.is_expanded());
    // Below the minimum, so the layout uses 10 units and the slider part gets 0.35 of them, 3.5.
    slider.set_x2(4);
    EXPECT_FLOAT_EQ(slider.get_width(), 10);
    EXPECT_FLOAT_EQ(slider.get_box().x2, 3.5f);
    slider.set_x2(20);
    EXPECT_FLOAT_EQ(slider.get_width(), 20);
    EXPECT_FLOAT_EQ(slider.spin_control().get_box().x2, 5);
    TiXmlElement parent("Parent");
    slider.set_bbox(0, 0, 1, 1);
    slider.set_x2(20);
    slider.save_xml(parent);
    qvl_slider_ext loaded;
    loaded.set_x2(12);
    loaded.load_xml(parent.FirstChildElement("Slider"), registry().new_load_offset());
    // The file was saved at width 20, which would give 7. Loading keeps the 12 set beforehand,
    // hence 4.2.
    EXPECT_FLOAT_EQ(loaded.get_box().x2, 12 * 0.35f) << "the owner's layout stays";
}

// The thumb is page / total, held between 0.1 and 1: 3 / 100 is raised to 0.1 and 10 / 5 is cut to
// 1. An empty page counts as a full thumb, not as the smallest one.
TEST_F(slider_values, the_page_sets_the_thumb_and_the_grab_point_maps_the_value)
{
    qvl_scrollbar bar;
    EXPECT_EQ(bar.get_thumb(), 1);
    bar.set_page(3, 100);
    EXPECT_FLOAT_EQ(bar.get_thumb(), 0.1f);
    bar.set_page(10, 5);
    EXPECT_FLOAT_EQ(bar.get_thumb(), 1);
    bar.set_page(0, 5);
    EXPECT_FLOAT_EQ(bar.get_thumb(), 1);
    bar.set_value(0.6f);
    EXPECT_FLOAT_EQ(bar.get_value(), 0.6f) << "thumb 1: unchanged";
    bar.set_page(5, 10);
    bar.set_grab(0.5f);
    bar.set_value(0.6f);
    // With thumb 0.5 grabbed at its middle, the pointer is 0.25 beyond the thumb's start and the
    // thumb has 0.5 to travel: (0.6 - 0.5 * 0.5) / (1 - 0.5) = 0.7. A thumb of 1 leaves no travel
    // to divide by, which is why the value passed through unchanged above.
    EXPECT_FLOAT_EQ(bar.get_value(), 0.7f);
}

TEST_F(scrollbar_test, the_thumb_spans_the_visible_part_of_the_trough)
{
    widget().set_bbox(1, 1, 16, 1.45f); // 300 pixels long, 9 high
    widget().set_page(10, 30);
    widget().set_value(0);
    draw_frame();
    int thumb = 0;
    int trough = 0;
    // Scans along the bar's middle row, from 10 pixels before the box to 10 after it, and counts
    // by colour. A page of 10 in 30 gives 100 of 300 pixels, less one at each end.
    for (int x = 10; x < 330; ++x) {
        const qvl_rgba p = pixel(x, 25);
        thumb += near(p, rgba({0.35f, 0.35f, 0.35f, 1}));
        trough += near(p, rgba({0.5f, 0.5f, 0.5f, 1}));
    }
    EXPECT_NEAR(thumb, 98, 3) << "a third of the trough, one pixel inside at each end";
    EXPECT_NEAR(trough, 300 - 98, 4);
    EXPECT_TRUE(near(pixel(60, 25), rgba({0.35f, 0.35f, 0.35f, 1}))) << "value 0: at the start";
    for (int y : {19, 29})
        EXPECT_TRUE(near(pixel(60, y), rgba({0.5f, 0.5f, 0.5f, 1}))) << "11 pixels thick, centred: " << y;
    for (int y : {18, 30})
        EXPECT_TRUE(near(pixel(60, y), rgba({0, 0, 0, 1}))) << "nothing beyond the trough: " << y;
}

TEST_F(scrollbar_test, the_wheel_steps_the_scroll_bar_the_pointer_was_over_last)
{
    // A second bar that is never shown; creating it must not make it the wheel target.
    qvl_scrollbar other;
    widget().set_bbox(1, 1, 16, 1.5f);
    widget().set_value(0.95f);
    draw_frame();
    wheel(120);
    EXPECT_FLOAT_EQ(widget().get_value(), 0.95f) << "not the wheel target yet";
    mouse(-1, -2, 100, 25);
    ASSERT_EQ(qvl_scrollbar::wheel_target(), &widget());
    // A notch moves the value by 0.1 and stays within 0 to 1: 0.95 goes to 1, and the notch back
    // gives 0.9.
    wheel(120);
    EXPECT_FLOAT_EQ(widget().get_value(), 1);
    wheel(-120);
    EXPECT_FLOAT_EQ(widget().get_value(), 0.9f);
    mouse(0, 0, 300, 210);
    EXPECT_EQ(qvl_scrollbar::wheel_target(), nullptr) << "a press elsewhere";
}
