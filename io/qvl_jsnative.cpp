/*
 * Converts between script values and C++ values for the native functions. Conversions go through
 * the engine and may run script code or fail; false then tells the caller to stop or to clear the
 * script error.
 */
#include "io/qvl_jsnative.h"

#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/String.h>

#include <stdexcept>

bool qvl_jsnative::numbers(JSContext* cx, const JS::CallArgs& args, unsigned count, double* values)
{
    // Unlike a failed conversion, a wrong count sets no script error.
    if (args.length() != count)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        if (!JS::ToNumber(cx, args[i], &values[i]))
            return false;
    }
    return true;
}

bool qvl_jsnative::text(JSContext* cx, JS::HandleValue value, wxString& result, size_t max_length)
{
    // Rooted because encoding allocates, and a collection could otherwise free or move the string.
    JS::RootedString string(cx, JS::ToString(cx, value));
    if (!string)
        return false;
    // Counts UTF-16 units, so the UTF-8 text can take more bytes than max_length.
    if (JS_GetStringLength(string) > max_length)
        throw std::length_error("a script text is longer than its room");
    const JS::UniqueChars bytes = JS_EncodeStringToUTF8(cx, string);
    if (!bytes)
        return false;
    result = wxString::FromUTF8(bytes.get());
    return true;
}

bool qvl_jsnative::make_text(JSContext* cx, const wxString& text, JS::MutableHandleValue result)
{
    const std::string bytes = text.utf8_string();
    JSString* string = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(bytes.data(), bytes.size()));
    if (!string)
        return false;
    result.setString(string);
    return true;
}

bool qvl_jsnative::constructing(JSContext* cx, const JS::CallArgs& args, const char* refusal)
{
    if (args.isConstructing())
        return true;
    JS_ReportErrorASCII(cx, "%s", refusal);
    return false;
}
