/*
 * Surrounds a drawing test with a widget registry and a media manager, and can repeat the running
 * test in a child process under a changed environment. The child executes the same program with a
 * filter for that one test, and a marker variable tells it that it is the child, so that the test
 * does not start another.
 */
#include "tests/video/qvl_video_test.h"

#include "widgets/qvl_widgetregistry.h"

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

const char* const child_marker = "QVL_TEST_CHILD_RUN=1";

} // namespace

qvl_video_test::qvl_video_test()
{
    qvl_widgetregistry::create();
    manager = std::make_unique<qvl_mediamanager>();
}

qvl_video_test::~qvl_video_test()
{
    // Reset by hand because members are destroyed after this body, when the registry would already
    // be gone.
    manager.reset();
    qvl_widgetregistry::destroy();
}

qvl_rgba qvl_video_test::shown_colour(GLuint texture, int width, int height)
{
    qvl_offscreen_target target(width, height);
    qvl_draw_texture(texture, target);
    const qvl_rgba colour = target.pixel(width / 2, height / 2);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return colour;
}

bool qvl_in_child_run()
{
    return std::getenv("QVL_TEST_CHILD_RUN") != nullptr;
}

int qvl_rerun_test_with(const char* variable)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        environment.push_back(*entry);
    std::string extra = variable;
    // The vector holds bare pointers, so the strings behind them must live until posix_spawn
    // returns.
    environment.push_back(extra.data());
    std::string marker = child_marker;
    environment.push_back(marker.data());
    environment.push_back(nullptr);
    std::string program = "/proc/self/exe";
    std::string filter_argument = filter;
    char* arguments[] = {program.data(), filter_argument.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environment.data()) != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal gives -1, the same answer as a failed spawn.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
