// A paused video clip: its decoder thread pair stands still while the output
// asks for the clip's texture 25 times a second (a paused clip on a layer),
// and while nothing asks (a paused clip that no layer shows). Processor time
// of the pair's two threads, as a share of one core, against a bare thread
// that a condition variable wakes 25 times a second, over the same seconds.
// One second of each runs untimed first.
#include "core/qvl_settings.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_syncmaster.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_test_videos.h"
#include "video/qvl_audiomanager.h"
#include "video/qvl_ffmpegmedia.h"
#include "video/qvl_fobs_decoder.h"
#include "video/qvl_t_decoder.h"
#include "widgets/qvl_widgetregistry.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

using steady = std::chrono::steady_clock;

constexpr int draws_per_second = 25;
constexpr auto draw_period = std::chrono::microseconds(1000000 / draws_per_second);
constexpr auto warm_up = std::chrono::seconds(1);
constexpr auto measured = std::chrono::seconds(10);

// Stands at its frame; the pair follows it.
class standing_master : public qvl_syncmaster {
public:
    double get_gain() override { return 1; }
    int get_channel() override { return 0; }
    void get_sync_times(double& position_ms, double& restart_ms, double& current_frame) override
    {
        position_ms = 0;
        restart_ms = -1;
        current_frame = 0;
    }
};

std::set<std::string> task_ids()
{
    std::set<std::string> ids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(task.path().filename().string());
    return ids;
}

// Nanoseconds the tasks have run on a processor (ended tasks count 0).
int64_t cpu_ns(const std::set<std::string>& tasks)
{
    int64_t sum = 0;
    for (const std::string& task : tasks) {
        std::ifstream schedstat("/proc/self/task/" + task + "/schedstat");
        int64_t running = 0;
        schedstat >> running;
        sum += running;
    }
    return sum;
}

// Runs the step every draw period for the time; the tasks' processor time
// meanwhile, after the untimed warm-up.
template <class Step>
int64_t cpu_while(const std::set<std::string>& tasks, steady::duration time, Step step)
{
    for (const steady::duration length : {steady::duration(warm_up), time}) {
        const int64_t start = cpu_ns(tasks);
        const steady::time_point end = steady::now() + length;
        for (steady::time_point next = steady::now(); next < end; next += draw_period) {
            step();
            std::this_thread::sleep_until(next + draw_period);
        }
        if (length == time)
            return cpu_ns(tasks) - start;
    }
    return 0;
}

// A thread that does nothing but wait on a condition variable.
class bare_waiter {
public:
    bare_waiter()
    {
        const std::set<std::string> before = task_ids();
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            uint64_t seen = 0;
            for (;;) {
                wake_.wait(lock, [this, &seen] { return stop_ || requests_ != seen; });
                if (stop_)
                    return;
                seen = requests_;
            }
        });
        while (tasks.empty()) {
            const std::set<std::string> now = task_ids();
            std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                                std::inserter(tasks, tasks.end()));
        }
    }
    ~bare_waiter()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void request()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_;
        }
        wake_.notify_all();
    }

    std::set<std::string> tasks;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    uint64_t requests_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

double core_share(int64_t ns, steady::duration time)
{
    return double(ns) / double(std::chrono::duration_cast<std::chrono::nanoseconds>(time).count());
}

} // namespace

int main()
{
    qvl_test_gui();
    qvl_make_gl_current();
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    settings->set_bool("/audiomanager/out/", "open_audio", false);
    qvl_widgetregistry::create();
    auto manager = std::make_unique<qvl_mediamanager>();
    qvl_use<qvl_audiomanager> audio;
    const std::string file = resources.folder() + "/paused.mp4";
    if (!qvl_make_indexed_video(file, {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, true)) {
        std::fprintf(stderr, "the video could not be made\n");
        return 1;
    }
    standing_master master;
    const std::set<std::string> before = task_ids();
    auto* pair = new t_decoder(std::make_unique<fobs::Decoder>(file), true, false);
    pair->run();
    std::set<std::string> pair_tasks;
    const std::set<std::string> after = task_ids();
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::inserter(pair_tasks, pair_tasks.end()));
    pair->set_syncmaster(&master);
    pair->set_speed(0);

    const int64_t drawn = cpu_while(pair_tasks, measured, [pair] { pair->get_texture(0, 0); });
    const int64_t idle = cpu_while(pair_tasks, measured, [] {});
    bare_waiter waiter;
    const int64_t bare = cpu_while(waiter.tasks, measured, [&waiter] { waiter.request(); });

    std::printf("paused clip drawn 25 times a second: %.3f %% of a core (%.0f us a second)\n",
                100 * core_share(drawn, measured), double(drawn) / 1000 / double(measured.count()));
    std::printf("paused clip not drawn: %.3f %% of a core\n", 100 * core_share(idle, measured));
    std::printf("bare thread woken 25 times a second: %.3f %% of a core\n", 100 * core_share(bare, measured));
    std::printf("drawn paused clip against the bare thread: %.2f\n", double(drawn) / double(std::max<int64_t>(bare, 1)));

    pair->stop();
    while (!pair->ended())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    qvl_ffmpegmedia::clear_orphaned_decoders();
    manager.reset();
    qvl_widgetregistry::destroy();
    return 0;
}
