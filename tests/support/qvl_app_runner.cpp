#include "tests/support/qvl_app_runner.h"

#include "app/qvlApp.h"
#include "tests/support/qvl_private_display.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

const char* const qvl_output_beside_main_config = "<QuorvelleConfiguration20><Configuration0><windows>"
                                                  "<out posX=\"1250\" posY=\"700\"/></windows>"
                                                  "</Configuration0></QuorvelleConfiguration20>";

namespace {

class scripted_app : public qvlApp {
public:
    explicit scripted_app(std::function<void()> script) : script_(std::move(script)) {}

    bool OnInit() override
    {
        // Log records go to stderr, never to message boxes.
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
};

void report_assert(const wxString& file, int line, const wxString& function, const wxString& condition,
                   const wxString& message)
{
    ADD_FAILURE() << "wx assertion " << condition << " " << message << " in " << function << " at "
                  << file << ":" << line;
}

int child_result(pid_t child)
{
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child)
        return -1;
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}

} // namespace

int qvl_run_app(const std::function<void()>& script, const std::string& start_document,
                const std::function<void()>& after_main_loop)
{
    qvl_own_display_if_asked();
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        wxSetAssertHandler(report_assert);
        wxApp::SetInstance(new scripted_app(script));
        static char name[] = "quorvelle";
        std::string document = start_document;
        char* argv[] = {name, document.empty() ? nullptr : document.data(), nullptr};
        int argc = document.empty() ? 1 : 2;
        const int code = wxEntry(argc, argv);
        if (after_main_loop)
            after_main_loop();
        std::fflush(nullptr);
        _exit(code != 0 ? code : ::testing::Test::HasFailure() ? 1 : 0);
    }
    return child_result(child);
}

int qvl_run_in_child(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        body();
        std::fflush(nullptr);
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    return child_result(child);
}
