/*
 * Moves slow OpenGL work to a thread whose own context shares objects with the caller's. Starting
 * builds that context and a one-pixel pbuffer, launches the thread and waits until it has tried to
 * make the context current. Jobs go in and results come out through two queues under one mutex,
 * and taking results does not wait for a running job. The thread is joined before the GLX objects
 * are destroyed, so the context is no longer current there.
 */
#include "platform/qvl_gl_worker.h"

#include <GL/glew.h>
#include <GL/glx.h>

// Destroys whichever of the two was made, so a half-built set can simply be dropped; the display
// is borrowed and stays open.
struct qvl_gl_worker::glx_objects {
    Display* display = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer drawable = 0;

    ~glx_objects()
    {
        if (drawable)
            glXDestroyPbuffer(display, drawable);
        if (context)
            glXDestroyContext(display, context);
    }
};

namespace {

// The worker draws nothing: its drawable is the smallest there is.
constexpr int drawable_side = 1;

bool x_error_seen = false;

int note_x_error(Display*, XErrorEvent*)
{
    x_error_seen = true;
    return 0;
}

// Runs the requests with the X errors they cause noted instead of reported
// (the toolkit's handler would end the program on them); false when one came.
template <typename requests>
bool without_x_errors(Display* display, requests make)
{
    // Brings in the errors of earlier requests while the old handler is still in place; the second
    // XSync collects those of make before that handler returns.
    XSync(display, False);
    x_error_seen = false;
    const auto before = XSetErrorHandler(note_x_error);
    make();
    XSync(display, False);
    XSetErrorHandler(before);
    return !x_error_seen;
}

// A configuration on the shared context's screen that has pixel buffers.
GLXFBConfig pbuffer_config(Display* display, int screen)
{
    const int wanted[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, screen, wanted, &count);
    if (!configs)
        return nullptr;
    GLXFBConfig config = count > 0 ? configs[0] : nullptr;
    XFree(configs);
    return config;
}

std::unique_ptr<qvl_gl_worker::glx_objects> make_objects()
{
    Display* display = glXGetCurrentDisplay();
    GLXContext shared = glXGetCurrentContext();
    if (!display || !shared)
        return nullptr;
    int screen = 0;
    if (glXQueryContext(display, shared, GLX_SCREEN, &screen) != Success)
        return nullptr;
    GLXFBConfig config = pbuffer_config(display, screen);
    if (!config)
        return nullptr;
    auto objects = std::make_unique<qvl_gl_worker::glx_objects>();
    objects->display = display;
    const bool made = without_x_errors(display, [&] {
        // The new context must match the shared one in being direct or indirect, since the two
        // kinds cannot share objects.
        objects->context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, shared, glXIsDirect(display, shared));
        const int sides[] = {GLX_PBUFFER_WIDTH, drawable_side, GLX_PBUFFER_HEIGHT, drawable_side, None};
        objects->drawable = glXCreatePbuffer(display, config, sides);
    });
    if (!made || !objects->context || !objects->drawable)
        return nullptr;
    return objects;
}

} // namespace

std::unique_ptr<qvl_gl_worker> qvl_gl_worker::start()
{
    std::unique_ptr<glx_objects> objects = make_objects();
    if (!objects)
        return nullptr;
    std::unique_ptr<qvl_gl_worker> worker(new qvl_gl_worker(std::move(objects)));
    if (!worker->wait_until_current())
        return nullptr;
    return worker;
}

qvl_gl_worker::qvl_gl_worker(std::unique_ptr<glx_objects> objects) : glx_(std::move(objects))
{
    // Started in the body, when the mutex, queues and flags that run uses already exist.
    thread_ = std::thread([this] { run(); });
}

qvl_gl_worker::~qvl_gl_worker()
{
    finish();
}

// The starting thread waits while the worker makes its context current, and
// while it lets it go in finish: the two never call into Xlib at once.
bool qvl_gl_worker::wait_until_current()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return began_; });
    return current_;
}

// After finish, a posted job stays in the queue and is never run.
void qvl_gl_worker::post(uint64_t ticket, job work)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.emplace_back(ticket, std::move(work));
    changed_.notify_all();
}

std::vector<qvl_gl_worker::result> qvl_gl_worker::take_done()
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<result> taken;
    taken.swap(done_);
    return taken;
}

void qvl_gl_worker::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
        changed_.notify_all();
    }
    // The join is outside the lock because the worker needs the mutex to store its last result;
    // holding it here would deadlock.
    if (thread_.joinable())
        thread_.join();
}

void qvl_gl_worker::run()
{
    const bool current = glXMakeContextCurrent(glx_->display, glx_->drawable, glx_->drawable, glx_->context);
    std::unique_lock<std::mutex> lock(mutex_);
    began_ = true;
    current_ = current;
    changed_.notify_all();
    if (!current)
        return;
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            break;
        std::pair<uint64_t, job> next = std::move(jobs_.front());
        jobs_.pop_front();
        // Unlocked while the job runs, so that post and take_done do not wait for it.
        lock.unlock();
        const unsigned int made = next.second();
        glFinish();
        lock.lock();
        // Stored even when stopping_ was set meanwhile, so take_done after finish still finds it.
        done_.emplace_back(next.first, made);
    }
    lock.unlock();
    glXMakeContextCurrent(glx_->display, None, None, nullptr);
}
