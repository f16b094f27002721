#include "tests/io/qvl_script_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "widgets/qvl_slider.h"

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace {

// A slider whose value is set through a part that is gone: setting it
// throws "Null pointer", as a control of a deleted layer does.
class orphaned_slider : public qvl_slider {
public:
    void set_value(float value) override
    {
        gone_->set_value(value);
        qvl_slider::set_value(value);
    }

private:
    qvl_ptr<qvl_widget> gone_;
};

using script_engine_test = qvl_script_test;

TEST_F(script_engine_test, top_level_statements_run_once_at_load_and_on_always_every_frame)
{
    load_scripts({"print_console('loaded'); var n = 0;\n"
                  "function on_always() { n++; print_console('frame ' + n); }"});
    EXPECT_EQ(console_text(), "loaded\n");
    for (int i = 0; i < 3; ++i)
        frame();
    EXPECT_EQ(console_text(), "loaded\nframe 1\nframe 2\nframe 3\n");
    EXPECT_FALSE(console()->IsShown()); // printing does not bring it up
}

TEST_F(script_engine_test, on_repeat_runs_on_while_it_answers_a_number_above_zero)
{
    const struct {
        const char* answer;
        bool runs_on;
    } cases[] = {
        {"return 1;", true},          {"return 0.5;", true},      {"return 2147483648;", true},
        {"return Infinity;", true},   {"return -0;", false},      {"return NaN;", false},
        {"return Math.sin(0);", false}, {"return 1 - 1.5;", false}, {"return 0;", false},
        {";", false},                 {"return false;", false},   {"return -1;", false},
        {"return '1';", false},       {"return {};", false},      {"return null;", false},
        {"undefined_name();", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        clear_console();
        load_scripts({std::string("function on_trigger(v) {}\nfunction on_repeat() { print_console('r'); ") +
                      c.answer + " }"});
        frame();
        EXPECT_EQ(count_of(console_text(), "r\n"), 0); // not before a trigger
        trigger();
        frame(); // the trigger and the first repeat
        frame();
        frame();
        EXPECT_EQ(count_of(console_text(), "r\n"), c.runs_on ? 3 : 1);
        trigger();
        frame(); // a trigger arms it again
        EXPECT_EQ(count_of(console_text(), "r\n"), c.runs_on ? 4 : 2);
    }
}

TEST_F(script_engine_test, on_trigger_gets_the_receiver_value_after_the_line_set_it)
{
    qvl_slider slider;
    slider.set_name("/qvl/a");
    load_scripts({"function on_trigger(v) { print_console(v); }"}, "/qvl/a");
    trigger(0.25f);
    frame();
    load_scripts({"function on_trigger(v) { print_console(v); }"}, "/qvl/none");
    trigger(0.25f);
    frame();
    EXPECT_EQ(console_text(), "0.25\n-33\n");
}

TEST_F(script_engine_test, a_syntax_error_is_reported_once_and_the_other_lines_still_run)
{
    load_scripts({"var a = 1;\nvar b = ;\nfunction on_always() { print_console('broken'); }",
                  "function on_always() { print_console('other'); }"});
    frame();
    frame();
    const std::string text = console_text();
    EXPECT_EQ(count_of(text, "A Javascript error occurred in Script (JS for keyboardmappings), line 2:\n"), 1)
        << text;
    EXPECT_EQ(count_of(text, "    -------------------------------------------------------    \n\n"), 1);
    EXPECT_EQ(count_of(text, "other\n"), 2);
    EXPECT_EQ(count_of(text, "broken"), 0);
    EXPECT_TRUE(console()->IsShown()); // an error brings the console up
}

TEST_F(script_engine_test, errors_at_run_time_name_the_line_and_the_message)
{
    const struct {
        const char* script;
        const char* report;
    } cases[] = {
        {"\n\nnothing_here();", "line 3:\nnothing_here is not defined\n"},
        {"qvl.constructor();", "line 1:\nnot implemented\n"},
        {"widget('/qvl/a');", "line 1:\nnot yet implemented\n"},
        {"grabber('x');", "line 1:\nnot yet implemented\n"},
        {"media();", "line 1:\nnot yet implemented\n"},
        {"widget.prototype.getValue.call(new grabber('x'));", "line 1:\nno valid qvl object\n"},
        {"new media('x').getMediaName();", "line 1:\nno valid qvl object\n"},
        {"\nthrow 'own';", "line 2:\nuncaught exception: own\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        clear_console();
        load_scripts({c.script});
        const std::string text = console_text();
        EXPECT_NE(text.find(std::string("A Javascript error occurred in Script (JS for keyboardmappings), ") +
                            c.report),
                  std::string::npos)
            << text;
    }
}

TEST_F(script_engine_test, the_properties_of_qvl_follow_the_program_and_do_not_take_assignments)
{
    global_clock = 1234;
    frame_counter = 76; // the set loads in the next frame
    load_scripts({"qvl.millis = 0; qvl.framecounter = 1; qvl.own = 5;\n"
                  "print_console(qvl.millis + ' ' + qvl.framecounter + ' ' + qvl.own);\n"
                  "var q = new qvl.constructor(); print_console(q.millis + ' ' + typeof q.dmx);\n"
                  "print_console(Object.keys(Object.getPrototypeOf(qvl)).join());"});
    EXPECT_EQ(console_text(), "1234 77 5\n1234 function\n"
                              "width,height,outwidth,outheight,millis,framecounter\n");
}

TEST_F(script_engine_test, functions_given_the_wrong_arguments_stop_the_script_without_a_report)
{
    const char* calls[] = {
        "qvl.dmx()",           "qvl.dmx(1, 2)",     "qvl.midi(1)",          "qvl.keyboard(1, 2, 3)",
        "qvl.wii(1)",          "qvl.send_dmx(1)",   "qvl.send_midi(1, 2)", "print_console(1, 2)",
        "print_console()",     "new widget()",      "new grabber(1, 2)",   "qvl.widget('a').setValue()",
        "qvl.widget('a').animate(0, 1, 1000, 0.5)",
    };
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        clear_console();
        load_scripts({std::string("function on_always() { print_console('before'); ") + call +
                      "; print_console('after'); }"});
        frame();
        frame();
        EXPECT_EQ(console_text(), "before\nbefore\n"); // stopped, no report, called again
    }
}

TEST_F(script_engine_test, device_values_read_zero_before_any_input_and_the_last_value_after)
{
    load_scripts({"function on_always() { print_console(qvl.dmx(5) + ' ' + qvl.midi(0, 7) + ' ' + "
                  "qvl.keyboard(1, 7) + ' ' + qvl.wii(1, 2) + ' ' + qvl.send_dmx(0, 1)); }"});
    frame();
    EXPECT_EQ(console_text(), "0 0 0 0 false\n"); // no DMX, MIDI or keyboard device in the program
}

TEST_F(script_engine_test, a_fault_of_the_program_inside_a_hook_switches_that_hook_off)
{
    orphaned_slider broken;
    broken.set_name("/qvl/broken");
    const struct {
        const char* script;
        bool triggered;
    } cases[] = {
        {"function on_always() { print_console('tick'); qvl.widget('/qvl/broken').setValue(0.5); }", false},
        {"function on_trigger(v) {}\n"
         "function on_repeat() { print_console('tick'); qvl.widget('/qvl/broken').setValue(0.5); return 1; }",
         true},
        {"function on_trigger(v) { print_console('tick'); qvl.widget('/qvl/broken').setValue(0.5); }", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // The other script takes its turn first: what the faulty one's first
        // call may cost once in a process (the first exception it throws)
        // does not make it wait for the next frame.
        load_scripts({"function on_always() { print_console('other'); }", c.script});
        start_reports_afresh();
        qvl_recorded_log log;
        for (int i = 0; i < 3; ++i) {
            if (c.triggered)
                trigger();
            frame();
        }
        wxLog::FlushActive();
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Javascript error, stop execution"});
        EXPECT_EQ(count_of(console_text(), "tick\n"), 1);
        EXPECT_EQ(count_of(console_text(), "other\n"), 3);
        EXPECT_EQ(count_of(console_text(), "A Javascript error"), 0);
        // Loading the set again switches it on again.
        keyboard_->load_mapping_lines(keyboard_->get_current_config_xml());
        if (c.triggered)
            trigger();
        frame();
        EXPECT_EQ(count_of(console_text(), "tick\n"), 2);
    }
}

TEST_F(script_engine_test, scripts_end_with_their_lines_and_runtimes_come_again_after_the_last_device)
{
    load_scripts({"function on_always() { print_console('old'); }"});
    frame();
    load_scripts({"function on_always() { print_console('new'); }"});
    frame();
    keyboard_->replace_mapping(qvl_lines({}));
    frame();
    EXPECT_EQ(console_text(), "old\nnew\n");
    // The last device goes and a new one starts the engine again.
    keyboard_.reset();
    keyboard_ = std::make_unique<qvl_iokeyboard>();
    load_scripts({"function on_always() { print_console('again'); }"});
    frame();
    EXPECT_EQ(console_text(), "old\nnew\nagain\n");
}

// The lines of the log but the notes of scripts that waited for their turn
// (a call stopped at its bound takes the frame's time from the others).
std::vector<std::string> without_waits(const std::vector<std::string>& lines)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.find(" waits for its turn in a later frame") == std::string::npos)
            kept.push_back(line);
    return kept;
}

} // namespace

namespace {

// What the log and the console say of the script of the test's first line
// stopped at one of its bounds.
std::string stopped_report(const std::string& where, const std::string& why)
{
    return "Script (JS for keyboardmappings) of the mapping line keyA 1, keyB 7 -> /qvl/nothing was stopped " +
           where + ": " + why + " Its hooks stay off until its mapping set is loaded again.";
}

// A call is stopped past 50 ms in the script's own code, or past 1000 ms
// with the work it asks of the program (here: resolving an address of
// 100000 parts, over and over); what the program does for it the first
// time (opening the console) does not count against the script. The
// stopped call took the whole budget of its frame: the other script skips
// that frame (the load's frame when the top level was stopped) and runs in
// every one after it.
TEST_F(script_engine_test, a_call_that_runs_past_its_time_is_stopped_and_the_frames_go_on)
{
    let_the_clock_run();
    const std::string own_code =
        "it ran longer than 50 ms. Make the script quicker or raise /io/script/ time_limit_ms.";
    const std::string with_work = "it ran longer than 1000 ms with the work it asked of the program. Make the "
                                  "script ask for less or raise /io/script/ time_limit_ms.";
    const struct {
        const char* script;
        bool triggered;
        const char* where;
        int ticks;
        const std::string& why;
        int others;
    } cases[] = {
        {"var n = 0;\nwhile (true) { n++; }\nfunction on_always() { print_console('tick'); }", false,
         "at line 2 of its top level", 0, own_code, 3},
        {"var n = 0;\nfunction on_always() {\n  print_console('tick');\n  while (true) { n++; }\n}", false,
         "at line 4 of on_always", 1, own_code, 2},
        {"var n = 0;\nfunction on_trigger(v) {}\nfunction on_repeat() {\n  print_console('tick');\n"
         "  while (true) { n++; }\n}\nfunction on_always() { print_console('always'); }",
         true, "at line 5 of on_repeat", 1, own_code, 2},
        {"var n = 0;\nfunction on_trigger(v) {\n  print_console('tick');\n  while (1) { n++; }\n}\n"
         "function on_always() { print_console('always'); }",
         true, "at line 4 of on_trigger", 1, own_code, 2},
        {"var far = '/qvl/' + 'a/'.repeat(100000);\nfunction on_always() {\n  print_console('tick');\n"
         "  while (true) { qvl.widget(far); }\n}",
         false, "at line 4 of on_always", 1, with_work, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        start_reports_afresh();
        qvl_recorded_log log;
        load_scripts({c.script, "function on_always() { print_console('other'); }"});
        for (int i = 0; i < 3; ++i) {
            if (c.triggered)
                trigger();
            frame();
        }
        wxLog::FlushActive();
        const std::string report = stopped_report(c.where, c.why);
        EXPECT_EQ(without_waits(log.texts()), std::vector<std::string>{report});
        const std::string text = console_text();
        EXPECT_EQ(count_of(text, report), 1) << text;
        EXPECT_EQ(count_of(text, "tick\n"), c.ticks) << "stopped at its first call, then off";
        EXPECT_EQ(count_of(text, "always\n"), 0) << "every hook of the script is off";
        EXPECT_EQ(count_of(text, "other\n"), c.others);
    }
}

// In kiosk mode no window opens by itself: a script stopped for its time and
// one that fails are reported in the log, once each, and the console stays
// hidden, keeping the report for whoever opens it.
TEST_F(script_engine_test, in_kiosk_mode_script_reports_go_to_the_log_and_no_console_opens)
{
    let_the_clock_run();
    settings_->set_bool("/windows/misc/", "kiosk_mode", true);
    const struct {
        const char* script;
        std::string report;
    } cases[] = {
        {"var n = 0;\nwhile (true) { n++; }",
         stopped_report("at line 2 of its top level",
                        "it ran longer than 50 ms. Make the script quicker or raise /io/script/ time_limit_ms.")},
        {"\nnothing_here();",
         "A Javascript error occurred in Script (JS for keyboardmappings), line 2:\nnothing_here is not defined"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        start_reports_afresh();
        qvl_recorded_log log;
        load_scripts({c.script});
        frame();
        wxLog::FlushActive();
        EXPECT_EQ(log.texts(), std::vector<std::string>{c.report});
        EXPECT_TRUE(!console() || !console()->IsShown()) << "no window opens by itself";
        EXPECT_EQ(count_of(console_text(), c.report), 1);
    }
}

TEST_F(script_engine_test, a_script_that_takes_the_memory_past_its_bound_is_stopped_and_gives_it_back)
{
    // The runtime starts again, bounded to 16 MB and given all the time it
    // wants.
    keyboard_.reset();
    settings_->set_int("/io/script/", "memory_limit_mb", 16);
    settings_->set_int("/io/script/", "time_limit_ms", 600000);
    keyboard_ = std::make_unique<qvl_iokeyboard>();
    // Takes 12 MB for a moment at each trigger: more than is left while the
    // other script holds what it took.
    const char* const borrower =
        "function on_trigger(v) { new Uint8Array(12 << 20).fill(1); print_console('lent'); }";
    // The bound is checked at the watchdog's interrupts during a call and
    // after each call, so a call is stopped within it or right after it,
    // whichever comes first on this machine.
    const struct {
        const char* script;
        std::vector<std::string> wheres;
        int least_kept;
        int most_kept;
    } cases[] = {
        {"var kept = [];\nfunction on_always() {\n  kept.push(new ArrayBuffer(6 << 20));\n"
         "  print_console('kept');\n}",
         {"at line 3 of on_always", "at line 4 of on_always", "at line 5 of on_always", "after on_always"}, 2, 3},
        {"var kept = [];\nfor (;;) kept.push(new Uint8Array(1 << 20).fill(1));\n"
         "function on_always() { print_console('kept'); }",
         {"at line 2 of its top level"}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        start_reports_afresh();
        qvl_recorded_log log;
        load_scripts({c.script, borrower});
        for (int i = 0; i < 8; ++i) {
            if (i >= 3)
                trigger();
            frame();
        }
        wxLog::FlushActive();
        const std::vector<std::string> lines = log.texts();
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
        const auto said = [&](const std::string& where) {
            return lines[0] == stopped_report(where, "the scripts held more than 16 MB. Make the script keep less or "
                                                     "raise /io/script/ memory_limit_mb.");
        };
        EXPECT_TRUE(std::any_of(c.wheres.begin(), c.wheres.end(), said)) << lines[0];
        const std::string text = console_text();
        EXPECT_EQ(count_of(text, lines[0]), 1) << text;
        const int kept = count_of(text, "kept\n");
        EXPECT_GE(kept, c.least_kept) << "stopped at the call that went past 16 MB";
        EXPECT_LE(kept, c.most_kept) << "stopped at the call that went past 16 MB";
        EXPECT_EQ(count_of(text, "lent\n"), 5) << "the memory of the stopped script is free again";
    }
}

TEST_F(script_engine_test, a_set_whose_scripts_run_their_memory_past_its_bound_starts_no_more_of_them)
{
    keyboard_.reset();
    settings_->set_int("/io/script/", "memory_limit_mb", 8);
    keyboard_ = std::make_unique<qvl_iokeyboard>();
    // Each script is a realm of its own: 256 of them hold more than 8 MB.
    const int count = int(qvl_iomapline::most_file_scripts);
    qvl_recorded_log log;
    load_scripts(std::vector<std::string>(size_t(count), "print_console('started');"));
    // The starts that the load's frame has no time for take their turns in
    // the frames after it.
    wxLog::FlushActive();
    for (int i = 0; i < count && without_waits(log.texts()).size() < 2; ++i) {
        frame();
        wxLog::FlushActive();
    }
    const std::vector<std::string> lines = without_waits(log.texts());
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    // The bound is passed as the top level runs or as it ends, as the
    // engine's collections come.
    EXPECT_TRUE(std::regex_search(lines[0], std::regex("was stopped (after its top level|at line 1 of its top "
                                                       "level): the scripts held more than 8 MB")))
        << lines[0];
    const int started = count_of(console_text(), "started\n");
    EXPECT_GT(started, 0);
    EXPECT_EQ(lines[1], std::to_string(count - started) +
                            " more scripts of the mapping set keyboardmappings were not started: the scripts held "
                            "more than 8 MB. Make the script keep less or raise /io/script/ memory_limit_mb.");
}

} // namespace
