#pragma once
// What the native functions of the script classes share: the guard that
// turns a fault of the program (a C++ exception) into a silent stop of the
// script that the device then reports, argument conversion, and the
// companion that each object of a script class carries in its first
// reserved slot.
#include "io/qvl_scriptengine.h"

#include <js/CallArgs.h>
#include <js/Object.h>
#include <wx/string.h>

#include <cstdint>

class qvl_jsnative {
public:
    // The reserved slot of an object's companion.
    static constexpr size_t companion_slot = 0;

    // A native function around the body, whose time counts as the
    // program's work. An exception the body lets out stops the script
    // without a script error and is flagged for the device.
    template <bool (*body)(JSContext*, JS::CallArgs&)>
    static bool guarded(JSContext* cx, unsigned argc, JS::Value* vp)
    {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        const program_work work;
        try {
            return body(cx, args);
        } catch (...) {
            qvl_scriptengine::flag_program_error();
            return false;
        }
    }

    // Exactly count arguments, each converted to a number into values.
    static bool numbers(JSContext* cx, const JS::CallArgs& args, unsigned count, double* values);
    // The value converted to a text. A text of more than max_length
    // characters throws std::length_error before it is copied.
    static bool text(JSContext* cx, JS::HandleValue value, wxString& result, size_t max_length = SIZE_MAX);
    // A script string of the text.
    static bool make_text(JSContext* cx, const wxString& text, JS::MutableHandleValue result);

    // Whether a constructor was called with "new"; a plain call is refused
    // with the script error.
    static bool constructing(JSContext* cx, const JS::CallArgs& args, const char* refusal);

    // The companion of the call's "this" when it is an object of the class
    // with a companion; else null, with the script error "no valid qvl
    // object".
    template <class T>
    static T* companion(JSContext* cx, const JS::CallArgs& args, const JSClass* of_class)
    {
        JSObject* self = args.thisv().isObject() ? &args.thisv().toObject() : nullptr;
        T* found = self && JS::GetClass(self) == of_class
                       ? JS::GetMaybePtrFromReservedSlot<T>(self, companion_slot)
                       : nullptr;
        if (!found)
            JS_ReportErrorASCII(cx, "no valid qvl object");
        return found;
    }

    // Gives the object its companion, which its class's finalizer deletes.
    template <class T>
    static void attach(JSObject* object, T* companion)
    {
        JS::SetReservedSlot(object, companion_slot, JS::PrivateValue(companion));
    }
    template <class T>
    static void finalize(JS::GCContext*, JSObject* object)
    {
        delete JS::GetMaybePtrFromReservedSlot<T>(object, companion_slot);
    }

private:
    struct program_work {
        program_work() { qvl_scriptengine::begin_program_work(); }
        ~program_work() { qvl_scriptengine::end_program_work(); }
        program_work(const program_work&) = delete;
        program_work& operator=(const program_work&) = delete;
    };
};
