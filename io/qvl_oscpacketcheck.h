#pragma once
// The shape checks of received OSC data before the OSC reader looks at it.
// The frame check of a bundle: every element's size lies within its bundle,
// nested bundles included; messages inside are not looked into, so that a
// malformed one spares the others. The message check: the address and the
// type tags end inside the message and every argument the tags announce
// fits the bytes that are left. Data that passes can be read without
// reading past its end.
#include <cstddef>

class qvl_oscpacketcheck {
public:
    // Bundles nested deeper than this are refused.
    static constexpr int max_bundle_depth = 32;

    // Data the reader takes for a bundle (it begins with "#").
    static bool is_bundle(const char* data, size_t size);
    static bool is_well_formed_bundle(const char* data, size_t size, int depth = 0);
    static bool is_well_formed_message(const char* data, size_t size);
    // The bytes an argument of the type tag takes at data, false when it
    // does not fit in size bytes; tags that carry no bytes take 0.
    static bool argument_length(char tag, const char* data, size_t size, size_t& length);

private:
    // The padded length of the string that begins at data, or 0 when it does
    // not end within size bytes.
    static size_t padded_string_length(const char* data, size_t size);
};
