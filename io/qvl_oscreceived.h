#pragma once
// A received OSC message as the handlers read it. The OSC reader takes it
// only once the shape check (which follows the reader's own rules) has
// passed it, and the two must find the same arguments; every argument is
// then read through an accessor that checks its type and that its bytes lie
// inside the message, and gives nothing otherwise.
#include "io/qvl_oscpacketcheck.h"
#include "widgets/qvl_oscmessage.h"

#include <oscpack/osc/OscReceivedElements.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class qvl_oscreceived {
public:
    // None when the bytes are no message the reader takes. The message reads
    // the bytes, which must outlive it.
    static std::optional<qvl_oscreceived> read(const char* data, size_t size);

    const char* address() const { return message_.AddressPattern(); }
    size_t argument_count() const { return spans_.size(); }
    // The argument's type tag; '\0' past the last argument.
    char tag(size_t index) const;

    std::optional<int32_t> int32_at(size_t index) const;
    std::optional<int64_t> int64_at(size_t index) const;
    std::optional<float> float_at(size_t index) const;
    // A float, or an int32 as a float.
    std::optional<float> number_at(size_t index) const;
    // The string, ending inside the message; nullptr for any other argument.
    const char* string_at(size_t index) const;
    // The blob's bytes, all inside the message; false for any other argument.
    bool blob_at(size_t index, const uint8_t*& bytes, size_t& size) const;
    // The argument's first 32-bit word (big-endian) whatever its type; none
    // for an argument without bytes.
    std::optional<uint32_t> first_word(size_t index) const;

    // The message as widgets see it.
    qvl_oscmessage widget_message() const;

private:
    qvl_oscreceived(const char* data, std::vector<qvl_oscpacketcheck::argument_span> spans,
                    const osc::ReceivedMessage& message);
    // The reader's argument when it is of the type, else none.
    const osc::ReceivedMessageArgument* argument_of_type(size_t index, char type) const;

    const char* data_;
    std::vector<qvl_oscpacketcheck::argument_span> spans_;
    osc::ReceivedMessage message_;
    std::vector<osc::ReceivedMessageArgument> arguments_;
};
