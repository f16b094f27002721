#include "io/qvl_jsoscmessage.h"

#include "io/qvl_jsnative.h"
#include "io/qvl_osc.h"

#include <js/Array.h>
#include <js/Conversions.h>
#include <jsapi.h>
#include <oscpack/osc/OscOutboundPacketStream.h>

#include <cmath>
#include <vector>

namespace {

// host, port, address, type tags
constexpr unsigned fixed_arguments = 4;
// A type-tag character above this ends the tags.
constexpr wxUniChar::value_type last_tag_character = 127;

const char* const not_enough_arguments =
    "send_osc error: not enough arguments (host/port/adresspattern/typetags + values)";
const char* const unreadable_port = "send_osc error: cannot read port number";
const char* const unknown_tag = "send_osc error:  unknown type tag ( not 'i' or 'd' or 'c' or 'b'";
const char* const unreadable_value = "send_osc error: cannot read argument value";

enum class added { value, unreadable, unknown_tag };

// The ports a datagram may go to.
constexpr int32_t lowest_port = 1;
constexpr int32_t highest_port = 65535;

// The value as a whole number of 32 bits (a fraction cut off); false for a
// value that is no number ("x", undefined, an object, a symbol) or an
// infinite one, which would otherwise count as 0.
bool whole_number(JSContext* cx, JS::HandleValue value, int32_t& number)
{
    double read = 0;
    if (!JS::ToNumber(cx, value, &read) || !std::isfinite(read))
        return false;
    number = JS::ToInt32(read);
    return true;
}

// The port the value names; false when it names none.
bool port_number(JSContext* cx, JS::HandleValue value, int32_t& port)
{
    return whole_number(cx, value, port) && port >= lowest_port && port <= highest_port;
}

// The room left in the packet; a value that needs more throws.
size_t room_of(const osc::OutboundPacketStream& stream)
{
    return stream.Capacity() - stream.Size();
}

// The low byte of each element of an array; none for a value that is no
// array. An element that does not convert counts 0. An array longer than
// the room throws before anything is copied.
bool blob_bytes(JSContext* cx, JS::HandleValue value, size_t room, std::vector<char>& bytes, bool& is_array)
{
    if (!JS::IsArrayObject(cx, value, &is_array))
        return false;
    if (!is_array)
        return true;
    JS::RootedObject array(cx, &value.toObject());
    uint32_t length = 0;
    if (!JS::GetArrayLength(cx, array, &length))
        return false;
    if (length > room)
        throw osc::OutOfBufferMemoryException();
    bytes.reserve(length);
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        int32_t number = 0;
        if (!JS_GetElement(cx, array, i, &element) || !JS::ToInt32(cx, element, &number)) {
            JS_ClearPendingException(cx);
            number = 0;
        }
        bytes.push_back(static_cast<char>(number & 0xFF));
    }
    return true;
}

added add_value(JSContext* cx, wxUniChar tag, JS::HandleValue value, osc::OutboundPacketStream& stream)
{
    switch (static_cast<char>(tag)) {
    case 'i': {
        int32_t number = 0;
        if (!whole_number(cx, value, number))
            return added::unreadable;
        stream << static_cast<osc::int32>(number);
        return added::value;
    }
    case 'd': {
        double number = 0;
        if (!JS::ToNumber(cx, value, &number))
            return added::unreadable;
        stream << static_cast<float>(number);
        return added::value;
    }
    case 'c': {
        wxString text;
        if (!qvl_jsnative::text(cx, value, text, room_of(stream)))
            return added::unreadable;
        stream << text.utf8_string().c_str();
        return added::value;
    }
    case 'b': {
        std::vector<char> bytes;
        bool is_array = false;
        if (!blob_bytes(cx, value, room_of(stream), bytes, is_array))
            return added::unreadable;
        if (is_array)
            stream << osc::Blob(bytes.data(), static_cast<osc::osc_bundle_element_size_t>(bytes.size()));
        return added::value;
    }
    default:
        return added::unknown_tag;
    }
}

// The script line that sends, for the log: "send_osc at line 3 of the
// script (JS for keyboardmappings)".
wxString caller(JSContext* cx)
{
    JS::AutoFilename script;
    unsigned line = 0;
    if (!JS::DescribeScriptedCaller(cx, &script, &line) || !script.get())
        return "a script's send_osc";
    return wxString::Format("send_osc at line %u of the script %s", line, wxString::FromUTF8(script.get()));
}

} // namespace

bool qvl_jsoscmessage::send(JSContext* cx, const JS::CallArgs& args, wxString& result)
{
    if (args.length() < fixed_arguments) {
        result = not_enough_arguments;
        return true;
    }
    wxString host;
    wxString address;
    wxString tags;
    int32_t port = 0;
    if (!qvl_jsnative::text(cx, args[0], host, qvl_osc::packet_room) ||
        !qvl_jsnative::text(cx, args[2], address, qvl_osc::packet_room) ||
        !qvl_jsnative::text(cx, args[3], tags, qvl_osc::packet_room))
        return false;
    if (!port_number(cx, args[1], port)) {
        JS_ClearPendingException(cx);
        result = unreadable_port;
        return true;
    }
    if (args.length() < fixed_arguments + tags.length()) {
        result = not_enough_arguments;
        return true;
    }
    std::vector<char> buffer(qvl_osc::packet_room);
    osc::OutboundPacketStream stream(buffer.data(), buffer.size());
    stream << osc::BeginBundle(qvl_osc::time_tag_now) << osc::BeginMessage(address.utf8_string().c_str());
    for (size_t i = 0; i < tags.length() && tags[i].GetValue() <= last_tag_character; ++i) {
        switch (add_value(cx, tags[i], args[fixed_arguments + i], stream)) {
        case added::value:
            break;
        case added::unreadable:
            JS_ClearPendingException(cx);
            result = unreadable_value;
            return true;
        case added::unknown_tag:
            result = unknown_tag;
            return true;
        }
    }
    stream << osc::EndMessage << osc::EndBundle;
    if (qvl_osc* osc = qvl_osc::instance())
        osc->send_to_host(host, port, stream.Data(), stream.Size(), caller(cx));
    result = host;
    return true;
}
