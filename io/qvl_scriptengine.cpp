#include "io/qvl_scriptengine.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_step_cause.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_jsproxies.h"
#include "io/qvl_scriptbudget.h"
#include "io/qvl_scriptcontext.h"
#include "io/qvl_scriptlimits.h"

#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/SourceText.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

qvl_scriptengine::console& registered_console()
{
    static qvl_scriptengine::console console;
    return console;
}

// The bounds of the scripts: the processor time of one call, and the memory
// of all scripts together (the garbage collector's heap alone refuses to
// grow past it too), settings whose least values keep a script working.
const char* const limits_path = "/io/script/";
constexpr size_t bytes_per_mb = size_t(1) << 20;

// The longest error text shown, in bytes.
constexpr size_t report_limit = 1023;

// A UTF-8 byte that continues a character.
constexpr unsigned char utf8_follower_mask = 0xC0;
constexpr unsigned char utf8_follower = 0x80;

const char* const report_separator = "\n\n    -------------------------------------------------------    \n\n";

// The engine starts once per process, with the first runtime, and shuts
// down once, at exit; it cannot start again.
enum class engine_phase { not_started, started, shut_down };

JSContext* runtime = nullptr;
std::unique_ptr<qvl_scriptlimits> limits;
int runtime_users = 0;
engine_phase phase = engine_phase::not_started;

// The scripts of every device that wait to start or run, in the order of
// their turns: each frame the scripts take their turns from the front while
// the frame's budget lasts, and a script whose turn is done goes to the
// back, so that those that waited come first in the next frame.
std::list<qvl_scriptcontext*> turns;
qvl_scriptbudget budget;
// Work waits for the frame's turns: calls outside them do not go first.
bool deferring = false;
// The devices that dispatched since the last turns: their scripts' frame
// hooks are due.
std::set<const qvl_iobase*> dispatched_devices;
// Outermost timed work runs; nested work counts in it.
int timing_depth = 0;

bool program_error = false;

// Scripts released while a hook runs go when the outermost hook returns.
int running_hooks = 0;
std::vector<std::unique_ptr<qvl_scriptcontext>> retired_scripts;

// With the runtime its scripts' turns and their budget go.
void forget_turns()
{
    for (qvl_scriptcontext* context : turns)
        context->in_turns = false;
    turns.clear();
    budget = qvl_scriptbudget();
    deferring = false;
    dispatched_devices.clear();
}

// At exit the runtime goes even while devices still hold it (devices that
// live as long as the process): its scripts end, the globals that lines
// still refer to are emptied with it, and the engine shuts down before the
// engine library's own static objects go (its helper threads still wait on
// them otherwise). Lines released later only free their emptied contexts.
void shut_down_engine()
{
    forget_turns();
    retired_scripts.clear();
    limits.reset();
    if (runtime)
        JS_DestroyContext(runtime);
    runtime = nullptr;
    JS_ShutDown();
    phase = engine_phase::shut_down;
}

bool start_engine()
{
    if (phase == engine_phase::not_started && JS_Init()) {
        phase = engine_phase::started;
        std::atexit(shut_down_engine);
    }
    return phase == engine_phase::started;
}

void join_turns(qvl_scriptcontext& context)
{
    context.turn = turns.insert(turns.end(), &context);
    context.in_turns = true;
}

// The script neither waits nor runs any more.
void leave_turns(qvl_scriptcontext& context)
{
    if (!context.in_turns)
        return;
    turns.erase(context.turn);
    context.in_turns = false;
    context.start_waiting = false;
    context.trigger_waiting = false;
}

// Whether work may run at once, outside the frame's turns: only while none
// waits, the frame's budget has room and the memory does not wait for the
// collection of scripts that ended; else it waits, and so does all work
// after it until the turns come.
bool may_run_now()
{
    if (!deferring && budget.has_room(frame_counter) && !limits->making_room())
        return true;
    deferring = true;
    return false;
}

// Runs the work, its time on the engine's clock counted against the frame's
// budget (work inside other timed work counts there).
template <class Work>
void timed(Work work)
{
    const int64_t start = qvl_scriptlimits::processor_time_ns();
    ++timing_depth;
    work();
    if (--timing_depth == 0)
        budget.spend(frame_counter, qvl_scriptlimits::processor_time_ns() - start);
}

bool defines(JSContext* cx, JS::HandleObject global, const char* name)
{
    bool found = false;
    return JS_HasProperty(cx, global, name, &found) && found;
}

bool evaluate(JSContext* cx, const qvl_scriptcontext& context, const std::string& source,
              qvl_scriptlimits::overrun& stopped)
{
    JS::CompileOptions options(cx);
    const std::string name = context.name.utf8_string();
    options.setFileAndLine(name.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed))
        return false;
    JS::RootedValue result(cx);
    const qvl_step_cause cause(
        [&context] { return "the start of the script " + context.name + " of the mapping line " + context.mapping_line; },
        qvl_step_cause::count::many);
    limits->begin_call();
    const bool ran = JS::Evaluate(cx, options, text, &result);
    if (!ran)
        qvl_scriptengine::report_pending_error(cx);
    stopped = limits->end_call();
    return ran;
}

// Calls the script's function; whether it succeeded. A fault of the program
// inside it is added to the fault flag; a call stopped for its time or its
// memory tells why.
bool call_hook(qvl_scriptcontext& context, const char* name, const JS::HandleValueArray& arguments,
               JS::MutableHandleValue result, bool& fault, qvl_scriptlimits::overrun& stopped)
{
    const qvl_step_cause cause([&context, name] {
        return wxString(name) + " of the script " + context.name + " of the mapping line " + context.mapping_line;
    }, qvl_step_cause::count::many);
    JSAutoRealm realm(runtime, context.global);
    program_error = false;
    limits->begin_call();
    const bool succeeded = JS_CallFunctionName(runtime, context.global, name, arguments, result);
    if (!succeeded)
        qvl_scriptengine::report_pending_error(runtime);
    stopped = limits->end_call();
    fault = fault || std::exchange(program_error, false);
    return succeeded;
}

// While one lives, scripts released by the hooks that run are kept until
// the outermost run is done with its script.
class hook_run {
public:
    hook_run() { ++running_hooks; }
    ~hook_run()
    {
        if (--running_hooks == 0)
            retired_scripts.clear();
    }
    hook_run(const hook_run&) = delete;
    hook_run& operator=(const hook_run&) = delete;
};

// What on_repeat answers to go on: a number above 0.
bool keeps_repeating(const JS::Value& answer)
{
    return answer.isNumber() && answer.toNumber() > 0;
}

void report_program_error()
{
    QVL_ERROR("Javascript error, stop execution");
}

// In kiosk mode no window opens by itself: the report goes to the log, and
// the console keeps it for whoever opens it.
void show_in_console(const wxString& text)
{
    if (kiosk_mode_set())
        QVL_INFO(wxString(text).Trim());
    else if (const qvl_scriptengine::console& shown = registered_console(); shown.show)
        shown.show(true);
    qvl_scriptengine::print_to_console(report_separator + text);
}

// Why the script stopped and what the user can do.
wxString reason_of(qvl_scriptlimits::overrun why)
{
    const int time_limit_ms = limits->time_limit_ms();
    switch (why) {
    case qvl_scriptlimits::overrun::time:
        return wxString::Format("it ran longer than %d ms. Make the script quicker or raise %s time_limit_ms.",
                                time_limit_ms, limits_path);
    case qvl_scriptlimits::overrun::time_with_program_work:
        return wxString::Format("it ran longer than %d ms with the work it asked of the program. Make the script ask "
                                "for less or raise %s time_limit_ms.",
                                time_limit_ms * qvl_scriptlimits::program_work_allowance, limits_path);
    default:
        return wxString::Format("the scripts held more than %zu MB. Make the script keep less or raise %s "
                                "memory_limit_mb.",
                                limits->memory_limit() / bytes_per_mb, limits_path);
    }
}

// In the log and the console: the script, its mapping line, when and why it
// stopped and what the user can do.
void report_stop(const qvl_scriptcontext& context, const wxString& when_and_why)
{
    const wxString text = wxString::Format("Script %s of the mapping line %s was stopped %s Its hooks stay off until "
                                           "its mapping set is loaded again.",
                                           context.name, context.mapping_line, when_and_why);
    QVL_ERROR(text);
    show_in_console(text + "\n");
}

// Where the call stood, why it stopped and what the user can do.
void report_overrun(const qvl_scriptcontext& context, qvl_scriptlimits::overrun why, const char* part)
{
    const unsigned line = limits->stopped_line();
    const wxString where = line > 0 ? wxString::Format("at line %u of %s", line, part) : wxString("after ") + part;
    report_stop(context, where + ": " + reason_of(why));
}

// Switches every hook of the script off and takes it out of the turns.
void switch_off(qvl_scriptcontext& context)
{
    context.has_on_trigger = false;
    context.has_on_repeat = false;
    context.has_on_always = false;
    context.repeat_armed = false;
    leave_turns(context);
}

// Switches the script off and reports why; a script stopped for its memory
// also loses its global object, so that what it held goes.
void stop_script(qvl_scriptcontext& context, qvl_scriptlimits::overrun why, const char* part)
{
    switch_off(context);
    report_overrun(context, why, part);
    if (why == qvl_scriptlimits::overrun::memory) {
        context.global = nullptr;
        JS_GC(runtime);
    }
}

// The keys and the receiver of the line, as its mapping set stores them (the
// device is not asked: its lines load while it is being made).
wxString mapping_line_of(const qvl_iomapline& line)
{
    return wxString::Format("keyA %d, keyB %d -> ", line.key_a, line.key_b) + line.receiver;
}

// Makes the script's global and runs its text; a text that runs to its end
// gives the script the hooks it defines, any other leaves the turns. What
// stopped the text, if anything.
qvl_scriptlimits::overrun run_top_level(qvl_scriptcontext& context)
{
    context.start_waiting = false;
    const std::string source = std::move(context.source);
    JSContext* cx = runtime;
    JS::RootedObject global(cx, qvl_jsproxies::new_global(cx));
    if (!global) {
        JS_ClearPendingException(cx);
        leave_turns(context);
        return qvl_scriptlimits::overrun::none;
    }
    JSAutoRealm realm(cx, global);
    if (!qvl_jsproxies::init_global(cx, global)) {
        JS_ClearPendingException(cx);
        leave_turns(context);
        return qvl_scriptlimits::overrun::none;
    }
    context.global = global;
    program_error = false;
    qvl_scriptlimits::overrun stopped = qvl_scriptlimits::overrun::none;
    const bool ran = evaluate(cx, context, source, stopped);
    const bool faulted = std::exchange(program_error, false);
    if (ran) {
        context.has_on_trigger = defines(cx, global, "on_trigger");
        context.has_on_repeat = defines(cx, global, "on_repeat");
        context.has_on_always = defines(cx, global, "on_always");
    } else {
        leave_turns(context);
        if (faulted && stopped == qvl_scriptlimits::overrun::none)
            report_program_error();
    }
    return stopped;
}

// Starts the script, its time counted; false when the scripts' memory ran
// past its bound meanwhile (the script is stopped) and stopping it left no
// room for another.
bool start_script(qvl_scriptcontext& context)
{
    const hook_run run;
    qvl_scriptlimits::overrun stopped = qvl_scriptlimits::overrun::none;
    timed([&] { stopped = run_top_level(context); });
    if (stopped != qvl_scriptlimits::overrun::none)
        stop_script(context, stopped, "its top level");
    return stopped != qvl_scriptlimits::overrun::memory || limits->memory_has_room();
}

// The scripts of the device that still wait to start do not start: they
// leave the turns, and one report says how many.
void leave_out_waiting_starts(const qvl_iobase& device)
{
    std::vector<qvl_scriptcontext*> waiting;
    for (qvl_scriptcontext* context : turns) {
        if (context->device == &device && context->start_waiting)
            waiting.push_back(context);
    }
    for (qvl_scriptcontext* context : waiting)
        leave_turns(*context);
    qvl_scriptengine::report_scripts_left_out(device, static_cast<int>(waiting.size()));
}

void call_trigger(qvl_scriptcontext& context, float receiver_value)
{
    const hook_run run;
    JS::RootedValue argument(runtime, JS::NumberValue(receiver_value));
    JS::RootedValue result(runtime);
    bool fault = false;
    qvl_scriptlimits::overrun stopped = qvl_scriptlimits::overrun::none;
    timed([&] {
        call_hook(context, "on_trigger", JS::HandleValueArray(argument), &result, fault, stopped);
    });
    if (context.in_turns)
        context.repeat_armed = true;
    JS_MaybeGC(runtime);
    if (stopped != qvl_scriptlimits::overrun::none) {
        stop_script(context, stopped, "on_trigger");
    } else if (fault) {
        context.has_on_trigger = false;
        report_program_error();
    }
}

// on_repeat while armed, then on_always.
void call_frame_hooks(qvl_scriptcontext& context)
{
    bool fault = false;
    qvl_scriptlimits::overrun stopped = qvl_scriptlimits::overrun::none;
    const char* hook = "on_repeat";
    timed([&] {
        JS::RootedValue result(runtime);
        if (context.repeat_armed && context.has_on_repeat) {
            const bool succeeded = call_hook(context, hook, JS::HandleValueArray::empty(), &result, fault, stopped);
            context.repeat_armed = succeeded && keeps_repeating(result);
        }
        if (stopped == qvl_scriptlimits::overrun::none && context.has_on_always && context.in_turns) {
            hook = "on_always";
            call_hook(context, hook, JS::HandleValueArray::empty(), &result, fault, stopped);
        }
    });
    JS_MaybeGC(runtime);
    if (stopped != qvl_scriptlimits::overrun::none) {
        stop_script(context, stopped, hook);
    } else if (fault) {
        context.repeat_armed = false;
        context.has_on_repeat = false;
        context.has_on_always = false;
        report_program_error();
    }
}

// Whether the script's frame hooks are to be called: it has one, and its
// device dispatched.
bool frame_hooks_due(const qvl_scriptcontext& context)
{
    return (context.has_on_always || (context.repeat_armed && context.has_on_repeat)) &&
           dispatched_devices.count(context.device) != 0;
}

// The script's work of the frame, in order: its start, a trigger that
// waits, its frame hooks when its device dispatched. False when the frame's
// budget ran out before all of it was done.
bool take_turn(qvl_scriptcontext& context)
{
    if (context.start_waiting) {
        if (!budget.has_room(frame_counter))
            return false;
        if (!start_script(context))
            leave_out_waiting_starts(*context.device);
    }
    if (context.in_turns && context.trigger_waiting) {
        if (context.has_on_trigger && !budget.has_room(frame_counter))
            return false;
        context.trigger_waiting = false;
        if (context.has_on_trigger)
            call_trigger(context, context.trigger_value);
    }
    if (context.in_turns && frame_hooks_due(context)) {
        if (!budget.has_room(frame_counter))
            return false;
        call_frame_hooks(context);
    }
    return true;
}

// Whether the script has work in the frame's turns.
bool has_work_due(const qvl_scriptcontext& context)
{
    return context.in_turns && (context.start_waiting || context.trigger_waiting || frame_hooks_due(context));
}

// The scripts from the first one whose turn did not come waited for a later
// frame: at most once a minute the log names that one and counts the others.
void tell_slowed(std::vector<qvl_scriptcontext*>::const_iterator first, std::vector<qvl_scriptcontext*>::const_iterator end)
{
    const auto waited = std::count_if(first, end, [](const qvl_scriptcontext* context) { return has_work_due(*context); });
    if (waited == 0 || !budget.tell_slowed(global_clock))
        return;
    const qvl_scriptcontext& named = **std::find_if(first, end, [](const qvl_scriptcontext* context) {
        return has_work_due(*context);
    });
    QVL_INFO(wxString::Format("Script %s of the mapping line %s waits for its turn in a later frame, as do %ld other "
                              "scripts: the scripts took all of their %lld ms of the frame (its on_always and "
                              "on_repeat calls skip frames meanwhile). Make the scripts quicker to have them called "
                              "in every frame.",
                              named.name, named.mapping_line, static_cast<long>(waited - 1),
                              static_cast<long long>(qvl_scriptbudget::frame_budget_ms)));
}

// The frame's turns: the work that waits and the due frame hooks of every
// script, in turn order while the frame's budget lasts.
void take_turns()
{
    // A script may release others: each is looked at before its turn.
    const std::vector<qvl_scriptcontext*> order(turns.begin(), turns.end());
    const hook_run run;
    deferring = false;
    for (auto next = order.cbegin(); next != order.cend(); ++next) {
        qvl_scriptcontext* context = *next;
        if (!context->in_turns)
            continue;
        if (!take_turn(*context)) {
            deferring = true;
            tell_slowed(next, order.cend());
            break;
        }
        if (context->in_turns)
            turns.splice(turns.end(), turns, context->turn);
    }
}

} // namespace

void qvl_scriptengine::acquire_runtime()
{
    if (runtime_users++ > 0 || !start_engine())
        return;
    int time_limit_ms = 0;
    int memory_limit_mb = 0;
    {
        qvl_use<qvl_settings> settings;
        time_limit_ms = settings->get(qvl_ranges::script_time_limit_ms);
        memory_limit_mb = settings->get(qvl_ranges::script_memory_limit_mb);
    }
    const size_t memory_limit = size_t(memory_limit_mb) * bytes_per_mb;
    runtime = JS_NewContext(static_cast<uint32_t>(std::min<size_t>(memory_limit, UINT32_MAX)));
    if (runtime && !JS::InitSelfHostedCode(runtime)) {
        JS_DestroyContext(runtime);
        runtime = nullptr;
    }
    if (!runtime) {
        QVL_ERROR("Javascript: the script engine cannot start; scripts do not run");
        return;
    }
    limits = std::make_unique<qvl_scriptlimits>(runtime, time_limit_ms, memory_limit);
}

void qvl_scriptengine::release_runtime()
{
    if (runtime_users == 0 || --runtime_users > 0 || !runtime)
        return;
    forget_turns();
    retired_scripts.clear();
    limits.reset();
    JS_DestroyContext(runtime);
    runtime = nullptr;
}

bool qvl_scriptengine::compile_script(qvl_iobase& device, qvl_iomapline& line)
{
    release_script(line);
    if (line.script.empty() || !runtime)
        return true;
    line.context = new qvl_scriptcontext(runtime, device, "(JS for " + device.mapping_name() + ")",
                                         mapping_line_of(line), line.script.utf8_string());
    join_turns(*line.context);
    line.context->start_waiting = true;
    return !may_run_now() || start_script(*line.context);
}

void qvl_scriptengine::report_scripts_left_out(const qvl_iobase& device, int count)
{
    if (count == 0 || !limits)
        return;
    const wxString text = wxString::Format("%d more scripts of the mapping set %s were not started: %s", count,
                                           device.mapping_name(), reason_of(qvl_scriptlimits::overrun::memory));
    QVL_ERROR(text);
    show_in_console(text + "\n");
}

void qvl_scriptengine::release_script(qvl_iomapline& line)
{
    if (!line.context)
        return;
    leave_turns(*line.context);
    if (limits)
        limits->retire_global(line.context->global);
    std::unique_ptr<qvl_scriptcontext> context(line.context);
    if (running_hooks > 0)
        retired_scripts.push_back(std::move(context));
    line.context = nullptr;
    line.script.clear();
}

void qvl_scriptengine::run_trigger(qvl_iomapline& line, float receiver_value)
{
    qvl_scriptcontext* context = line.context;
    if (!context || !context->in_turns || !runtime)
        return;
    if (!context->start_waiting && !context->has_on_trigger)
        return;
    // The line is not touched after the call: the hook may reload the set.
    if (context->start_waiting || !may_run_now()) {
        context->trigger_waiting = true;
        context->trigger_value = receiver_value;
        return;
    }
    call_trigger(*context, receiver_value);
}

void qvl_scriptengine::frame_hooks_due(const qvl_iobase& device)
{
    dispatched_devices.insert(&device);
}

void qvl_scriptengine::run_frame_scripts()
{
    if (!runtime) {
        dispatched_devices.clear();
        return;
    }
    // While the memory has room only once the scripts that ended are
    // collected, the scripts' work waits for their collection.
    if (limits->making_room())
        deferring = true;
    else
        take_turns();
    // They are collected after the turns: starts that ran right after such
    // a collection took up to ten times as long.
    timed([] { limits->collect_retired(); });
    dispatched_devices.clear();
}

void qvl_scriptengine::flag_program_error()
{
    program_error = true;
}

void qvl_scriptengine::begin_program_work()
{
    if (limits)
        limits->begin_program_work();
}

void qvl_scriptengine::end_program_work()
{
    if (limits)
        limits->end_program_work();
}

void qvl_scriptengine::report_pending_error(JSContext* cx)
{
    if (!JS_IsExceptionPending(cx))
        return;
    JS::ExceptionStack exception(cx);
    if (!JS::StealPendingExceptionStack(cx, &exception))
        return;
    JS::ErrorReportBuilder builder(cx);
    if (!builder.init(cx, exception, JS::ErrorReportBuilder::WithSideEffects)) {
        JS_ClearPendingException(cx);
        return;
    }
    const JSErrorReport* report = builder.report();
    const char* message = report && report->message().c_str() ? report->message().c_str() : builder.toStringResult().c_str();
    wxString text = wxString::Format("A Javascript error occurred in Script %s, line %u:\n%s\n",
                                     wxString::FromUTF8(report && report->filename ? report->filename : "NULL"),
                                     report ? report->lineno : 0u, wxString::FromUTF8(message ? message : ""));
    const std::string bytes = text.utf8_string();
    if (bytes.size() > report_limit) {
        size_t kept = report_limit;
        while (kept > 0 && (static_cast<unsigned char>(bytes[kept]) & utf8_follower_mask) == utf8_follower)
            --kept;
        text = wxString::FromUTF8(bytes.data(), kept);
    }
    show_in_console(text);
}

void qvl_scriptengine::set_console(console registered)
{
    registered_console() = std::move(registered);
}

void qvl_scriptengine::print_to_console(const wxString& text)
{
    if (const console& shown = registered_console(); shown.print)
        shown.print(text);
}
