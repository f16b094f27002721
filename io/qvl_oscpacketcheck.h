#pragma once
// The shape checks of received OSC data before the OSC reader looks at it,
// by the reader's own rules. The frame check of a bundle: every element's
// size lies within its bundle, nested bundles included; messages inside are
// not looked into, so that a malformed one spares the others. The message
// check: the address and the type tags end inside the message where the
// reader ends them (at the first four-byte word whose last byte is zero, so
// that a padding byte that is not zero does not end a string), the type tags
// are those before their first zero byte, and every argument they announce
// fits the bytes that are left. Data that passes is read by the reader
// exactly as the check read it, without reading past its end.
#include <cstddef>
#include <vector>

class qvl_oscpacketcheck {
public:
    // Sizes and strings come in words of this many bytes.
    static constexpr size_t word_size = 4;
    // Bundles nested deeper than this are refused.
    static constexpr int max_bundle_depth = 32;

    // Where an argument's bytes lie in its message.
    struct argument_span {
        char tag = 0;
        size_t offset = 0;
        size_t length = 0;
    };

    // Data the reader takes for a bundle (it begins with "#").
    static bool is_bundle(const char* data, size_t size);
    static bool is_well_formed_bundle(const char* data, size_t size, int depth = 0);
    static bool is_well_formed_message(const char* data, size_t size);
    // The same, giving each argument's bytes as the reader finds them.
    static bool read_message(const char* data, size_t size, std::vector<argument_span>& arguments);
    // The bytes an argument of the type tag takes at data, false when it
    // does not fit in size bytes; tags that carry no bytes take 0.
    static bool argument_length(char tag, const char* data, size_t size, size_t& length);

private:
    // The length of the string that begins at data up to the next four-byte
    // boundary after its end as the reader finds it, or 0 when it does not
    // end within size bytes.
    static size_t padded_string_length(const char* data, size_t size);
    // Whether the arrays the type tags open are closed, counted as the
    // reader counts them.
    static bool arrays_close(const char* tags);
};
