#pragma once
// A named pipe that nobody writes to, for tests that the program never opens
// one: opening it for reading would wait for a writer for good. A thread
// watches it; a reader that opens it (and waits there) is noticed, let go at
// once by a writer that opens and closes the pipe, and counted, so that the
// test fails instead of hanging.
#include <atomic>
#include <string>
#include <thread>

class qvl_watched_fifo {
public:
    // Makes the pipe at the path (which must not exist) and starts watching.
    explicit qvl_watched_fifo(const std::string& path);
    // Stops watching, after a last look; removes the pipe.
    ~qvl_watched_fifo();
    qvl_watched_fifo(const qvl_watched_fifo&) = delete;
    qvl_watched_fifo& operator=(const qvl_watched_fifo&) = delete;

    const std::string& path() const { return path_; }
    // How many times a reader had opened the pipe so far.
    int readers_seen() const { return readers_seen_; }

private:
    // Lets a reader that holds the pipe open go on; true when there was one.
    bool free_a_reader();

    std::string path_;
    std::atomic<int> readers_seen_{0};
    std::atomic<bool> watching_{true};
    std::thread watcher_;
};
