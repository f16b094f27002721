/*
 * Runs small scripts through the keyboard device and checks the widget and grabber objects they
 * use. Results come back as console text or as the value of a real slider named /qvl/a. Code
 * outside functions runs while load_scripts() loads the set; on_always and on_trigger need
 * frame(), and on_trigger needs trigger() before it.
 */
#include "tests/io/qvl_script_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "widgets/qvl_slider.h"

#include <string>

namespace {

class script_classes_test : public qvl_script_test {
protected:
    void SetUp() override
    {
        qvl_script_test::SetUp();
        slider_.set_name("/qvl/a");
    }
    qvl_slider slider_;
};

TEST_F(script_classes_test, a_widget_reads_and_sets_the_value_of_its_address)
{
    slider_.set_value(0.75f);
    load_scripts({"var w = new widget('/qvl/a'); var v = qvl.widget('/qvl/a');\n"
                  "print_console(w.isvalid() + ' ' + w.getValue());\n"
                  "v.setValue(0.25); print_console(w.getValue());\n"
                  "w.setValue(7); print_console(v.getValue());\n"
                  "print_console(w.media() + ' ' + qvl.widget('/qvl/a', 2) + ' ' + qvl.widget());"});
    // Both objects act on one slider, so each reads what the other set. The 7 is held at the
    // slider's maximum of 1, and qvl.widget() with no argument or two gives null.
    EXPECT_EQ(console_text(), "1 0.75\n0.25\n1\nnull null null\n");
    EXPECT_EQ(slider_.get_value(), 1.0f);
}

TEST_F(script_classes_test, a_widget_of_an_address_that_resolves_to_nothing_answers_without_error)
{
    load_scripts({"var w = new widget('/qvl/none');\n"
                  "w.setValue(0.5); w.animate(0, 1, 1000, 0.5, 3);\n"
                  "print_console(w.isvalid() + ' ' + w.getValue() + ' ' + w.media());"});
    EXPECT_EQ(console_text(), "0 -33 null\n");
}

TEST_F(script_classes_test, a_widget_keeps_its_object_and_empties_when_the_object_goes)
{
    auto passing = std::make_unique<qvl_slider>();
    passing->set_name("/qvl/passing");
    load_scripts({"var w = new widget('/qvl/passing');\n"
                  "function on_always() { print_console(w.isvalid() + ' ' + w.getValue()); }"});
    frame();
    // The script still holds its object after this; it must answer 0 and -33 instead of reaching
    // the deleted slider.
    passing.reset();
    frame();
    EXPECT_EQ(console_text(), "1 0.5\n0 -33\n");
}

TEST_F(script_classes_test, animate_moves_the_value_along_the_transition_from_the_clock_of_the_call)
{
    const struct {
        int type;
        float at_500;
        float at_1000;
    } cases[] = {
        {3, 0.25f, 0.5f}, // to the fourth value, linearly
        {1, 0.0f, 1.0f},  // holds, then the target
        {6, 0.25f, 0.5f}, // start plus the fourth value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        slider_.set_value(0.9f);
        load_scripts({"function on_trigger(v) { new widget('/qvl/a').animate(0, 1, 1000, 0.5, " +
                      std::to_string(c.type) + "); }"});
        trigger();
        // Dispatches the trigger without moving the clock, so the transition starts here and the
        // next frame lies exactly 500 ms into it. Type 3 is then halfway from 0 to 0.5, at 0.25.
        frame(0);
        frame(500);
        EXPECT_NEAR(slider_.get_value(), c.at_500, 1e-4);
        frame(500);
        EXPECT_NEAR(slider_.get_value(), c.at_1000, 1e-4);
    }
}

TEST_F(script_classes_test, a_grabber_of_a_name_no_element_has_answers_undefined)
{
    // An unknown name still gives an object, whose getters answer undefined; a wrong number of
    // arguments gives null.
    load_scripts({"var g = qvl.grabber('no such element');\n"
                  "print_console(g.getGrabSizeX() + ' ' + g.getGrabSizeY() + ' ' + g.getData());\n"
                  "print_console(qvl.grabber() + ' ' + qvl.grabber(1, 2));"});
    EXPECT_EQ(console_text(), "undefined undefined undefined\nnull null\n");
}

} // namespace
