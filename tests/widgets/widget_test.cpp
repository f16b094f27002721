/*
 * Checks the behaviour that widgets share through their base class: values, children, names, mouse
 * state, OSC input, conditions, animation, idle timers and edge dragging. The tests call handlers
 * such as on_mouse, on_osc and update directly and read the results from the widget or from the
 * messages and requests a test widget collects. Time moves only when a test calls set_clock, so
 * each timed result depends on the order of set_clock and the following update or timer run.
 * Widget ids and timers live in the registry, which several tests ask directly.
 */
#include "core/qvl_animvalue.h"
#include "tests/widgets/qvl_test_widget.h"
#include "tests/widgets/qvl_widget_test.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_oscmessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>


TEST_F(widget_test, set_value_clamps_to_the_unit_range)
{
    // NaN needs its own case because it fails every ordered comparison, so a clamp made of two
    // plain comparisons would let it through.
    struct {
        float given;
        float stored;
    } const cases[] = {{0.25f, 0.25f}, {1.5f, 1}, {-0.2f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0},
                       {std::numeric_limits<float>::infinity(), 1}};
    qvl_test_widget widget;
    for (const auto& c : cases) {
        widget.set_value(c.given);
        EXPECT_EQ(widget.get_value(), c.stored) << c.given;
    }
    widget.set_default_value(0.75f);
    widget.reset_to_default();
    EXPECT_FLOAT_EQ(widget.get_value(), 0.75f);
}

TEST_F(widget_test, scaled_values_follow_the_range)
{
    qvl_test_widget widget;
    widget.set_range(10, 20);
    // Scaled values map linearly onto the unit range: (15 - 10) / (20 - 10) = 0.5. The 25 below
    // would be 1.5, is clamped to 1 and so reads back as 20.
    widget.set_scaled_value(15);
    EXPECT_FLOAT_EQ(widget.get_value(), 0.5f);
    EXPECT_FLOAT_EQ(widget.get_scaled_value(), 15);
    widget.set_scaled_value(25);
    EXPECT_FLOAT_EQ(widget.get_scaled_value(), 20);
}

TEST_F(widget_test, find_child_compares_the_label_up_to_its_colon_ignoring_case)
{
    qvl_test_widget parent;
    qvl_test_widget opacityx;
    qvl_test_widget opacity;
    // This child comes first and begins with the searched word, so a mere prefix comparison would
    // return it instead of the second child.
    parent.add_child("opacityx", qvl_ptr<qvl_widget>(&opacityx));
    parent.add_child("opacity:50%", qvl_ptr<qvl_widget>(&opacity));
    EXPECT_EQ(parent.find_child("Opacity").get(), &opacity);
    // Only the stored label is cut at its colon. The searched text is taken whole, so one with a
    // colon in it does not match.
    EXPECT_FALSE(parent.find_child("opacity:50"));
    EXPECT_FALSE(parent.find_child("scale"));
    EXPECT_EQ(opacity.get_parent().get(), &parent);
    EXPECT_EQ(parent.get_child(0).get(), &opacityx);
    EXPECT_FALSE(parent.get_child(2));
}

TEST_F(widget_test, names_or_ids_as_six_digits)
{
    qvl_test_widget first;
    qvl_test_widget second;
    // Ids count from 0 in this fixture, so the second widget has id 1. The digits are a fallback
    // for a widget without a name.
    EXPECT_EQ(second.get_name_or_id(), "000001");
    second.set_name("/qvl/render/opacity");
    EXPECT_EQ(second.get_name_or_id(), "/qvl/render/opacity");
    EXPECT_TRUE(second.has_name());
    EXPECT_EQ(registry().find_by_name("/qvl/render/opacity").get(), &second);
}

TEST_F(widget_test, double_clicks_flip_toggled_and_press_release_set_pressed)
{
    qvl_test_widget widget;
    // State 2 is a double click and 0 a press. Two double clicks flip the toggle on and off again,
    // and the press leaves it alone.
    for (int state : {2, 2, 0}) {
        qvl_mouseevent event;
        event.state = state;
        widget.on_mouse(event);
    }
    EXPECT_FALSE(widget.is_toggled());
    EXPECT_TRUE(widget.is_pressed());
    qvl_mouseevent release;
    release.state = 1;
    widget.on_mouse(release);
    EXPECT_FALSE(widget.is_pressed());
}

TEST_F(widget_test, commands_pass_along_the_receiver_chain_and_end_in_false)
{
    qvl_test_widget first;
    qvl_test_widget last;
    first.set_command_receiver(qvl_ptr<qvl_widget>(&last));
    // Neither widget handles "add", so the command runs through to the last one, which has no
    // receiver, and the result is false.
    EXPECT_FALSE(first.send_command("add"));
}

TEST_F(widget_test, osc_input_by_argument_type)
{
    qvl_test_widget widget;
    qvl_test_widget linked;
    widget.link_to(qvl_ptr<qvl_widget>(&linked), 12);

    // A message without arguments acts as a trigger: it sets the value to 1 but sends nothing to
    // the linked widget, unlike the float below.
    EXPECT_TRUE(widget.on_osc(qvl_oscmessage{"/a", {}}, ""));
    EXPECT_EQ(widget.get_value(), 1.0f);
    EXPECT_TRUE(linked.links.empty());

    // An argument that is not a number is refused with false and leaves the value as it was.
    EXPECT_FALSE(widget.on_osc(qvl_oscmessage{"/a", {std::string("text")}}, ""));
    EXPECT_EQ(widget.get_value(), 1.0f);

    EXPECT_TRUE(widget.on_osc(qvl_oscmessage{"/a", {0.25f}}, ""));
    EXPECT_FLOAT_EQ(widget.get_value(), 0.25f);
    // An assertion that ends the test, because the lines below index the first message.
    ASSERT_EQ(linked.links.size(), 1u);
    EXPECT_EQ(linked.links[0].link_id, 12);
    EXPECT_FLOAT_EQ(linked.links[0].value, 0.25f);
    EXPECT_EQ(linked.links[0].state, 4);

    EXPECT_TRUE(widget.on_osc(qvl_oscmessage{"/a", {int32_t(0)}}, ""));
    EXPECT_EQ(widget.get_value(), 0.0f);

    // With a message id the value is the second argument.
    EXPECT_TRUE(widget.on_osc(qvl_oscmessage{"/a", {std::string("MSGID"), 0.5f}}, "MSGID"));
    EXPECT_FLOAT_EQ(widget.get_value(), 0.5f);
    // Here the id matches but no value follows, so the message is refused.
    EXPECT_FALSE(widget.on_osc(qvl_oscmessage{"/a", {std::string("MSGID")}}, "MSGID"));
}

TEST_F(widget_test, conditions_fire_by_their_operator)
{
    struct {
        const char* expression;
        bool fires;
    } const cases[] = {
        {"value>=0.5", true}, {"value<=0.5", true}, {"value==0.5", true}, {"value<0.5", false},
        {"value>0.5", false}, {"0.4<value", true},  {"value*2>0.9", true}, {"no operator", false},
    };
    // New widgets for each case keep the messages and conditions of one expression out of the
    // next.
    for (const auto& c : cases) {
        qvl_test_widget widget;
        qvl_test_widget target;
        // 0.5 is exact in binary, so the cases for equality do not depend on rounding.
        widget.set_value(0.5f);
        widget.add_condition(c.expression, qvl_ptr<qvl_widget>(&target), 3, false);
        widget.update();
        ASSERT_EQ(target.links.size(), c.fires ? 1u : 0u) << c.expression;
        if (c.fires) {
            EXPECT_EQ(target.links[0].link_id, 3);
            // The message does not carry the widget's value, which is 0.5 here; value and state
            // are both 0, and the link id tells the receiver which condition fired.
            EXPECT_EQ(target.links[0].value, 0);
            EXPECT_EQ(target.links[0].state, 0);
        }
    }
}

TEST_F(widget_test, one_shot_conditions_fire_once_lasting_ones_every_frame)
{
    qvl_test_widget widget;
    qvl_test_widget target;
    // The last argument makes a condition one-shot: it is removed once it has fired.
    widget.add_condition("millis>1000", qvl_ptr<qvl_widget>(&target), 1, true);
    widget.add_condition("millis>1000", qvl_ptr<qvl_widget>(&target), 2, false);
    EXPECT_TRUE(registry().in_update_set(widget));
    // The comparison is strict, so at exactly 1000 neither condition fires.
    set_clock(1000);
    widget.update();
    EXPECT_TRUE(target.links.empty());
    for (int frame = 0; frame < 3; ++frame) {
        set_clock(1040 + frame * 40);
        widget.update();
    }
    // The first frame sends ids 1 and 2, the next two send id 2 alone: 2 + 1 + 1 = 4.
    ASSERT_EQ(target.links.size(), 4u);
    EXPECT_EQ(target.links[0].link_id, 1);
    EXPECT_EQ(target.links[1].link_id, 2);
    EXPECT_EQ(target.links[3].link_id, 2);
    EXPECT_EQ(widget.condition_count(), 1u);
}

TEST_F(widget_test, a_condition_the_parser_rejects_throws_out_of_update)
{
    qvl_test_widget widget;
    // Adding the expression does not throw; the error comes up when update evaluates it. Whoever
    // calls update must expect exceptions, whereas an expression without an operator just does not
    // fire.
    widget.add_condition("value>(", qvl_ptr<qvl_widget>(), 1, false);
    EXPECT_ANY_THROW(widget.update());
}

TEST_F(widget_test, a_running_animation_sets_the_value_each_update)
{
    qvl_test_widget widget;
    set_clock(0);
    widget.get_animation().start(3, 0, 0, 0, 1000, 1);
    // Starting the animation is enough to enter the update set, with no separate registration.
    EXPECT_TRUE(registry().in_update_set(widget));
    // The value runs from 0 at clock 0 to 1 at clock 1000, so a quarter of the time gives 0.25.
    set_clock(250);
    widget.update();
    EXPECT_FLOAT_EQ(widget.get_value(), 0.25f);
    set_clock(1000);
    widget.update();
    EXPECT_FLOAT_EQ(widget.get_value(), 1);
    widget.set_value(0.5f);
    widget.update();
    EXPECT_FLOAT_EQ(widget.get_value(), 0.5f); // an ended animation leaves the value alone
}

TEST_F(widget_test, update_forgets_the_screen_rectangle_while_the_hit_list_records)
{
    qvl_test_widget widget;
    widget.set_screen_rect({1, 2, 3, 4});
    // The case without recording has to come first, since an update while recording clears the
    // rectangle that it checks.
    hit_list().set_recording(false);
    widget.update();
    EXPECT_EQ(widget.get_screen_rect().x2, 3);
    hit_list().set_recording(true);
    widget.update();
    EXPECT_EQ(widget.get_screen_rect().x2, 0);
}

TEST_F(widget_test, idle_timeout_waits_for_the_time_and_for_the_pointer_to_leave)
{
    qvl_test_gui();
    // Rectangles that hold the pointer wherever it is, and that never do.
    const qvl_floatrect everywhere{-100000, -100000, 100000, 100000};
    const qvl_floatrect nowhere{-100000, -100000, -99990, -99990};
    qvl_test_widget widget;
    widget.set_screen_rect(everywhere);
    set_clock(1000);
    widget.arm_idle_timer();
    // Exactly 4000 ms after arming is still too early; one millisecond more is enough.
    set_clock(5000);
    registry().run_idle_timers();
    EXPECT_EQ(widget.timeouts, 0);
    set_clock(5001);
    registry().run_idle_timers();
    EXPECT_EQ(widget.timeouts, 0); // still under the pointer
    // The clock stays at 5001. The timer remained armed while the pointer was over the widget, so
    // moving the rectangle away is all it takes.
    widget.set_screen_rect(nowhere);
    registry().run_idle_timers();
    // The second run shows that the timer is disarmed by firing, as the count stays at 1.
    registry().run_idle_timers();
    EXPECT_EQ(widget.timeouts, 1);
    EXPECT_FALSE(registry().idle_timers().armed(widget.get_id()));
}

TEST_F(widget_test, the_idle_timer_of_a_destroyed_widget_goes_with_it)
{
    set_clock(1000);
    auto widget = std::make_unique<qvl_test_widget>();
    widget->arm_idle_timer();
    const uint32_t id = widget->get_id();
    // Timers are looked up by widget id and ids are reused, so an entry left behind would fire on
    // the next widget to get this id.
    widget.reset();
    EXPECT_FALSE(registry().idle_timers().armed(id));
    qvl_test_widget successor; // takes over the id
    EXPECT_EQ(successor.get_id(), id);
    // 8000 ms after arming, well past the timeout, so a leftover timer would show up in the
    // successor's count.
    set_clock(9000);
    registry().run_idle_timers();
    EXPECT_EQ(successor.timeouts, 0);
}

TEST_F(widget_test, edge_grips_are_a_third_of_the_rectangle_up_to_ten_pixels)
{
    struct {
        float width;
        int x_from_right;
        bool active;
    } const cases[] = {{90, 9, true}, {90, 10, false}, {24, 7, true}, {24, 8, false}};
    // A third of 90 is 30, capped at 10; a third of 24 is 8. The limit itself lies outside the
    // grip: 9 and 7 pixels from the edge are active, 10 and 8 are not.
    for (const auto& c : cases) {
        qvl_test_widget widget;
        widget.set_resizable_edges(qvl_widget::edge_right);
        // The rectangle starts at x = 100, so for the first case the pointer is at 100 + 90 - 9 =
        // 181.
        qvl_mouseevent event = move_at(static_cast<int>(100 + c.width) - c.x_from_right, c.width);
        widget.on_mouse(event);
        EXPECT_EQ((widget.get_edge_flags() & qvl_widget::active_right) != 0, c.active)
            << c.width << " " << c.x_from_right;
    }
}

TEST_F(widget_test, an_edge_drag_asks_for_a_box_that_follows_the_pointer)
{
    qvl_test_widget widget;
    widget.set_bbox(1, 1, 3, 2); // 2 units over 90 pixels
    widget.set_resizable_edges(qvl_widget::edge_right | qvl_widget::edge_left);
    // This move has to come before the drag: at 185 it is 5 pixels from the right edge at 190,
    // which makes that edge active, and the drag is measured from here.
    qvl_mouseevent move = move_at(185, 90);
    widget.on_mouse(move);
    qvl_mouseevent drag = move_at(203, 90, -1);
    widget.on_mouse(drag);
    ASSERT_EQ(widget.resize_requests.size(), 1u);
    // The pointer went 203 - 185 = 18 pixels, and 90 pixels stand for 2 units, so the edge moves
    // by 0.4 to 3.4. The left edge stays, although it may be resized too.
    EXPECT_NEAR(widget.resize_requests[0].x2, 3 + 18 * 2.0 / 90, 1e-5);
    EXPECT_FLOAT_EQ(widget.resize_requests[0].x1, 1);
    EXPECT_FLOAT_EQ(widget.get_box().x2, 3); // the class applies it, not the base

    qvl_mouseevent leave;
    // State 3 is the pointer leaving. It clears the active edge but keeps which edges may be
    // resized, so the same drag afterwards asks for nothing.
    leave.state = 3;
    widget.on_mouse(leave);
    EXPECT_EQ(widget.get_edge_flags(), qvl_widget::edge_right | qvl_widget::edge_left);
    widget.on_mouse(drag);
    EXPECT_EQ(widget.resize_requests.size(), 1u);
}
