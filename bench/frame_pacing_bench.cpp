// Frame pacing of the running program under the X server at 25 frames per
// second: the wall-clock interval between drawn frames over 500 frames,
// its median and its worst deviation from 40 ms.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_globals.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/evtloop.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// Drives the active event loop by hand and times each change of frame_counter, blocking until the
// asked number of intervals is collected. Needs a running loop, so it is called from inside
// qvl_run_app.
std::vector<double> frame_intervals(int frames)
{
    using clock = std::chrono::steady_clock;
    std::vector<double> intervals;
    int64_t seen = frame_counter;
    clock::time_point last = clock::now();
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (static_cast<int>(intervals.size()) < frames) {
        while (loop->Pending())
            loop->Dispatch();
        wxTheApp->ProcessPendingEvents();
        loop->ProcessIdle();
        // A counter that moves by two between looks, say 200 to 202, gives one long interval, not
        // two.
        if (frame_counter != seen) {
            const clock::time_point now = clock::now();
            // Tests the count before this change: 102 to 103 is dropped, 103 to 104 is the first
            // interval kept.
            if (seen > 102)
                intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            seen = frame_counter;
            last = now;
        }
        // Yields the processor between looks; the 200 microseconds also limit how finely a frame
        // change is timed.
        wxMicroSleep(200);
    }
    return intervals;
}

} // namespace

int main()
{
    qvl_temp_resources resources;
    const int result = qvl_run_app([] {
        std::vector<double> intervals = frame_intervals(500);
        std::sort(intervals.begin(), intervals.end());
        // Of 500 sorted values this takes index 250, the upper of the middle two.
        const double median = intervals[intervals.size() / 2];
        double worst = 0;
        // Early frames count like late ones: 31 ms deviates by 9, 46 ms by 6.
        for (double interval : intervals)
            worst = std::max(worst, std::fabs(interval - 40.0));
        std::printf("frames: %zu\nmedian interval: %.2f ms (deviation %.2f ms)\n"
                    "worst deviation from 40 ms: %.2f ms\n",
                    intervals.size(), median, std::fabs(median - 40.0), worst);
        // Answers the message box of the shutdown with Yes, so the run ends unattended.
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    return result;
}
