// The scripts' turns in the frame step: all calls of a frame together have
// 20 ms of the engine's clock (the main thread's processor time); what does
// not fit waits for a later frame, those that waited first. A call stopped
// at its own bound (50 ms) takes at least the whole budget of its frame.
#include "io/qvl_scriptbudget.h"
#include "io/qvl_scriptlimits.h"
#include "tests/io/qvl_script_test.h"
#include "widgets/qvl_slider.h"

#include <string>
#include <vector>

namespace {

class script_turns_test : public qvl_script_test {
protected:
    void SetUp() override
    {
        qvl_script_test::SetUp();
        let_the_clock_run();
        slider_.set_name("/qvl/turns");
    }

    // The lines the console shows that begin so, in order.
    static std::vector<std::string> console_lines_beginning(const std::string& beginning)
    {
        std::vector<std::string> lines;
        const std::string text = console_text();
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.rfind(beginning, 0) == 0)
                lines.push_back(line);
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

    qvl_slider slider_;
};

// Sixteen lines whose on_always each spins for 30 ms of wall time: once the
// scripts have started (a slow build needs frames for their starts), a frame
// step runs as many as its budget lets start, never all of them, and the
// lines take their turns in order, each once before any runs again.
TEST_F(script_turns_test, calls_past_the_frames_budget_wait_and_every_line_takes_its_turn_in_order)
{
    constexpr int lines = 16;
    std::vector<std::string> scripts;
    for (int i = 0; i < lines; ++i)
        scripts.push_back("var i = " + std::to_string(i) +
                          ";\nprint_console('started ' + i);\nfunction on_always() { print_console('ran ' + i); "
                          "var t = Date.now(); while (Date.now() - t < 30) {} }");
    load_scripts(scripts);
    for (int i = 0; i < lines * lines && console_lines_beginning("started ").size() < size_t(lines); ++i)
        frame();
    ASSERT_EQ(console_lines_beginning("started ").size(), size_t(lines));
    const size_t ran_before = console_lines_beginning("ran ").size();
    for (int i = 0; i < lines; ++i)
        frame();
    std::vector<std::string> ran = console_lines_beginning("ran ");
    ran.erase(ran.begin(), ran.begin() + std::ptrdiff_t(ran_before));
    ASSERT_GE(ran.size(), size_t(lines)) << "at least one call a frame";
    EXPECT_LT(ran.size(), size_t(lines * lines)) << "not every line in every frame";
    const int first = std::stoi(ran.front().substr(4));
    for (size_t n = 0; n < ran.size(); ++n)
        EXPECT_EQ(ran[n], "ran " + std::to_string((first + int(n)) % lines)) << n;
}

// An on_trigger call that the frame has no time for waits with the newest
// value of its line: here a line stopped in its on_trigger took the frame's
// budget; the next events of the waiting line replace its value, and its
// on_trigger runs once, in the next frame, with the last of them.
TEST_F(script_turns_test, an_on_trigger_that_waits_runs_once_with_the_newest_value_of_its_line)
{
    qvl_iomapline spender = qvl_line(1, 1, "/qvl/nothing");
    spender.script = "function on_trigger(v) { while (true) {} }";
    qvl_iomapline waiting = qvl_line(1, 7, "/qvl/turns");
    waiting.script = "function on_trigger(v) { print_console('value ' + v); }";
    keyboard_->replace_mapping(qvl_lines({spender, waiting}));
    keyboard_->post_event(1, 1, {1}, source_keyboard);
    keyboard_->post_event(1, 7, {0.25f}, source_keyboard);
    frame();
    EXPECT_EQ(console_lines_beginning("value "), std::vector<std::string>{}) << "no time left in the frame";
    EXPECT_FLOAT_EQ(slider_.get_value(), 0.25f) << "the line moved its receiver at once";
    keyboard_->post_event(1, 7, {0.5f}, source_keyboard);
    keyboard_->post_event(1, 7, {0.75f}, source_keyboard);
    frame();
    frame();
    EXPECT_EQ(console_lines_beginning("value "), std::vector<std::string>{"value 0.75"});
}

// A set whose starts do not fit the load's frame starts the rest in the
// frames after it, one line after the other; a trigger of a line that has
// not started yet waits for its start and then runs.
TEST_F(script_turns_test, starts_past_the_budget_wait_in_load_order_and_a_trigger_waits_for_its_start)
{
    std::vector<qvl_iomapline> lines;
    for (int i = 0; i < 3; ++i) {
        lines.push_back(qvl_line(1, i, "/qvl/nothing"));
        lines.back().script = "print_console('start " + std::to_string(i) + "'); while (true) {}";
    }
    lines.push_back(qvl_line(1, 9, "/qvl/turns"));
    lines.back().script = "print_console('start 3'); function on_trigger(v) { print_console('trigger ' + v); }";
    keyboard_->replace_mapping(qvl_lines(lines));
    std::vector<std::string> seen{"start 0"};
    EXPECT_EQ(console_lines_beginning("st"), seen) << "the first start took the load's frame";
    keyboard_->post_event(1, 9, {0.5f}, source_keyboard);
    for (int i = 1; i <= 3; ++i) {
        frame();
        seen.push_back("start " + std::to_string(i));
        EXPECT_EQ(console_lines_beginning("st"), seen) << "frame " << i;
        EXPECT_EQ(console_lines_beginning("trigger "), std::vector<std::string>(i < 3 ? 0 : 1, "trigger 0.5"))
            << "frame " << i;
    }
}

} // namespace
