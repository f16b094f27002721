// Pauses of the main canvas's drawing: the main thread's pauses nest and end
// with their scopes, and error lines of other threads never pause or resume
// the drawing.
#include "core/qvl_drawing_pause.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/log.h>

#include <memory>
#include <thread>

TEST(drawing_pause, pauses_nest_and_each_ends_with_its_scope)
{
    ASSERT_EQ(drawing_paused, 0);
    {
        const qvl_drawing_pause outer;
        {
            const qvl_drawing_pause inner;
            EXPECT_EQ(drawing_paused, 2);
        }
        EXPECT_EQ(drawing_paused, 1) << "the outer pause is still in force";
    }
    EXPECT_EQ(drawing_paused, 0);
    try {
        const qvl_drawing_pause pause;
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(drawing_paused, 0) << "a scope left by an exception";
}

// A worker's error line while the main thread holds a pause neither resumes
// the drawing then nor keeps it paused afterwards.
TEST(drawing_pause, error_lines_of_a_worker_thread_leave_the_pauses_alone)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    qvl_recorded_log log;
    auto pause = std::make_unique<qvl_drawing_pause>();
    for (int line = 0; line < 3; ++line)
        std::thread([line] { QVL_ERROR(wxString::Format("worker line %d", line)); }).join();
    EXPECT_EQ(drawing_paused, 1) << "still paused after the worker's lines";
    pause.reset();
    EXPECT_EQ(drawing_paused, 0) << "drawing goes on when the pause ends";
    std::thread([] { QVL_ERROR("worker line while drawing"); }).join();
    EXPECT_EQ(drawing_paused, 0);
    wxLog::FlushActive();
    EXPECT_EQ(log.lines.size(), 4u) << "the worker's lines reach the log";
}
