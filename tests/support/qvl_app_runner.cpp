#include "tests/support/qvl_app_runner.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_logwindow.h"
#include "app/qvl_stop.h"
#include "core/qvl_globals.h"
#include "tests/support/qvl_parent_death.h"
#include "tests/support/qvl_private_display.h"
#include "tests/support/qvl_private_soundserver.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

const char* const qvl_output_beside_main_config = "<QuorvelleConfiguration20><Configuration0><windows>"
                                                  "<out posX=\"1250\" posY=\"700\"/></windows>"
                                                  "</Configuration0></QuorvelleConfiguration20>";

std::string qvl_sized_main_config(int width, int height)
{
    return "<QuorvelleConfiguration20><Configuration0><windows><main rememberorspecify=\"1\" posX=\"0\" posY=\"0\" sizeX=\"" +
           std::to_string(width) + "\" sizeY=\"" + std::to_string(height) + "\"/><out posX=\"0\" posY=\"" +
           std::to_string(height + 80) + "\"/></windows></Configuration0></QuorvelleConfiguration20>";
}

namespace {

// Frames the program draws before the output window is read: the output of
// the first is shown by the next.
constexpr int frames_before_a_read = 2;

class scripted_app : public qvlApp {
public:
    scripted_app(std::function<void()> script, bool boxes) : script_(std::move(script)), boxes_(boxes) {}

    bool OnInit() override
    {
        // Log records go to stderr, never to message boxes, unless the test
        // looks at the boxes.
        if (!boxes_)
            delete wxLog::SetActiveTarget(new wxLogStderr);
        qvlApp::OnInit();
        CallAfter([this] {
            script_();
            // A fatal failure returned from the script before it ended the
            // program: end the child here rather than run on.
            if (::testing::Test::HasFatalFailure()) {
                std::fflush(nullptr);
                _exit(1);
            }
        });
        return true;
    }

private:
    std::function<void()> script_;
    bool boxes_;
};

// Every box that the program opens is a failure of the test; the box is
// closed at once (Cancel).
class boxes_fail : public wxModalDialogHook {
public:
    boxes_fail() { Register(); }
    ~boxes_fail() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = wxDynamicCast(dialog, wxMessageDialog);
        ADD_FAILURE() << "a box opened: " << dialog->GetTitle() << ": " << (box ? box->GetMessage() : wxString());
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void report_assert(const wxString& file, int line, const wxString& function, const wxString& condition,
                   const wxString& message)
{
    ADD_FAILURE() << "wx assertion " << condition << " " << message << " in " << function << " at "
                  << file << ":" << line;
}

int exit_status(int status)
{
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

bool runs_only_this_test()
{
    const ::testing::UnitTest& tests = *::testing::UnitTest::GetInstance();
    // Outside a test (a benchmark's program) nothing else has run.
    return !tests.current_test_info() || tests.test_to_run_count() == 1;
}

// Runs the running test whole in a new process of this test program, filtered
// to the test; its result (0 when it passed). The test's sound server ends
// first: the new process starts its own.
int run_test_in_fresh_process()
{
    qvl_end_test_soundserver();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    return qvl_child_result(qvl_start_program({"/proc/self/exe", filter}));
}

// Ends the body of a test in this process without a failure of its own: the
// test ran whole in a fresh process, whose result counted.
class moved_to_fresh_process : public ::testing::AssertionException {
public:
    moved_to_fresh_process()
        : AssertionException(::testing::TestPartResult(::testing::TestPartResult::kSuccess, __FILE__, __LINE__,
                                                       "the test ran in a process of its own"))
    {
    }
};

// A child of the test process is forked only from a process that has run
// nothing but this test: one that ran others has their windowing library,
// GL context (with its renderer's threads) and other threads, which a forked
// child shares or lacks and then waits on for good. Otherwise the test runs
// whole in a fresh process and its body here ends.
void fork_only_from_a_fresh_process()
{
    if (runs_only_this_test())
        return;
    EXPECT_EQ(run_test_in_fresh_process(), 0) << "the test run in a process of its own";
    throw moved_to_fresh_process();
}

// Runs the program in a child process; with boxes, the log keeps the
// program's own target and every box fails the test.
int run_app(const std::function<void()>& script, const std::string& start_document,
            const std::function<void()>& after_main_loop, bool boxes)
{
    fork_only_from_a_fresh_process();
    qvl_own_display_if_asked();
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        qvl_end_with_parent(parent, SIGKILL);
        wxSetAssertHandler(report_assert);
        // Log records go to stderr from the start: a start that fails says
        // why there, not in a message box the toolkit cannot show.
        if (!boxes)
            delete wxLog::SetActiveTarget(new wxLogStderr);
        const std::unique_ptr<boxes_fail> no_boxes(boxes ? new boxes_fail : nullptr);
        wxApp::SetInstance(new scripted_app(script, boxes));
        static char name[] = "quorvelle";
        std::string document = start_document;
        char* argv[] = {name, document.empty() ? nullptr : document.data(), nullptr};
        int argc = document.empty() ? 1 : 2;
        const int code = wxEntry(argc, argv);
        qvl_stop::leave_end_to_caller();
        if (after_main_loop)
            after_main_loop();
        std::fflush(nullptr);
        _exit(code != 0 ? code : ::testing::Test::HasFailure() ? 1 : 0);
    }
    return qvl_child_result(child);
}

} // namespace

int qvl_run_app(const std::function<void()>& script, const std::string& start_document,
                const std::function<void()>& after_main_loop)
{
    return run_app(script, start_document, after_main_loop, false);
}

int qvl_run_app_opening_no_box(const std::function<void()>& script, const std::string& start_document)
{
    return run_app(script, start_document, {}, true);
}

bool qvl_run_frames(int count)
{
    const int64_t frames = frame_counter;
    return qvl_run_events_until([frames, count] { return frame_counter >= frames + count; });
}

bool qvl_output_shows_a_picture()
{
    constexpr int grid = 8;
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    output->Refresh();
    qvl_run_frames(frames_before_a_read);
    const qvl_window_image image(output);
    std::set<std::array<uint8_t, 3>> colours;
    for (int i = 1; i < grid; ++i)
        for (int j = 1; j < grid; ++j)
            colours.insert(image.at(image.width() * i / grid, image.height() * j / grid));
    return colours.size() > 1;
}

std::vector<std::string> qvl_other_shown_windows()
{
    std::vector<std::string> titles;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->IsShown() && window != the_app()->main_frame() && window != the_app()->output_frame())
            titles.push_back(window->GetLabel().utf8_string());
    }
    return titles;
}

void qvl_choose_menu_item(const wxString& menu, const wxString& item)
{
    const int id = the_main_frame()->GetMenuBar()->FindMenuItem(menu, item);
    ASSERT_NE(id, wxNOT_FOUND) << item;
    qvl_choose_menu_item(*the_main_frame(), id);
}

wxString qvl_log_window_text()
{
    for (wxWindow* child : the_app()->log_window()->GetFrame()->GetChildren())
        if (auto* text = wxDynamicCast(child, wxTextCtrl))
            return text->GetValue();
    return wxString();
}

int qvl_child_result(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    return exit_status(status);
}

int qvl_child_result_within(pid_t child, int limit_ms)
{
    if (child < 0)
        return -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (waited == child)
        return exit_status(status);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

int qvl_run_in_child(const std::function<void()>& body)
{
    return qvl_child_result(qvl_start_in_child(body));
}

pid_t qvl_start_in_child(const std::function<void()>& body)
{
    fork_only_from_a_fresh_process();
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child == 0) {
        qvl_end_with_parent(parent, SIGKILL);
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    return child;
}

bool qvl_test_runs_alone()
{
    if (runs_only_this_test())
        return true;
    EXPECT_EQ(run_test_in_fresh_process(), 0) << "the test run in a process of its own";
    return false;
}
