/*
 * Types, clicks and drags in a spin control and checks its text, its caret and the value it writes
 * to a target widget. Keys are not sent to the control itself: press_key hands them to
 * give_key_to_spinctrl, which passes them to whichever control has the focus. A test therefore
 * calls focus() before typing. In the other direction, an unfocused control takes its text from
 * the target, and the test draws a frame before reading it.
 */
#include "tests/widgets/qvl_gui_frame.h"
#include "tests/widgets/qvl_test_widget.h"
#include "widgets/qvl_spinctrl.h"
#include "widgets/qvl_widget_services.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <memory>
#include <string>

namespace {

// Draws its spin control in a frame at (1, 1) units: the control covers
// pixels 20 to 100 across and 20 to 40 up.
class spin_owner : public qvl_test_widget {
public:
    spin_owner() : qvl_test_widget(qvl_kind_panel) { set_bbox(0, 0, 0, 0); }
    void draw() override
    {
        // Keeps the shift by one unit from reaching whatever is drawn next. The control's pixels
        // start at 20 because of this shift.
        glPushMatrix();
        glTranslatef(1, 1, 0);
        spin.draw();
        glPopMatrix();
    }
    qvl_spinctrl spin;
};

class spinctrl_test : public qvl_gui_frame_test {
protected:
    void SetUp() override
    {
        qvl_gui_frame_test::SetUp();
        owner_ = std::make_unique<spin_owner>();
        slider_ = std::make_unique<qvl_test_widget>(qvl_kind_slider);
        // Never brought to the front: it serves as the target whose value the control reads and
        // writes.
        slider_->set_range(0, 100);
        bring_to_front(owner_.get());
        draw_frame();
    }
    void TearDown() override
    {
        // The focus is held outside the fixture, so it is given up while the control still exists
        // and the next test starts without one. The control then goes before the slider it may
        // point to.
        clear_focused_spinctrl();
        owner_.reset();
        slider_.reset();
        qvl_gui_frame_test::TearDown();
    }

    qvl_spinctrl& spin() { return owner_->spin; }

    // Keys as the main canvas hands them on.
    void type(const std::string& keys, bool shift = false)
    {
        for (char key : keys)
            press_key(key, shift);
    }
    void press_key(int code, bool shift = false)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetShiftDown(shift);
        give_key_to_spinctrl(event);
    }
    void focus() { click(30, 30); }

    std::unique_ptr<spin_owner> owner_;
    std::unique_ptr<qvl_test_widget> slider_;
};

} // namespace

TEST_F(spinctrl_test, keys_of_the_canvas_reach_the_focused_control_only)
{
    type("12");
    EXPECT_EQ(spin().get_text(), "") << "not focused";
    focus();
    ASSERT_TRUE(spin().is_focused());
    type("12.5");
    EXPECT_EQ(spin().get_text(), "12.5");
    EXPECT_EQ(spin().get_caret(), 4);
    clear_focused_spinctrl();
    type("9");
    EXPECT_EQ(spin().get_text(), "12.5");
}

// Each row starts over, as clearing the target also empties the text. Refused keys differ in their
// effect on the caret: a letter or a second dot leaves it alone, but an eighth digit still moves
// it to 8 although the text stays at seven. A leading dot gets a 0 in front, and the caret then
// also stands one past the text.
TEST_F(spinctrl_test, typing_keeps_a_number_of_at_most_seven_characters)
{
    struct {
        const char* keys;
        const char* text;
        int caret;
    } const cases[] = {
        {".", "0.", 3},
        {".5", "0.5", 4},
        {"-", "-", 1},
        {"1234567", "1234567", 7},
        {"12345678", "1234567", 8},
        {"1a", "1", 1},
        {"1.2.", "1.2", 3},
    };
    for (const auto& c : cases) {
        spin().set_target(qvl_ptr<qvl_widget>());
        focus();
        type(c.keys);
        EXPECT_EQ(spin().get_text(), c.text) << c.keys;
        EXPECT_EQ(spin().get_caret(), c.caret) << c.keys;
    }
    draw_frame(); // a caret past the text draws at its end
}

TEST_F(spinctrl_test, editing_keys_move_the_caret_and_replace_the_selection)
{
    focus();
    type("0.500");
    // Two steps left put the caret at 3, behind the 5. Backspace removes that 5 and moves the
    // caret to 2, whereas Delete removes the character after the caret and leaves it in place.
    press_key(WXK_LEFT);
    press_key(WXK_LEFT);
    press_key(WXK_BACK);
    EXPECT_EQ(spin().get_text(), "0.00");
    EXPECT_EQ(spin().get_caret(), 2);
    press_key(WXK_DELETE);
    EXPECT_EQ(spin().get_text(), "0.0");

    // A press 23 pixels right of the control's left edge lies on character 4.
    type("25");
    draw_frame();
    mouse(0, 0, 43, 30);
    EXPECT_EQ(spin().get_caret(), 4);
    mouse(-1, -1, 48, 30);
    mouse(0, 1, 48, 30);
    // A letter is refused, so the text shows whether the short drag alone changed anything.
    type("x");
    EXPECT_EQ(spin().get_text(), "0.250") << "a drag to the next character selects nothing";

    mouse(0, 0, 31, 30); // character 2
    mouse(-1, -1, 43, 30);
    mouse(0, 1, 43, 30);
    // Characters 2 and 3, the "25", are selected. Removing them leaves "0.0" with the caret at 2,
    // and the backspace then takes the dot as well.
    press_key(WXK_BACK);
    EXPECT_EQ(spin().get_text(), "00") << "the selection and the character before it";
    EXPECT_EQ(spin().get_caret(), 1);
}

// Up and Down step by a tenth of the target's range, or by a hundredth with Shift: 10 and 1 for
// the range 0 to 100.
TEST_F(spinctrl_test, return_up_and_down_set_the_target_in_its_range)
{
    spin().set_target(qvl_ptr<qvl_widget>(slider_.get()));
    EXPECT_EQ(spin().get_text(), "0.000000");
    EXPECT_EQ(spin().get_caret(), 3);
    focus();
    press_key(WXK_UP);
    EXPECT_NEAR(slider_->get_scaled_value(), 10, 1e-4);
    EXPECT_EQ(spin().get_text(), "10.0000");
    press_key(WXK_UP, true);
    EXPECT_NEAR(slider_->get_scaled_value(), 11, 1e-4);
    // Twelve steps from 11 would reach 131; the target stops at the end of its range.
    for (int i = 0; i < 12; ++i)
        press_key(WXK_UP);
    EXPECT_EQ(slider_->get_scaled_value(), 100) << "within the range";
    press_key(WXK_DOWN, true);
    EXPECT_NEAR(slider_->get_scaled_value(), 99, 1e-4);

    mouse(0, 2, 30, 30); // select all
    type("42");
    press_key(WXK_RETURN);
    EXPECT_NEAR(slider_->get_scaled_value(), 42, 1e-4);
    // A minus behind "42" would not form a number, so the key has no effect.
    type("-");
    EXPECT_EQ(spin().get_text(), "42") << "not a number: refused";
}

TEST_F(spinctrl_test, unfocused_the_control_shows_the_targets_value)
{
    spin().set_target(qvl_ptr<qvl_widget>(slider_.get()));
    struct {
        float value;
        const char* text;
    } const cases[] = {{12.3456f, "12.3"}, {0.5f, "0.500"}, {5, "5.000"}};
    // The number of decimals depends on the value: 12.3456 is shortened to one, while 0.5 and 5
    // are filled up to three.
    for (const auto& c : cases) {
        slider_->set_scaled_value(c.value);
        draw_frame();
        EXPECT_EQ(spin().get_text(), c.text);
    }
    qvl_test_widget choice(qvl_kind_choice);
    spin().set_target(qvl_ptr<qvl_widget>(&choice));
    draw_frame();
    EXPECT_EQ(spin().get_text(), "5.000") << "a choice is refused; the slider stays";
    // Well to the right of a five-character text, so the pixel shows the control's background:
    // palette entry 4 without focus and entry 8 with it.
    EXPECT_TRUE(near(pixel(90, 25), rgba(ui_palette[4])));
    focus();
    draw_frame();
    EXPECT_TRUE(near(pixel(90, 25), rgba(ui_palette[8]))) << "focused: dark red";
}
