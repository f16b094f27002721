/*
 * Passes texts from callers to one writer thread through a map guarded by mutex_. hand stores a
 * text and wakes run, which takes entries in order of file name and writes each with the lock
 * released. changed_ serves both directions: it also wakes wait_until_written when a write ends.
 */
#include "core/qvl_background_writer.h"

#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_utils.h"

#include <wx/intl.h>

// thread_ is the last member declared, so the mutex, map and flags exist before run uses them.
qvl_background_writer::qvl_background_writer() : thread_([this] { run(); }) {}

qvl_background_writer::~qvl_background_writer()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void qvl_background_writer::hand(const wxString& file, std::string text)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        waiting_[file.utf8_string()] = std::move(text);
    }
    changed_.notify_all();
}

bool qvl_background_writer::wait_until_written(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return waiting_.empty() && !writing_; });
}

void qvl_background_writer::run()
{
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return ending_ || !waiting_.empty(); });
        // The thread ends just here, with nothing waiting, so texts handed before the destructor
        // are still tried.
        if (waiting_.empty())
            return;
        const auto next = waiting_.begin();
        const std::string file = next->first;
        const std::string text = std::move(next->second);
        waiting_.erase(next);
        // Set before the lock is released, or a waiter would see an empty map while the write is
        // still under way.
        writing_ = true;
        lock.unlock();
        write(file, text);
        lock.lock();
        writing_ = false;
        changed_.notify_all();
    }
}

void qvl_background_writer::write(const std::string& file, const std::string& text)
{
    const wxString name = wxString::FromUTF8(file);
    wxString problem;
    if (replace_file(name, text, problem)) {
        failing_.erase(file);
        return;
    }
    // The file has already been named since its last good write.
    if (!failing_.insert(file).second)
        return;
    const qvl_log_only_errors only_the_log;
    QVL_ERROR(wxString::Format(_("%s could not be written: %s. Make room on its disk or make its folder writable; "
                                 "the older file stays until then."),
                               name, problem));
}
