#pragma once
// A thread of OpenGL work with a context of its own that shares its objects
// (textures) with the context that was current where the worker was started.
// Work that holds the renderer for long goes there instead of the main
// thread: a software renderer fills the storage of a large texture with
// zeros in fresh memory, the better part of a second for 256 MB. Jobs run in
// the order posted; each ends with glFinish, so that what it made is whole
// when its result is taken. Started, asked and ended on one thread (the main
// thread); only the jobs run on the worker's.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class qvl_gl_worker {
public:
    // A job returns an OpenGL name (what it made, 0 for nothing).
    using job = std::function<unsigned int()>;
    // A job's ticket and result.
    using result = std::pair<uint64_t, unsigned int>;

    // The worker of the calling thread's current GLX context; none when no
    // context is current or the worker's own context cannot be made (the
    // caller then does the work itself).
    static std::unique_ptr<qvl_gl_worker> start();
    // finish(), then the worker's context and drawable go.
    ~qvl_gl_worker();
    qvl_gl_worker(const qvl_gl_worker&) = delete;
    qvl_gl_worker& operator=(const qvl_gl_worker&) = delete;

    // Queues a job under the caller's ticket.
    void post(uint64_t ticket, job work);
    // The results of the jobs done since the last call, in order.
    std::vector<result> take_done();
    // Waits for the job at hand, drops those not begun and ends the thread;
    // take_done still hands out what was done.
    void finish();

    struct glx_objects;

private:
    explicit qvl_gl_worker(std::unique_ptr<glx_objects> objects);
    void run();
    bool wait_until_current();

    std::unique_ptr<glx_objects> glx_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<uint64_t, job>> jobs_;
    std::vector<result> done_;
    // Set by the worker once it tried to make its context current.
    bool began_ = false;
    bool current_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
