/*
 * Drives an integer control with mouse events in a real GUI frame and checks its value, its
 * caption and the reports its owner receives. The fixture links the control to an owner widget and
 * draws one frame, so a test can press at once; tests that change the layout draw again before the
 * next press. Double clicks open the modal settings dialog, which a function supplied by the test
 * fills in and ends. Further tests cover value limits, dragging, overflow at the ends of the
 * integer range and the area the control paints.
 */
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_dialog_intcontrol.h"
#include "widgets/qvl_intcontrol.h"

#include <gtest/gtest.h>
#include <wx/radiobox.h>
#include <wx/spinctrl.h>
#include <wx/testing.h>
#include <wx/textctrl.h>

#include <functional>
#include <memory>

// Answers the integer settings dialog: the function fills it as the user
// would and returns the button that ends it.
template <>
class wxExpectModal<qvl_dialog_intcontrol> : public wxExpectModalBase<qvl_dialog_intcontrol> {
public:
    // The function runs while the dialog is open, so expectations inside it see the fields as the
    // user would. Its result becomes the result of the modal call, wxID_OK or wxID_CANCEL here.
    explicit wxExpectModal(std::function<int(qvl_dialog_intcontrol&)> answer) : answer_(std::move(answer)) {}

protected:
    int OnInvoked(qvl_dialog_intcontrol* dialog) const override { return answer_(*dialog); }

private:
    std::function<int(qvl_dialog_intcontrol&)> answer_;
};

namespace {

// The control as a top-level widget at the canvas's lower-left corner, 20
// pixels to a unit: its box spans x 0..120 and y 0..20, the up arrow
// x 106..118 at y 12..18, the down arrow y 2..8, the subtract button x
// 120..140 and the add button x 140..160.
class intcontrol_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        owner_ = std::make_unique<qvl_test_widget>();
        control_ = std::make_unique<qvl_intcontrol>(true, true);
        // Link id 3 is what the owner must find in each report.
        control_->link_to(qvl_ptr<qvl_widget>(owner_.get()), 3);
        bring_to_front(control_.get());
        draw_frame();
    }
    void TearDown() override
    {
        // The control goes first because it is linked to the owner, which therefore has to outlive
        // it.
        control_.reset();
        owner_.reset();
        qvl_gui_frame_test::TearDown();
    }

    qvl_intcontrol& control() { return *control_; }
    qvl_test_widget& owner() { return *owner_; }

    // Presses at x 50, inside the box and left of the arrows at 106, then moves and releases at
    // the new height. A mouse call with -1, -1 is a move without a button event.
    void drag(int from_y, int to_y)
    {
        mouse(0, 0, 50, from_y);
        mouse(-1, -1, 50, to_y);
        mouse(0, 1, 50, to_y);
    }

    qvl_temp_resources resources;

private:
    std::unique_ptr<qvl_test_widget> owner_;
    std::unique_ptr<qvl_intcontrol> control_;
};

} // namespace

TEST_F(intcontrol_test, the_caption_shows_the_label_and_the_value_in_its_format)
{
    control().caption_label = control().caption_prefix = "%";
    control().set_value(100);
    EXPECT_EQ(control().get_text(), "% 100");
    // Raised first, because the value is held to the limits and the default maximum of 100 would
    // cut it down.
    control().max_value = 5000000;
    // In milliseconds: 3600000 + 120000 + 3000 + 4, which is 1 h, 2 min, 3 s and 4 ms. In format 2
    // the 4 ms leave the last group at 00.
    control().set_value(3723004);
    const struct {
        int format;
        const char* caption;
    } cases[] = {{0, "% 3723004"}, {1, "% 1h 2m 3s 4ms"}, {2, "% 01:02:03:00"}};
    for (const auto& c : cases) {
        control().display_format = c.format;
        // The format is a plain field, so the caption has to be rebuilt after it is assigned.
        control().update();
        EXPECT_EQ(control().get_text(), c.caption);
    }
    control().set_active_flag(false);
    EXPECT_EQ(control().get_text(), "---");
    control().set_active_flag(true);
    EXPECT_EQ(control().get_text(), "% 01:02:03:00");
}

TEST_F(intcontrol_test, every_change_reports_the_value_to_the_owner_while_enabled)
{
    // Cleared so that the count below covers just the two calls that follow.
    owner().links.clear();
    control().set_value(120);
    EXPECT_EQ(control().get_int_value(), 100);
    control().set_value(-1);
    EXPECT_EQ(control().get_int_value(), 0);
    ASSERT_EQ(owner().links.size(), 2u);
    EXPECT_EQ(owner().links[0].link_id, 3);
    EXPECT_EQ(owner().links[0].state, qvl_intcontrol::value_changed_state);
    control().set_active_flag(false);
    owner().links.clear();
    // The value goes from 0 to 100 here, so the empty list shows that a disabled control stays
    // silent about a real change.
    control().set_value(150);
    EXPECT_EQ(control().get_int_value(), 100) << "set_value still limits";
    EXPECT_TRUE(owner().links.empty());
}

// A drag of 4 pixels is 12, which lands on 10; one pixel down is -3, which lands on -5. The 120
// pixels are worth 360 and stop at the maximum of 180, as do 200 pixels, with the mouse far
// outside the box.
TEST_F(intcontrol_test, dragging_puts_the_value_on_the_step_grid_and_six_box_heights_cover_the_range)
{
    control().min_value = -180;
    control().max_value = 180;
    control().step = 5;
    // 120 pixels (six heights of 20) cover 360: 3 per pixel.
    const struct {
        int dy;
        int32_t value;
    } cases[] = {{4, 10}, {-1, -5}, {0, 0}, {120, 180}, {200, 180}, {-10, -30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dy);
        // Each drag starts from 0, since it moves the value relative to where it was at the press.
        control().set_value(0);
        drag(10, 10 + c.dy);
        EXPECT_EQ(control().get_int_value(), c.value);
    }
    control().step = 0;
    control().set_value(0);
    drag(10, 14);
    EXPECT_EQ(control().get_int_value(), 12) << "a step of 0 drags on a grid of 1";
}

// The press happens while the box still has its height of 20 pixels; then the box is redrawn flat.
// Six box heights are now 0 pixels, so there is no finite value per pixel, and moves up, down and
// back must all leave the value alone.
TEST_F(intcontrol_test, a_box_drawn_without_height_is_not_dragged)
{
    control().set_value(50);
    mouse(0, 0, 50, 10);
    control().set_bbox(0, 0, 6, 0);
    draw_frame();
    for (const int y : {10, 30, 0}) {
        mouse(-1, -1, 50, y);
        EXPECT_EQ(control().get_int_value(), 50) << y;
    }
    mouse(0, 1, 50, 10);
    EXPECT_EQ(control().get_int_value(), 50);
}

// Starting 3 below the largest integer, a step of 7 does not fit into 32 bits; the sum has to stop
// at the limit instead of wrapping to the other end.
TEST_F(intcontrol_test, a_step_past_the_ends_of_the_integers_stops_at_the_limit)
{
    const struct {
        const char* name;
        int32_t min_value, max_value, start, step;
        int x, y; // the up arrow or the subtract button
        int32_t value;
    } cases[] = {
        {"up to the largest", 0, INT32_MAX, INT32_MAX - 3, 7, 112, 15, INT32_MAX},
        {"down to the smallest", INT32_MIN, 0, INT32_MIN + 3, 7, 130, 10, INT32_MIN},
        {"a step of the whole range", INT32_MIN, INT32_MAX, 0, INT32_MAX, 112, 15, INT32_MAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        control().min_value = c.min_value;
        control().max_value = c.max_value;
        control().step = c.step;
        control().set_value(c.start);
        // The second click starts at the limit itself. In the last case only that click overflows,
        // because 0 plus the step is exactly the largest integer.
        for (int i = 0; i < 2; ++i) {
            click(c.x, c.y);
            draw_frame();
        }
        EXPECT_EQ(control().get_int_value(), c.value);
    }
}

TEST_F(intcontrol_test, arrows_and_buttons_step_the_value_on_release)
{
    control().step = 7;
    control().set_value(50);
    // The clicks build on each other: 50, 57, 50, 43 and back to 50.
    const struct {
        const char* name;
        int x, y;
        int32_t value;
    } clicks[] = {{"up arrow", 112, 15, 57}, {"down arrow", 112, 5, 50}, {"subtract", 130, 10, 43},
                  {"add", 150, 10, 50}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.name);
        const int32_t before = control().get_int_value();
        mouse(0, 0, c.x, c.y);
        EXPECT_EQ(control().get_int_value(), before) << "a press does not step";
        mouse(0, 1, c.x, c.y);
        EXPECT_EQ(control().get_int_value(), c.value);
        draw_frame();
    }
    // The box is 6 units wide and each button adds 1, which makes 8 with both shown.
    EXPECT_FLOAT_EQ(control().get_width(), 8);
    control().show_buttons = false;
    EXPECT_FLOAT_EQ(control().get_width(), 6);
    // Drawn again so that the click below meets the layout without buttons.
    draw_frame();
    click(150, 10);
    EXPECT_EQ(control().get_int_value(), 50) << "no add button drawn";
}

// The three dialogs follow one another on the same control, and each checks what the one before
// left behind. State 2 in the mouse call is the double click that opens the dialog.
TEST_F(intcontrol_test, the_settings_dialog_draws_from_a_pool_or_reads_a_time)
{
    control().max_value = 5000000;
    control().set_value(1000);
    wxTEST_DIALOG(mouse(0, 2, 50, 10), wxExpectModal<qvl_dialog_intcontrol>([](qvl_dialog_intcontrol& dialog) {
                      EXPECT_EQ(dialog.type_radio->GetSelection(), qvl_dialog_intcontrol::type_random_pool);
                      EXPECT_EQ(dialog.pool_text->GetValue(), "");
                      // A pool from 4 to 4 has one member, so the random draw has a known result.
                      // ChangeValue sends no text event, so the dialog has to read the field
                      // itself when it ends with OK.
                      dialog.pool_text->ChangeValue("4-4");
                      return wxID_OK;
                  }));
    EXPECT_EQ(control().get_int_value(), 4);
    EXPECT_EQ(control().get_value_spec(), "4-4");

    wxTEST_DIALOG(mouse(0, 2, 50, 10), wxExpectModal<qvl_dialog_intcontrol>([](qvl_dialog_intcontrol& dialog) {
                      EXPECT_EQ(dialog.pool_text->GetValue(), "4-4");
                      EXPECT_EQ(dialog.time_text->GetValue(), "4");
                      qvl_choose_radio(dialog.type_radio, qvl_dialog_intcontrol::type_number);
                      dialog.time_text->ChangeValue("3723004");
                      // Choosing a format rewrites the number already typed, and the rewritten
                      // text must still be read back as 3723004.
                      qvl_choose_radio(dialog.format_radio, 1);
                      EXPECT_EQ(dialog.time_text->GetValue(), "1h 2m 3s 4ms");
                      return wxID_OK;
                  }));
    EXPECT_EQ(control().get_int_value(), 3723004);
    EXPECT_EQ(control().display_format, 1);
    EXPECT_EQ(control().get_value_spec(), "") << "a number empties the pool";

    wxTEST_DIALOG(mouse(0, 2, 50, 10), wxExpectModal<qvl_dialog_intcontrol>([](qvl_dialog_intcontrol& dialog) {
                      EXPECT_EQ(dialog.format_radio->GetSelection(), 1);
                      dialog.pool_text->ChangeValue("9");
                      return wxID_CANCEL;
                  }));
    EXPECT_EQ(control().get_int_value(), 3723004) << "cancel changes nothing";
}

TEST_F(intcontrol_test, a_control_without_pool_and_format_offers_the_number_spinner)
{
    qvl_intcontrol plain(false, false);
    plain.max_value = 500;
    plain.set_value(40);
    // It lies at the same place as the fixture's control, so it has to be in front to receive the
    // double click.
    bring_to_front(&plain);
    draw_frame();
    wxTEST_DIALOG(mouse(0, 2, 50, 10), wxExpectModal<qvl_dialog_intcontrol>([](qvl_dialog_intcontrol& dialog) {
                      EXPECT_FALSE(dialog.type_radio->IsShown());
                      EXPECT_FALSE(dialog.time_text->IsShown());
                      EXPECT_EQ(dialog.get_entry_text(), "40");
                      return wxID_OK;
                  }));
    EXPECT_EQ(plain.get_int_value(), 40);
}

// The add button ends at x 160; the scan starts at 162 to leave room for its edge. The rows reach
// one pixel above the box's 20. Stray pixels are counted, so a failure gives one number instead of
// a message for each.
TEST_F(intcontrol_test, nothing_of_the_control_is_drawn_beyond_its_add_button)
{
    draw_frame();
    int drawn = 0;
    for (int y = 0; y <= 21; ++y)
        for (int x = 162; x < width; ++x)
            if (pixel(x, y) != qvl_test_colours::black)
                ++drawn;
    EXPECT_EQ(drawn, 0);
}
