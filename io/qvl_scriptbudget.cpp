#include "io/qvl_scriptbudget.h"

#include <algorithm>

void qvl_scriptbudget::enter(int64_t frame)
{
    if (entered_ && frame == frame_)
        return;
    entered_ = true;
    frame_ = frame;
    spent_ = 0;
}

bool qvl_scriptbudget::has_room(int64_t frame)
{
    enter(frame);
    return spent_ < frame_budget_ns;
}

void qvl_scriptbudget::spend(int64_t frame, int64_t ns, qvl_scriptcontext* script)
{
    enter(frame);
    spent_ += ns;
    if (script)
        used_[script] += ns;
}

std::vector<qvl_scriptbudget::overuse> qvl_scriptbudget::close_frame(
    int64_t frame, const std::vector<qvl_scriptcontext*>& running)
{
    if (has_room(frame)) {
        overrun_streak_ = 0;
        used_.clear();
        return {};
    }
    if (++overrun_streak_ < overrun_frames)
        return {};
    const int64_t share = frame_budget_ns * overrun_frames / std::max<int64_t>(1, static_cast<int64_t>(running.size()));
    std::vector<overuse> to_stop;
    for (qvl_scriptcontext* script : running) {
        const auto used = used_.find(script);
        if (used != used_.end() && used->second > share + overrun_margin_ns)
            to_stop.push_back({script, used->second, share});
    }
    overrun_streak_ = 0;
    used_.clear();
    return to_stop;
}
