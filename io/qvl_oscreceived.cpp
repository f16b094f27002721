/*
 * Reads one OSC message in two independent ways and gives out its arguments only where both agree.
 * read() first runs the shape check, which yields one span (tag, offset, length) per argument,
 * then lets oscpack parse the same bytes and compares the two lists. From then on spans_ and
 * arguments_ are parallel, so one index serves both, and the typed accessors rest on that. Strings
 * and blobs come out as pointers into the caller's buffer; widget_message() copies their contents
 * instead.
 */
#include "io/qvl_oscreceived.h"

#include <cstring>
#include <string>
#include <utility>

std::optional<qvl_oscreceived> qvl_oscreceived::read(const char* data, size_t size)
{
    std::vector<qvl_oscpacketcheck::argument_span> spans;
    if (!qvl_oscpacketcheck::read_message(data, size, spans))
        return std::nullopt;
    // oscpack reports malformed input by throwing osc::Exception, also while the constructor walks
    // the arguments, so the construction has to stand inside the try.
    try {
        qvl_oscreceived received(data, std::move(spans), osc::ReceivedMessage(osc::ReceivedPacket(data, size)));
        // The counts are compared before the tags because the loop below indexes arguments_ by the
        // length of spans_. With 3 spans and 5 arguments the constructor stops at 4, which is
        // enough to differ here.
        if (received.arguments_.size() != received.spans_.size())
            return std::nullopt;
        for (size_t i = 0; i < received.spans_.size(); ++i) {
            if (received.arguments_[i].TypeTag() != received.spans_[i].tag)
                return std::nullopt;
        }
        return received;
    } catch (const osc::Exception&) {
        return std::nullopt;
    }
}

qvl_oscreceived::qvl_oscreceived(const char* data, std::vector<qvl_oscpacketcheck::argument_span> spans,
                                 const osc::ReceivedMessage& message)
    : data_(data), spans_(std::move(spans)), message_(message)
{
    // One more than the check found, at most: read() refuses the message then.
    for (auto argument = message_.ArgumentsBegin();
         argument != message_.ArgumentsEnd() && arguments_.size() <= spans_.size(); ++argument)
        arguments_.push_back(*argument);
}

char qvl_oscreceived::tag(size_t index) const
{
    return index < spans_.size() ? spans_[index].tag : '\0';
}

// A hit also proves that index is valid for spans_, as read() made both vectors equally long;
// string_at() and blob_at() use spans_[index] on that ground.
const osc::ReceivedMessageArgument* qvl_oscreceived::argument_of_type(size_t index, char type) const
{
    return index < arguments_.size() && arguments_[index].TypeTag() == type ? &arguments_[index] : nullptr;
}

std::optional<int32_t> qvl_oscreceived::int32_at(size_t index) const
{
    if (const osc::ReceivedMessageArgument* argument = argument_of_type(index, osc::INT32_TYPE_TAG))
        return argument->AsInt32();
    return std::nullopt;
}

std::optional<int64_t> qvl_oscreceived::int64_at(size_t index) const
{
    if (const osc::ReceivedMessageArgument* argument = argument_of_type(index, osc::INT64_TYPE_TAG))
        return argument->AsInt64();
    return std::nullopt;
}

std::optional<float> qvl_oscreceived::float_at(size_t index) const
{
    if (const osc::ReceivedMessageArgument* argument = argument_of_type(index, osc::FLOAT_TYPE_TAG))
        return argument->AsFloat();
    return std::nullopt;
}

std::optional<float> qvl_oscreceived::number_at(size_t index) const
{
    if (const std::optional<float> number = float_at(index))
        return number;
    // An int32 beyond 24 bits of magnitude can lose its last digits: 16777217 becomes 16777216.
    if (const std::optional<int32_t> number = int32_at(index))
        return static_cast<float>(*number);
    return std::nullopt;
}

const char* qvl_oscreceived::string_at(size_t index) const
{
    const osc::ReceivedMessageArgument* argument = argument_of_type(index, osc::STRING_TYPE_TAG);
    if (!argument)
        return nullptr;
    const char* text = argument->AsString();
    const qvl_oscpacketcheck::argument_span& span = spans_[index];
    // The pointer must be the very place the check found, and the terminator must lie within the
    // span, so that a caller's strlen cannot run past the argument.
    if (text != data_ + span.offset || !std::memchr(text, '\0', span.length))
        return nullptr;
    return text;
}

bool qvl_oscreceived::blob_at(size_t index, const uint8_t*& bytes, size_t& size) const
{
    const osc::ReceivedMessageArgument* argument = argument_of_type(index, osc::BLOB_TYPE_TAG);
    if (!argument)
        return false;
    const void* data = nullptr;
    osc::osc_bundle_element_size_t length = 0;
    argument->AsBlob(data, length);
    const qvl_oscpacketcheck::argument_span& span = spans_[index];
    // The span starts with the blob's own 32-bit size, so the data begins one word later and has
    // that much less room. In a span of 12 bytes a length of 8 passes and 9 is refused. The sign
    // is tested before the cast to size_t.
    if (data != data_ + span.offset + qvl_oscpacketcheck::word_size || length < 0 || static_cast<size_t>(length) > span.length - qvl_oscpacketcheck::word_size)
        return false;
    bytes = static_cast<const uint8_t*>(data);
    size = static_cast<size_t>(length);
    return true;
}

std::optional<uint32_t> qvl_oscreceived::first_word(size_t index) const
{
    if (index >= spans_.size() || spans_[index].length < qvl_oscpacketcheck::word_size)
        return std::nullopt;
    // Read as unsigned, so that a byte above 0x7f is not sign-extended into the higher ones. The
    // bytes 00 00 01 02 give 258.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data_ + spans_[index].offset);
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

qvl_oscmessage qvl_oscreceived::widget_message() const
{
    qvl_oscmessage converted{address(), {}};
    for (size_t i = 0; i < argument_count(); ++i) {
        const uint8_t* bytes = nullptr;
        size_t size = 0;
        // The order of the tests does not matter, since each accessor answers for a single type
        // tag. What none of them takes, an int64 for example, still adds a qvl_oscother, so the
        // later arguments keep their positions.
        if (const std::optional<int32_t> number = int32_at(i))
            converted.arguments.emplace_back(*number);
        else if (const std::optional<float> real = float_at(i))
            converted.arguments.emplace_back(*real);
        else if (const char* text = string_at(i))
            converted.arguments.emplace_back(std::string(text));
        else if (blob_at(i, bytes, size))
            converted.arguments.emplace_back(qvl_oscblob{std::vector<uint8_t>(bytes, bytes + size)});
        else
            converted.arguments.emplace_back(qvl_oscother{});
    }
    return converted;
}
