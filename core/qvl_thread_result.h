#pragma once
// Work run on a thread of its own (reading and parsing a document asked for
// from outside, say), whose result the main thread takes once the frame step
// sees that it is done. Dropped before it is done, the work ends on its own
// and its result goes with it; nothing waits for it.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

template <class T>
class qvl_thread_result {
public:
    explicit qvl_thread_result(std::function<T()> work) : shared_(std::make_shared<shared>())
    {
        std::thread([state = shared_, work = std::move(work)] {
            state->result = work();
            state->done = true;
        }).detach();
    }
    qvl_thread_result(const qvl_thread_result&) = delete;
    qvl_thread_result& operator=(const qvl_thread_result&) = delete;

    // Whether the work is done. Any thread.
    bool done() const { return shared_->done; }
    // What the work made, once done; once.
    T take() { return std::move(shared_->result); }

private:
    struct shared {
        std::atomic<bool> done{false};
        // Written by the thread before done is set, read after it.
        T result;
    };
    std::shared_ptr<shared> shared_;
};
