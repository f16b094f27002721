#include "tests/support/qvl_watched_fifo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often the watcher looks for a reader.
constexpr std::chrono::milliseconds look_interval{10};

} // namespace

qvl_watched_fifo::qvl_watched_fifo(const std::string& path) : path_(path)
{
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
    watcher_ = std::thread([this] {
        while (watching_) {
            if (free_a_reader())
                ++readers_seen_;
            std::this_thread::sleep_for(look_interval);
        }
    });
}

qvl_watched_fifo::~qvl_watched_fifo()
{
    watching_ = false;
    watcher_.join();
    if (free_a_reader())
        ++readers_seen_;
    unlink(path_.c_str());
}

// Opening for writing without waiting succeeds only while a reader has the
// pipe open, also one that still waits in its open; the reader then reads
// the end of the pipe.
bool qvl_watched_fifo::free_a_reader()
{
    const int writer = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0)
        return false;
    close(writer);
    return true;
}
