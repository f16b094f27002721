#pragma once
// Writes files on a thread of its own, so that writing a large document and
// flushing it to the disk holds no frame step. Each file is written through
// replace_file (a temporary copy beside it, renamed over it); a newer text
// handed for a file whose older text still waits takes its place. A file
// that cannot be written is named in the log (only, never in a box) once,
// until it is written again; the older file stays as it was.
//
// hand from one thread at a time; wait_until_written from any thread.
#include <wx/string.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class qvl_background_writer {
public:
    qvl_background_writer();
    // Writes what waits, then ends the thread.
    ~qvl_background_writer();
    qvl_background_writer(const qvl_background_writer&) = delete;
    qvl_background_writer& operator=(const qvl_background_writer&) = delete;

    // The text is written to the file soon.
    void hand(const wxString& file, std::string text);
    // Waits until every text handed so far is written (or failed), at most
    // the time given; whether it was.
    bool wait_until_written(std::chrono::milliseconds limit);

private:
    void run();
    void write(const std::string& file, const std::string& text);

    std::mutex mutex_;
    std::condition_variable changed_;
    // File (UTF-8) to the text that waits for it.
    std::map<std::string, std::string> waiting_;
    // Files that failed last time (the writer's thread only).
    std::set<std::string> failing_;
    bool writing_ = false;
    bool ending_ = false;
    std::thread thread_;
};
