/*
 * Holds script calls to a processor time and memory bound. begin_call and end_call bracket a call,
 * and the begin and end of program work mark the time inside it that is counted apart. A watchdog
 * thread does no judging: it requests the engine's interrupt, and on_interrupt reaches the verdict
 * on the script's own thread, so the counters need no lock and the mutex covers just the two flags
 * shared with the watchdog. The first overrun found stands until the outermost end_call takes it.
 * Globals of ended scripts queue separately and are collected a few zones at a time.
 */
#include "io/qvl_scriptlimits.h"

#include "core/qvl_processor_time.h"
#include "io/qvl_jsproxies.h"

#include <js/GCAPI.h>
#include <js/Interrupt.h>
#include <js/PropertyAndElement.h>

#include <atomic>
#include <chrono>
#include <utility>

namespace {

constexpr int64_t ns_per_ms = 1000000;

// The engine's figures: its garbage collector's heap, and the memory that
// the objects on it keep elsewhere.
const char* const heap_figure = "gcBytes";
const char* const outside_heap_figure = "mallocBytes";

// The time the engine's clock is held at; none while it runs.
constexpr int64_t clock_runs = -1;
std::atomic<int64_t> held_clock_ns{clock_runs};

} // namespace

qvl_scriptlimits::qvl_scriptlimits(JSContext* runtime, int time_limit_ms, size_t memory_limit)
    : runtime_(runtime), time_limit_ms_(time_limit_ms), memory_limit_(memory_limit),
      monitor_global_(runtime, qvl_jsproxies::new_global(runtime)), memory_info_(runtime)
{
    // If either object cannot be made, the memory figures read 0 and the time bounds alone take
    // effect.
    if (monitor_global_) {
        JSAutoRealm realm(runtime_, monitor_global_);
        memory_info_ = js::gc::NewMemoryInfoObject(runtime_);
    }
    JS_ClearPendingException(runtime_);
    JS_SetGCParameter(runtime_, JSGC_PER_ZONE_GC_ENABLED, 1);
    // Both callbacks find this object through the context private, so it is set before they are
    // registered.
    JS_SetContextPrivate(runtime_, this);
    JS_AddInterruptCallback(runtime_, on_interrupt);
    JS::SetGCSliceCallback(runtime_, on_gc_slice);
    watchdog_ = std::thread([this] { watch(); });
}

// The flag is set under the lock so that the watchdog cannot miss the wake between its test and
// its wait. It is joined before the rest is undone because it uses the runtime. The interrupt
// callback stays registered and, finding no private, lets scripts run on.
qvl_scriptlimits::~qvl_scriptlimits()
{
    {
        std::lock_guard<std::mutex> lock(watch_mutex_);
        stopping_ = true;
    }
    watch_wake_.notify_one();
    watchdog_.join();
    JS::SetGCSliceCallback(runtime_, nullptr);
    JS_SetContextPrivate(runtime_, nullptr);
}

// ---- Calls ----

void qvl_scriptlimits::begin_call()
{
    if (depth_++ > 0)
        return;
    verdict_ = overrun::none;
    stopped_line_ = 0;
    work_ns_ = 0;
    call_start_ns_ = processor_time_ns();
    {
        std::lock_guard<std::mutex> lock(watch_mutex_);
        call_running_ = true;
    }
    watch_wake_.notify_one();
}

qvl_scriptlimits::overrun qvl_scriptlimits::end_call()
{
    if (depth_ == 0 || --depth_ > 0)
        return overrun::none;
    {
        std::lock_guard<std::mutex> lock(watch_mutex_);
        call_running_ = false;
    }
    // A short call can end between two checks of the watchdog, so its memory is judged here.
    if (verdict_ == overrun::none && !memory_within_bound())
        verdict_ = overrun::memory;
    return std::exchange(verdict_, overrun::none);
}

void qvl_scriptlimits::begin_program_work()
{
    // Work nests, as when a native function sets off a garbage collection; the span is counted
    // once, from the outermost begin to its end.
    if (work_depth_++ == 0)
        work_start_ns_ = processor_time_ns();
}

void qvl_scriptlimits::end_program_work()
{
    if (work_depth_ > 0 && --work_depth_ == 0)
        work_ns_ += processor_time_ns() - work_start_ns_;
}

// ---- The running call ----

bool qvl_scriptlimits::on_interrupt(JSContext* cx)
{
    auto* limits = static_cast<qvl_scriptlimits*>(JS_GetContextPrivate(cx));
    return !limits || limits->judge_running_call() == overrun::none;
}

void qvl_scriptlimits::on_gc_slice(JSContext* cx, JS::GCProgress progress, const JS::GCDescription&)
{
    auto* limits = static_cast<qvl_scriptlimits*>(JS_GetContextPrivate(cx));
    if (!limits)
        return;
    if (progress == JS::GCProgress::GC_SLICE_BEGIN)
        limits->begin_program_work();
    else if (progress == JS::GCProgress::GC_SLICE_END)
        limits->end_program_work();
}

// Once stopped, a call stays stopped: every script on the stack returns.
qvl_scriptlimits::overrun qvl_scriptlimits::judge_running_call()
{
    if (depth_ == 0 || verdict_ != overrun::none)
        return verdict_;
    const int64_t now = processor_time_ns();
    const int64_t used = now - call_start_ns_;
    // Work still running counts up to now. With a bound of 50 ms, 300 ms used and 260 ms of work
    // leave 40 ms of own code, and 300 is below 50 * 20 = 1000, so the call goes on.
    const int64_t work = work_ns_ + (work_depth_ > 0 ? now - work_start_ns_ : 0);
    const int64_t limit = time_limit_ms_ * ns_per_ms;
    if (used - work > limit)
        verdict_ = overrun::time;
    else if (used > limit * program_work_allowance)
        verdict_ = overrun::time_with_program_work;
    else if (!memory_within_bound())
        verdict_ = overrun::memory;
    // The line must be read now, while the script is still on the stack.
    if (verdict_ != overrun::none)
        JS::DescribeScriptedCaller(runtime_, nullptr, &stopped_line_);
    return verdict_;
}

int64_t qvl_scriptlimits::processor_time_ns()
{
    const int64_t held = held_clock_ns.load(std::memory_order_relaxed);
    return held == clock_runs ? qvl_thread_processor_ns() : held;
}

void qvl_scriptlimits::hold_clock(bool held)
{
    held_clock_ns.store(held ? qvl_thread_processor_ns() : clock_runs, std::memory_order_relaxed);
}

// Sleeps without a timeout while no call runs. The waits release the mutex, so call_running_ is
// tested again afterwards: the call may have ended meanwhile.
void qvl_scriptlimits::watch()
{
    std::unique_lock<std::mutex> lock(watch_mutex_);
    while (!stopping_) {
        if (!call_running_) {
            watch_wake_.wait(lock);
            continue;
        }
        if (!watch_wake_.wait_for(lock, std::chrono::milliseconds(check_interval_ms), [this] { return stopping_; }) &&
            call_running_)
            JS_RequestInterruptCallback(runtime_);
    }
}

// ---- Memory ----

size_t qvl_scriptlimits::memory_in_use()
{
    return static_cast<size_t>(memory_figure(heap_figure) + memory_figure(outside_heap_figure));
}

bool qvl_scriptlimits::memory_within_bound()
{
    if (memory_in_use() <= memory_limit_)
        return true;
    JS_GC(runtime_);
    return memory_in_use() <= memory_limit_;
}

bool qvl_scriptlimits::memory_has_room()
{
    // With a bound of 64 MB there is room up to 56 MB.
    constexpr size_t room_share = 8;
    return memory_in_use() <= memory_limit_ - memory_limit_ / room_share;
}

void qvl_scriptlimits::retire_global(JSObject* global)
{
    if (global)
        retired_.emplace_back(runtime_, global);
}

void qvl_scriptlimits::collect_retired()
{
    // The program's own work: its slice is read on the thread's time, held
    // or not.
    const int64_t start = qvl_thread_processor_ns();
    // The time is looked at between collections, so one that has begun may run past the slice.
    // Twenty waiting zones go as 8, 8 and 4 if time allows.
    while (!retired_.empty() && qvl_thread_processor_ns() - start < collection_slice_ms * ns_per_ms) {
        for (size_t n = 0; n < zones_per_collection && !retired_.empty(); ++n) {
            // The zone is found through the global, so it is marked before the root is dropped;
            // the root has to go before the collection, or it would keep the global alive.
            JS::PrepareZoneForGC(runtime_, JS::GetObjectZone(retired_.front()));
            retired_.pop_front();
        }
        JS::NonIncrementalGC(runtime_, JS::GCOptions::Normal, JS::GCReason::API);
    }
}

bool qvl_scriptlimits::making_room()
{
    return !retired_.empty() && !memory_has_room();
}

double qvl_scriptlimits::memory_figure(const char* name)
{
    if (!memory_info_)
        return 0;
    JSAutoRealm realm(runtime_, monitor_global_);
    JS::RootedValue figure(runtime_);
    if (!JS_GetProperty(runtime_, memory_info_, name, &figure) || !figure.isNumber()) {
        // A failed read must not leave its exception pending in the script that was interrupted.
        JS_ClearPendingException(runtime_);
        return 0;
    }
    return figure.toNumber();
}
