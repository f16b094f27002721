#include "io/qvl_scriptengine.h"

#include "core/qvl_log.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iomapline.h"
#include "io/qvl_jsproxies.h"
#include "io/qvl_scriptcontext.h"

#include <js/CompilationAndEvaluation.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/SourceText.h>

#include <cstdlib>
#include <map>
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

// The engine's heap for all scripts together. The engine refuses to grow
// past it (a script that does meets an "out of memory" error); its own
// garbage collection runs long before.
constexpr uint32_t heap_limit = JS::DefaultHeapMaxBytes;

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
int runtime_users = 0;
engine_phase phase = engine_phase::not_started;

// Per device, the scripts that evaluated without error, in the order of
// their contexts.
std::map<const qvl_iobase*, std::set<qvl_scriptcontext*>> script_states;

bool program_error = false;

// Scripts released while a hook runs go when the outermost hook returns.
int running_hooks = 0;
std::vector<std::unique_ptr<qvl_scriptcontext>> retired_scripts;

// At exit the runtime goes even while devices still hold it (devices that
// live as long as the process): its scripts end, the globals that lines
// still refer to are emptied with it, and the engine shuts down before the
// engine library's own static objects go (its helper threads still wait on
// them otherwise). Lines released later only free their emptied contexts.
void shut_down_engine()
{
    script_states.clear();
    retired_scripts.clear();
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

bool is_running(const qvl_iobase& device, qvl_scriptcontext* context)
{
    const auto states = script_states.find(&device);
    return states != script_states.end() && states->second.count(context) != 0;
}

bool defines(JSContext* cx, JS::HandleObject global, const char* name)
{
    bool found = false;
    return JS_HasProperty(cx, global, name, &found) && found;
}

bool evaluate(JSContext* cx, const qvl_scriptcontext& context, const std::string& source)
{
    JS::CompileOptions options(cx);
    options.setFileAndLine(context.name.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed))
        return false;
    JS::RootedValue result(cx);
    return JS::Evaluate(cx, options, text, &result);
}

// Calls the script's function; whether it succeeded. A fault of the program
// inside it is added to the fault flag.
bool call_hook(qvl_scriptcontext& context, const char* name, const JS::HandleValueArray& arguments,
               JS::MutableHandleValue result, bool& fault)
{
    JSAutoRealm realm(runtime, context.global);
    program_error = false;
    ++running_hooks;
    const bool succeeded = JS_CallFunctionName(runtime, context.global, name, arguments, result);
    if (!succeeded)
        qvl_scriptengine::report_pending_error(runtime);
    fault = fault || std::exchange(program_error, false);
    if (--running_hooks == 0)
        retired_scripts.clear();
    return succeeded;
}

// What on_repeat answers to go on: a whole number above 0, or any number
// the engine holds as floating point.
bool keeps_repeating(const JS::Value& answer)
{
    return (answer.isInt32() && answer.toInt32() > 0) || answer.isDouble();
}

void report_program_error()
{
    QVL_ERROR("Javascript error, stop execution");
}

} // namespace

void qvl_scriptengine::acquire_runtime()
{
    if (runtime_users++ > 0 || !start_engine())
        return;
    runtime = JS_NewContext(heap_limit);
    if (runtime && !JS::InitSelfHostedCode(runtime)) {
        JS_DestroyContext(runtime);
        runtime = nullptr;
    }
    if (!runtime)
        QVL_ERROR("Javascript: the script engine cannot start; scripts do not run");
}

void qvl_scriptengine::release_runtime()
{
    if (runtime_users == 0 || --runtime_users > 0 || !runtime)
        return;
    retired_scripts.clear();
    JS_DestroyContext(runtime);
    runtime = nullptr;
}

void qvl_scriptengine::compile_script(qvl_iobase& device, qvl_iomapline& line)
{
    release_script(device, line);
    if (line.script.empty() || !runtime)
        return;
    JSContext* cx = runtime;
    JS::RootedObject global(cx, qvl_jsproxies::new_global(cx));
    if (!global) {
        JS_ClearPendingException(cx);
        return;
    }
    auto context = std::make_unique<qvl_scriptcontext>(cx, global, "(JS for " + device.mapping_name().utf8_string() + ")");
    JSAutoRealm realm(cx, global);
    if (!qvl_jsproxies::init_global(cx, global)) {
        JS_ClearPendingException(cx);
        return;
    }
    line.context = context.release();
    program_error = false;
    if (!evaluate(cx, *line.context, line.script.utf8_string())) {
        report_pending_error(cx);
        if (std::exchange(program_error, false))
            report_program_error();
        return;
    }
    line.context->has_on_trigger = defines(cx, global, "on_trigger");
    line.context->has_on_repeat = defines(cx, global, "on_repeat");
    line.context->has_on_always = defines(cx, global, "on_always");
    script_states[&device].insert(line.context);
}

void qvl_scriptengine::release_script(qvl_iobase& device, qvl_iomapline& line)
{
    if (!line.context)
        return;
    const auto states = script_states.find(&device);
    if (states != script_states.end()) {
        states->second.erase(line.context);
        if (states->second.empty())
            script_states.erase(states);
    }
    std::unique_ptr<qvl_scriptcontext> context(line.context);
    if (running_hooks > 0)
        retired_scripts.push_back(std::move(context));
    line.context = nullptr;
    line.script.clear();
}

void qvl_scriptengine::run_trigger(qvl_iobase& device, qvl_iomapline& line, float receiver_value)
{
    qvl_scriptcontext* context = line.context;
    if (!context || !context->has_on_trigger || !runtime)
        return;
    // The line is not touched after the call: the hook may reload the set.
    JS::RootedValue argument(runtime, JS::NumberValue(receiver_value));
    JS::RootedValue result(runtime);
    bool fault = false;
    call_hook(*context, "on_trigger", JS::HandleValueArray(argument), &result, fault);
    if (is_running(device, context))
        context->repeat_armed = true;
    JS_MaybeGC(runtime);
    if (fault) {
        context->has_on_trigger = false;
        report_program_error();
    }
}

void qvl_scriptengine::run_frame_hooks(qvl_iobase& device)
{
    const auto states = script_states.find(&device);
    if (states == script_states.end() || !runtime)
        return;
    // A hook may release scripts of the device: each is looked up before it runs.
    const std::set<qvl_scriptcontext*> contexts = states->second;
    for (qvl_scriptcontext* context : contexts) {
        if (!is_running(device, context))
            continue;
        bool fault = false;
        JS::RootedValue result(runtime);
        if (context->repeat_armed && context->has_on_repeat) {
            const bool succeeded = call_hook(*context, "on_repeat", JS::HandleValueArray::empty(), &result, fault);
            context->repeat_armed = succeeded && keeps_repeating(result);
        }
        if (context->has_on_always && is_running(device, context))
            call_hook(*context, "on_always", JS::HandleValueArray::empty(), &result, fault);
        JS_MaybeGC(runtime);
        if (fault) {
            context->repeat_armed = false;
            context->has_on_repeat = false;
            context->has_on_always = false;
            report_program_error();
        }
    }
}

void qvl_scriptengine::flag_program_error()
{
    program_error = true;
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
    if (const console& shown = registered_console(); shown.show)
        shown.show(true);
    print_to_console(report_separator + text);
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
