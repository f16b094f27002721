/*
 * Checks three widgets that are on or off, in how they draw, answer clicks, switch each other off
 * in a group and are saved. One fixture template serves all three kinds: it puts the widget at a
 * fixed place, links it to a recording target and draws a first frame, so a test draws again only
 * after a change. The group and XML tests draw nothing and call the widgets directly.
 */
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_openpanelchoice.h"
#include "widgets/qvl_toggleabletextbutton.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <memory>
#include <tuple>
#include <vector>

namespace {

const qvl_color face{0.35f, 0.35f, 0.35f, 1};

// Draws its widget in the grey of the panels, at the origin of its own box.
template <class T>
class grey_owner : public qvl_test_widget {
public:
    // The box is empty and draw leaves out the base class's drawing, so the black given here does
    // not show and only the inner widget is drawn.
    grey_owner() : qvl_test_widget(qvl_kind_panel, {0, 0, 0, 1}) { set_bbox(0, 0, 0, 0); }
    void draw() override
    {
        gl_set_color(face);
        inner.draw();
    }
    T inner;
};

// One choice of each kind on the 340 x 240 canvas at (1, 1)-(3, 3) units,
// pixels 20 to 60, linked to a recording widget with link id 4.
template <class T>
class choice_frame : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        owner_ = std::make_unique<grey_owner<T>>();
        choice().set_bbox(1, 1, 3, 3);
        target_ = std::make_unique<qvl_test_widget>();
        choice().link_to(qvl_ptr<qvl_widget>(target_.get()), 4);
        bring_to_front(owner_.get());
        draw_frame();
    }
    void TearDown() override
    {
        owner_.reset();
        target_.reset();
        qvl_gui_frame_test::TearDown();
    }
    T& choice() { return owner_->inner; }

    std::unique_ptr<grey_owner<T>> owner_;
    std::unique_ptr<qvl_test_widget> target_;
};

using choice_test = choice_frame<qvl_choice>;
using toggleabletextbutton_test = choice_frame<qvl_toggleabletextbutton>;
using openpanelchoice_test = choice_frame<qvl_openpanelchoice>;

class choice_group_test : public qvl_registry_test {
};

} // namespace

TEST_F(choice_test, a_click_toggles_and_tells_the_target_once_per_event)
{
    click(40, 40);
    // The press reports the value as it still is, with state 0; the release switches it and
    // reports the new value with state 1.
    EXPECT_EQ(records(target_->links), (std::vector<link_record>{{4, 0, 0}, {4, 1, 1}}));
    EXPECT_EQ(choice().get_value(), 1);

    choice().set_value(0.3f);
    target_->links.clear();
    click(40, 40);
    EXPECT_EQ(choice().get_value(), 0) << "a value between 0 and 1 goes off";
    EXPECT_EQ(records(target_->links), (std::vector<link_record>{{4, 0.3f, 0}, {4, 0, 1}}));
}

TEST_F(choice_test, a_single_choice_draws_a_cross_and_a_grouped_one_a_square)
{
    const qvl_rgba face_centre = pixel(40, 40);
    // Half way up, the face is darker than its top by half of 25 steps: about 77 in each channel,
    // down from 89.
    EXPECT_TRUE(near(face_centre, rgba({0.35f - 12.5f / 255, 0.35f - 12.5f / 255, 0.35f - 12.5f / 255, 1})));
    choice().set_value(1);
    draw_frame();
    EXPECT_GT(pixel(40, 40)[0], 200) << "cross through the centre";
    EXPECT_GT(pixel(33, 33)[0], 200) << "on the diagonal";
    EXPECT_LT(pixel(40, 31)[0], 120) << "off the cross the face shows";

    qvl_choice other;
    qvl_choice::make_group({&choice(), &other});
    choice().set_value(1);
    draw_frame();
    // The mark is a filled square: three points up to 7 pixels from the centre in either direction
    // share one palette colour.
    for (const auto& [x, y] : {std::pair{40, 40}, std::pair{33, 45}, std::pair{47, 33}})
        EXPECT_TRUE(near(pixel(x, y), rgba(ui_palette[5]))) << x << ", " << y;
    EXPECT_GT(pixel(25, 40)[0], 70) << "the face around the square";
}

TEST_F(toggleabletextbutton_test, an_on_toggle_shows_the_red_of_the_owners_colour)
{
    click(40, 40);
    EXPECT_EQ(choice().get_value(), 1);
    EXPECT_EQ(records(target_->links), (std::vector<link_record>{{4, 0, 0}, {4, 1, 1}}));
    draw_frame();
    // Row 59 is the top row, where the shading has hardly begun. Switched on, the face keeps its
    // red of 0.35 while green and blue drop to 0.
    EXPECT_TRUE(near(pixel(40, 59), rgba({0.35f, 0, 0, 1})));
    click(40, 40);
    draw_frame();
    EXPECT_NEAR(pixel(40, 59)[1], 88, 3) << "off again: grey";
}

TEST_F(openpanelchoice_test, the_triangle_points_down_when_open_and_right_when_closed)
{
    // Owners draw the marker at the origin of the frame: here, the lower left
    // of the canvas, pixels 0 to 40.
    const auto dark = [this](int x, int y) { return near(pixel(x, y), rgba(ui_palette[5])); };
    // Each state is checked at one point inside its triangle and one outside, so a marker that did
    // not turn would fail.
    EXPECT_TRUE(dark(15, 20)) << "closed: pointing right";
    EXPECT_FALSE(dark(20, 32));
    choice().set_value(1);
    draw_frame();
    EXPECT_TRUE(dark(20, 25)) << "open: pointing down";
    EXPECT_FALSE(dark(10, 12));
}

TEST_F(choice_group_test, switching_one_member_on_switches_the_others_off_and_passes_over_dead_ones)
{
    auto first = std::make_unique<qvl_choice>();
    qvl_choice second;
    qvl_choice third;
    qvl_test_widget targets[3];
    qvl_choice* members[3] = {first.get(), &second, &third};
    qvl_choice::make_group({first.get(), &second, &third});
    // Each member is switched on before it is linked, and each switches off the one before, so
    // only the third is on after the loop.
    for (int i = 0; i < 3; ++i) {
        members[i]->set_value(1);
        members[i]->link_to(qvl_ptr<qvl_widget>(&targets[i]), i);
    }
    for (qvl_test_widget& target : targets)
        target.links.clear();
    second.set_value(1);
    EXPECT_EQ(first->get_value(), 0);
    EXPECT_EQ(third.get_value(), 0);
    // The first member was already off, yet its target is told as well: both other members send
    // value 0 with state 1.
    EXPECT_EQ(records(targets[0].links), (std::vector<link_record>{{0, 0, 1}}));
    EXPECT_EQ(records(targets[2].links), (std::vector<link_record>{{2, 0, 1}}));

    third.set_value(1);
    second.set_value(0);
    EXPECT_EQ(third.get_value(), 1) << "switching off leaves the others";

    // The first member dies while it stands ahead of the second in the group. Switching the third
    // on has to pass over that entry to reach the second.
    first.reset();
    third.set_value(0);
    second.set_value(1);
    third.set_value(1);
    EXPECT_EQ(second.get_value(), 0) << "members after a dead one are still switched off";
}

TEST_F(choice_group_test, choices_are_saved_and_loaded_as_choice_elements)
{
    qvl_toggleabletextbutton saved;
    saved.set_value(1);
    TiXmlElement parent("Parent");
    saved.save_xml(parent);
    // The text button saves under the same element name as a plain choice, which is why a plain
    // choice can load it below.
    const TiXmlElement* element = parent.FirstChildElement("Choice");
    ASSERT_TRUE(element);
    ASSERT_TRUE(element->FirstChildElement("InnerWidget"));

    qvl_choice loaded;
    loaded.load_xml(element, registry().new_load_offset());
    EXPECT_EQ(loaded.get_value(), 1);
    TiXmlElement without_value("Choice");
    loaded.load_xml(&without_value, registry().new_load_offset());
    EXPECT_EQ(loaded.get_value(), 1) << "no value keeps the value";
}
