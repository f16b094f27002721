#include "app/qvl_log_repeats.h"
#include "app/qvl_logwindow.h"
#include "core/qvl_error_rate.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/textctrl.h>
#include <wx/time.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace {

// Also notes whether drawing was paused for every record, and the levels.
class log_recorder : public qvl_recorded_log {
public:
    bool paused_while_logging = true;
    std::vector<wxLogLevel> levels;

    bool all_of_level(wxLogLevel level) const
    {
        return std::all_of(levels.end() - static_cast<std::ptrdiff_t>(lines.size()), levels.end(),
                           [level](wxLogLevel logged) { return logged == level; });
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& text, const wxLogRecordInfo& info) override
    {
        qvl_recorded_log::DoLogRecord(level, text, info);
        levels.push_back(level);
        paused_while_logging = paused_while_logging && drawing_paused;
    }
};

// The counters as start-up leaves them.
void reset_error_counters(qvl_settings& settings)
{
    settings.set_int("/stability/", "lasterrcount", 0);
    settings.set_int("/stability/", "allerrcount", 0);
    settings.set_string("/stability/", "lasterror", "noerror");
}

std::vector<std::string> numbered(const std::string& stem, int count)
{
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i)
        texts.push_back(stem + std::to_string(i));
    return texts;
}

std::vector<std::string> repeated(const std::vector<std::string>& texts, int times)
{
    std::vector<std::string> result;
    for (int i = 0; i < times; ++i)
        result.insert(result.end(), texts.begin(), texts.end());
    return result;
}

std::vector<std::string> concatenated(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::string repeat_notice = " (last message repeated more than 4 times)";

} // namespace

TEST(error_reporter, damps_repeats_and_floods)
{
    struct damping_case {
        const char* name;
        int loglevel;
        bool kiosk_mode;
        std::vector<std::string> errors;
        std::vector<std::string> shown;
        int lasterrcount;
        int allerrcount;
        std::string lasterror;
    };
    const std::vector<std::string> twelve = numbered("error ", 12);
    const damping_case cases[] = {
        {"six identical", 1, false, repeated({"disk full"}, 6),
         concatenated(repeated({"disk full"}, 4), {"disk full" + repeat_notice}), 5, 6, "disk full"},
        {"twelve different, past the ten of a run", 1, false, twelve, twelve, 0, 12, "error 12"},
        {"alternating", 1, false, repeated({"left", "right"}, 4), repeated({"left", "right"}, 4), 0, 8, "right"},
        {"a run of repeats ends with another text", 1, false, concatenated(repeated({"same"}, 9), {"next", "last"}),
         concatenated(repeated({"same"}, 4), {"same" + repeat_notice, "next", "last"}), 0, 11, "last"},
        {"loglevel 0", 0, false, {"quiet", "quiet"}, {}, 0, 0, "noerror"},
        {"kiosk mode", 1, true, {"quiet", "quiet"}, {}, 0, 0, "noerror"},
    };
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    for (const damping_case& c : cases) {
        SCOPED_TRACE(c.name);
        settings->set_int("/stability/", "loglevel", c.loglevel);
        settings->set_bool("/windows/misc/", "kiosk_mode", c.kiosk_mode);
        reset_error_counters(*settings);
        log_recorder recorder;
        for (const std::string& error : c.errors)
            QVL_ERROR(wxString::FromUTF8(error));
        EXPECT_EQ(recorder.texts(), c.shown);
        EXPECT_TRUE(recorder.paused_while_logging);
        EXPECT_FALSE(drawing_paused);
        EXPECT_EQ(qvl_stored_number("/stability/", "lasterrcount", -1), c.lasterrcount);
        EXPECT_EQ(qvl_stored_number("/stability/", "allerrcount", -1), c.allerrcount);
        EXPECT_EQ(settings->get_string("/stability/", "lasterror", "").utf8_string(), c.lasterror);
    }
}

namespace {

// The line that counts the errors left out.
std::string left_out_line(int count)
{
    return std::to_string(count) + (count == 1 ? " error was" : " errors were") +
           " left out of the log: more than " + std::to_string(qvl_error_rate::most_a_second) +
           " came within one second";
}

} // namespace

// On the program's clock, held here: at most a number of errors a second are
// told, the others counted and told as one line once their second is over
// (by the frame step, or before the next error); a clock set back starts a
// second, and the counters go on for every error.
TEST(error_reporter, tells_a_bounded_number_a_second_and_counts_what_it_left_out)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    reset_error_counters(*settings);
    const int most = qvl_error_rate::most_a_second;
    const auto report = [](const std::vector<std::string>& errors) {
        for (const std::string& error : errors)
            QVL_ERROR(wxString::FromUTF8(error));
    };
    const std::vector<std::string> flood = numbered("flood ", most + 5);
    log_recorder recorder;
    global_clock = 5000;
    report(flood);
    EXPECT_EQ(recorder.texts(), std::vector<std::string>(flood.begin(), flood.begin() + most));
    EXPECT_TRUE(recorder.all_of_level(wxLOG_Error));
    recorder.lines.clear();
    global_clock = 5000 + qvl_error_rate::second_ms - 1;
    qvl_tell_left_out_errors();
    EXPECT_TRUE(recorder.lines.empty()) << "within the second";
    global_clock = 5000 + qvl_error_rate::second_ms;
    qvl_tell_left_out_errors();
    qvl_tell_left_out_errors();
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{left_out_line(5)});
    EXPECT_TRUE(recorder.all_of_level(wxLOG_Status)) << "a line of the log only";

    recorder.lines.clear();
    report(numbered("second ", most + 1));
    global_clock += 3 * qvl_error_rate::second_ms;
    report({"later"});
    const std::vector<std::string> shown = recorder.texts();
    ASSERT_EQ(shown.size(), size_t(most + 2));
    EXPECT_EQ(shown[most], left_out_line(1)) << "before the next error";
    EXPECT_EQ(shown[most + 1], "later");

    recorder.lines.clear();
    report(numbered("third ", most));
    global_clock = 100;
    report({"after a sync"});
    EXPECT_EQ(recorder.texts().back(), "after a sync") << "a clock set back starts a second";
    EXPECT_EQ(qvl_stored_number("/stability/", "allerrcount", -1), 3 * most + 8);
    EXPECT_EQ(settings->get_string("/stability/", "lasterror", "").utf8_string(), "after a sync");
}

// A clock that stands (a sender holds it with time syncs) does not keep the
// log quiet: the second also ends after as many frame steps as the fastest
// frame rate draws in one.
TEST(error_reporter, a_standing_clock_ends_the_second_after_a_second_of_the_fastest_frames)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    reset_error_counters(*settings);
    const int most = qvl_error_rate::most_a_second;
    log_recorder recorder;
    global_clock = 7000;
    for (const std::string& error : numbered("held ", most + 1))
        QVL_ERROR(wxString::FromUTF8(error));
    recorder.lines.clear();
    for (int frame = 1; frame < qvl_error_rate::most_frames_a_second; ++frame)
        qvl_tell_left_out_errors();
    EXPECT_TRUE(recorder.lines.empty()) << "within the frames of a second";
    qvl_tell_left_out_errors();
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{left_out_line(1)});
    QVL_ERROR("told again");
    EXPECT_EQ(recorder.texts().back(), "told again") << "a new second on the standing clock";
}

namespace {

// A hidden log window that passes its records on to a recorder.
class log_window_test : public ::testing::Test {
protected:
    // Before the recorder is made: starting the library replaces the active target.
    static void SetUpTestSuite() { qvl_test_gui(); }
    void SetUp() override { window = new qvl_logwindow(nullptr, "QVL Log Window", false, true); }
    void TearDown() override { delete window; }

    // What the window's text control shows.
    std::string shown_text() const
    {
        for (wxWindow* child : window->GetFrame()->GetChildren())
            if (auto* text = wxDynamicCast(child, wxTextCtrl))
                return text->GetValue().utf8_string();
        ADD_FAILURE() << "the log window has no text control";
        return {};
    }

    bool shows(const std::string& line) const { return shown_text().find(line) != std::string::npos; }

    // Logs the lines on a worker thread and lets the library hand them over.
    static void log_on_worker(const std::vector<std::string>& lines)
    {
        std::thread([&lines] {
            for (const std::string& line : lines)
                QVL_INFO(wxString::FromUTF8(line));
        }).join();
        qvl_run_events(30);
    }

    qvl_temp_resources resources;
    log_recorder recorder;
    qvl_logwindow* window = nullptr;
};

// Logs the line as made at the time (ms since the epoch) on this thread.
void log_at(wxLogLevel level, const std::string& text, int64_t ms)
{
    wxLogRecordInfo info(__FILE__, __LINE__, __func__, wxLOG_COMPONENT);
    info.timestampMS = ms;
    wxLog::OnLog(level, wxString::FromUTF8(text), info);
}

// The number written in letters ("a" to "z" for 0 to 25, "ba" for 26, ...),
// so that the lines of a test differ in more than their numbers.
std::string letters(size_t number)
{
    std::string word;
    do {
        word.insert(word.begin(), char('a' + number % 26));
        number /= 26;
    } while (number > 0);
    return word;
}

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(log_window_test, main_thread_lines_show_at_once_and_pass_on)
{
    EXPECT_EQ(window->GetFrame()->GetPosition(), wxPoint(50, 50));
    EXPECT_EQ(window->GetFrame()->GetSize(), wxSize(600, 400));
    EXPECT_FALSE(window->GetFrame()->IsShown());

    QVL_INFO("100% loaded");
    EXPECT_TRUE(shows("100% loaded")) << shown_text();
    EXPECT_EQ(recorder.texts(), std::vector<std::string>{"100% loaded"});
    EXPECT_EQ(window->pending(), 0u);

    delete window;
    window = nullptr;
    EXPECT_EQ(wxLog::GetActiveTarget(), &recorder);
}

TEST_F(log_window_test, worker_lines_wait_for_the_flush)
{
    log_on_worker({"worker one", "worker two", "worker three"});
    EXPECT_EQ(window->pending(), 3u);
    EXPECT_FALSE(shows("worker one")) << shown_text();
    EXPECT_TRUE(recorder.lines.empty());

    window->flush();
    const std::string text = shown_text();
    const size_t one = text.find("worker one");
    const size_t two = text.find("worker two");
    const size_t three = text.find("worker three");
    ASSERT_NE(three, std::string::npos) << text;
    EXPECT_LT(one, two);
    EXPECT_LT(two, three);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"worker one", "worker two", "worker three"}));
    EXPECT_EQ(window->pending(), 0u);
}

// Of lines that say exactly the same, logged within ten seconds, the first
// shows and the rest as one count once the ten seconds are over; lines that
// differ only in their numbers, and other levels, each show; a line after the
// interval shows again, after the count of the interval before.
TEST_F(log_window_test, repeated_lines_show_once_then_as_a_count)
{
    constexpr int underflows = 240;
    const int64_t start = wxGetUTCTimeMillis().GetValue() - 60000;
    std::thread([start] {
        for (int i = 1; i <= underflows; ++i)
            log_at(wxLOG_Status, "auQ underflow -7", start + i);
        log_at(wxLOG_Error, "auQ underflow -7", start + 500);
        for (const char* name : {"show1.qvl", "show2.qvl", "show3.qvl"})
            log_at(wxLOG_Status, std::string("refused ") + name, start + 600);
        log_at(wxLOG_Status, "disk slow", start + 600);
        log_at(wxLOG_Status, "disk slow", start + 700);
    }).join();
    qvl_run_events(30);
    window->flush();
    EXPECT_EQ(recorder.texts(),
              (std::vector<std::string>{"auQ underflow -7", "auQ underflow -7", "refused show1.qvl", "refused show2.qvl",
                                        "refused show3.qvl", "disk slow", "auQ underflow -7 ... repeated 239 times",
                                        "disk slow ... repeated 1 times"}));
    EXPECT_EQ(occurrences(shown_text(), "auQ underflow"), 3u) << shown_text();

    recorder.lines.clear();
    const int64_t later = start + 2 * qvl_log_repeats::interval_ms;
    log_at(wxLOG_Status, "auQ underflow -1", later);
    log_at(wxLOG_Status, "auQ underflow -1", later + 1);
    log_at(wxLOG_Status, "auQ underflow -1", later + qvl_log_repeats::interval_ms + 1);
    EXPECT_EQ(recorder.texts(), (std::vector<std::string>{"auQ underflow -1", "auQ underflow -1 ... repeated 1 times",
                                                          "auQ underflow -1"}));
}

// Past a thousand entries the window lets the oldest note go, and the
// oldest error only when it shows no notes; a full queue of worker lines
// does the same.
TEST_F(log_window_test, the_window_keeps_the_newest_entries_errors_before_notes)
{
    const size_t most = qvl_logwindow::most_entries;
    const auto log_lines = [](wxLogLevel level, const std::string& stem, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            log_at(level, stem + letters(i), wxGetUTCTimeMillis().GetValue());
    };
    log_lines(wxLOG_Error, "error ", 0, 600);
    log_lines(wxLOG_Status, "note ", 0, most);
    std::string text = shown_text();
    EXPECT_EQ(occurrences(text, "error "), 600u);
    EXPECT_EQ(occurrences(text, "note "), most - 600);
    EXPECT_FALSE(shows("note " + letters(599) + "\n"));
    EXPECT_TRUE(shows("note " + letters(600) + "\n"));
    EXPECT_TRUE(shows("note " + letters(most - 1) + "\n"));

    log_lines(wxLOG_Error, "error ", 600, 1100);
    text = shown_text();
    EXPECT_EQ(occurrences(text, "note "), 0u);
    EXPECT_EQ(occurrences(text, "error "), most);
    EXPECT_FALSE(shows("error " + letters(99) + "\n"));
    EXPECT_TRUE(shows("error " + letters(100) + "\n"));
    EXPECT_TRUE(shows("error " + letters(1099) + "\n"));

    std::thread([&log_lines, most] {
        log_lines(wxLOG_Error, "worker error ", 0, 10);
        log_lines(wxLOG_Status, "worker note ", 0, most + 200);
    }).join();
    qvl_run_events(30);
    EXPECT_EQ(window->pending(), most);
    recorder.lines.clear();
    window->flush();
    const std::vector<std::string> flushed = recorder.texts();
    ASSERT_EQ(flushed.size(), most);
    EXPECT_EQ(flushed.front(), "worker error " + letters(0));
    EXPECT_EQ(flushed[10], "worker note " + letters(210));
    EXPECT_EQ(flushed.back(), "worker note " + letters(most + 199));
    // A window that shows only errors keeps them: new notes go at once.
    text = shown_text();
    EXPECT_EQ(occurrences(text, "error "), most);
    EXPECT_EQ(occurrences(text, "worker error "), 10u);
    EXPECT_EQ(occurrences(text, "worker note "), 0u);
}

TEST_F(log_window_test, level_filter_admits_remote_lines_by_level)
{
    struct remote_case {
        int loglevel;
        const char* line;
        std::vector<std::string> shown;
        bool opens;
    };
    const remote_case cases[] = {
        {1, "loglevel0hello there", {"hello there"}, true},
        {1, "loglevel1dropped", {}, false},
        {2, "loglevel1second line", {"second line"}, false},
        {2, "loglevel2dropped", {}, false},
        {3, "loglevel2admitted", {"admitted"}, false},
        {1, "loglevel7seven", {"ERROR: out-of-range loglevel 7"}, false},
        {1, "loglevelx", {"ERROR: malformed loglevel"}, false},
        {1, "loglevel", {"ERROR: malformed loglevel"}, false},
        {1, "no level at all", {"no level at all"}, false},
        {0, "silenced too", {}, false},
        {0, "loglevel0silenced", {}, false},
        {1, "loglevel0", {""}, true},
    };
    qvl_use<qvl_settings> settings;
    for (const remote_case& c : cases) {
        SCOPED_TRACE(c.line);
        settings->set_int("/stability/", "loglevel", c.loglevel);
        // Each case has a window of its own: a window shows a repeated line
        // once in ten seconds.
        delete window;
        window = new qvl_logwindow(nullptr, "QVL Log Window", false, true);
        recorder.lines.clear();
        const std::string before = shown_text();

        window->level_filter(c.line);
        EXPECT_EQ(recorder.texts(), c.shown);
        for (const std::string& line : c.shown)
            EXPECT_TRUE(shows(line + "\n")) << shown_text();
        if (c.shown.empty()) {
            EXPECT_EQ(shown_text(), before);
        }
        EXPECT_EQ(window->GetFrame()->IsShown(), c.opens);
    }
}

// Every line says its level once: the window puts the level's word before
// an error or a warning whose text does not begin with a level's word of its
// own, and nothing before other lines.
TEST_F(log_window_test, each_line_names_its_level_once)
{
    struct level_case {
        wxLogLevel level;
        const char* text;
        const char* shown;
    };
    const level_case cases[] = {
        {wxLOG_Error, "Error: Cannot read warp speed, try eg. 10.0", "Error: Cannot read warp speed, try eg. 10.0"},
        {wxLOG_Error, "ERROR: malformed show file", "ERROR: malformed show file"},
        {wxLOG_Error, "\nWarning: other computers may move our pivots",
         "\nWarning: other computers may move our pivots"},
        {wxLOG_Error, "disk full", "Error: disk full"},
        {wxLOG_Error, "Errors of the show: none", "Error: Errors of the show: none"},
        {wxLOG_Warning, "Warning: the output is slow", "Warning: the output is slow"},
        {wxLOG_Warning, "the output is slow", "Warning: the output is slow"},
        {wxLOG_Status, "Error: a remote line", "Error: a remote line"},
    };
    for (const level_case& c : cases) {
        SCOPED_TRACE(c.text);
        delete window;
        window = new qvl_logwindow(nullptr, "QVL Log Window", false, true);
        log_at(c.level, c.text, wxGetUTCTimeMillis().GetValue());
        const std::string text = shown_text();
        EXPECT_TRUE(shows(std::string(": ") + c.shown + "\n")) << text;
        EXPECT_FALSE(shows(std::string(": Error: ") + c.shown)) << text;
        EXPECT_FALSE(shows(std::string(": Warning: ") + c.shown)) << text;
    }
}

// A line longer than the window is wide wraps at its edge: its last word
// shows inside the window, below the line's start.
TEST_F(log_window_test, a_long_line_wraps_inside_the_window)
{
    window->Show(true);
    std::string line = "Start";
    while (line.size() < 400)
        line += " of a long line";
    line += " End";
    QVL_INFO(wxString::FromUTF8(line));
    ASSERT_TRUE(qvl_run_events_until([&] { return shows(line); }));
    wxTextCtrl* text = nullptr;
    for (wxWindow* child : window->GetFrame()->GetChildren())
        if (auto* control = wxDynamicCast(child, wxTextCtrl))
            text = control;
    ASSERT_NE(text, nullptr);
    qvl_run_events(30);
    const long end = text->GetLastPosition();
    const wxPoint last = text->PositionToCoords(end - 1);
    const wxPoint first = text->PositionToCoords(end - long(line.size()));
    EXPECT_LT(last.x, text->GetClientSize().x) << "the end of the line shows";
    EXPECT_GT(last.y, first.y) << "on a line below its start";
}
