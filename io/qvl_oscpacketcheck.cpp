/*
 * Walks received OSC bytes by their sizes and type tags, and refuses data whose parts would run
 * past its end. Bundles and messages are checked apart: is_well_formed_bundle follows the element
 * sizes and calls itself for nested bundles, while read_message goes through address, type tags
 * and arguments in turn. Both move an offset that stays a multiple of the word size and never
 * passes the end, which is what makes the unsigned subtractions from the size sound.
 */
#include "io/qvl_oscpacketcheck.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr size_t osc_word = qvl_oscpacketcheck::word_size;
constexpr char bundle_marker[] = "#bundle";
// The marker with its zero byte, then the 8-byte time tag.
constexpr size_t bundle_header = sizeof bundle_marker + 8;

// Reads a big-endian number, so the bytes 0, 0, 1, 44 give 300. The bytes are taken as unsigned
// because a negative char would spread its sign over the higher bits.
uint32_t read_word(const char* data)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// Rounds up to whole words: 5 gives 8, and 8 stays 8. The mask works only while the word size is a
// power of two.
size_t padded(size_t length)
{
    return (length + osc_word - 1) & ~(osc_word - 1);
}

} // namespace

// As the reader tells them apart: by the first character.
bool qvl_oscpacketcheck::is_bundle(const char* data, size_t size)
{
    return size > 0 && data[0] == '#';
}

bool qvl_oscpacketcheck::is_well_formed_bundle(const char* data, size_t size, int depth)
{
    if (depth >= max_bundle_depth || size < bundle_header || size % osc_word != 0 ||
        std::memcmp(data, bundle_marker, sizeof bundle_marker) != 0)
        return false;
    size_t at = bundle_header;
    // A bare header of 16 bytes passes as an empty bundle. With 28 bytes, the size word lies at 16
    // and an element of 8 bytes at 20, which ends exactly at 28. As offset and size are both
    // multiples of four, a whole size word is left whenever the loop goes on.
    while (at < size) {
        const uint32_t element_size = read_word(data + at);
        at += osc_word;
        if (element_size == 0 || element_size % osc_word != 0 || element_size > size - at)
            return false;
        if (is_bundle(data + at, element_size) && !is_well_formed_bundle(data + at, element_size, depth + 1))
            return false;
        at += element_size;
    }
    return true;
}

bool qvl_oscpacketcheck::is_well_formed_message(const char* data, size_t size)
{
    std::vector<argument_span> arguments;
    return read_message(data, size, arguments);
}

// For "/a" with the tags ",i" and one number, 12 bytes in all, the address takes 4 and the tags 4,
// so the span is tag i, offset 8, length 4. Offsets count from the start of the message. After a
// false return the list may hold the arguments read so far. Bytes left over after the last
// argument are accepted.
bool qvl_oscpacketcheck::read_message(const char* data, size_t size, std::vector<argument_span>& arguments)
{
    arguments.clear();
    if (size == 0 || size % osc_word != 0)
        return false;
    const size_t address_length = padded_string_length(data, size);
    if (address_length == 0)
        return false;
    size_t at = address_length;
    if (at == size)
        return true; // no type tags: a message without arguments
    if (data[at] != ',')
        return false;
    const char* tags = data + at + 1;
    if (*tags == '\0')
        return true; // a comma alone: the reader looks no further
    const size_t tags_length = padded_string_length(data + at, size - at);
    if (tags_length == 0 || !arrays_close(tags))
        return false;
    at += tags_length;
    for (const char* tag = tags; *tag; ++tag) {
        size_t length = 0;
        if (!argument_length(*tag, data + at, size - at, length))
            return false;
        arguments.push_back({*tag, at, length});
        at += length;
    }
    return true;
}

// Where the reader finds the end: a string that begins with its zero byte
// takes one word; any other ends with the first word whose last byte is zero.
size_t qvl_oscpacketcheck::padded_string_length(const char* data, size_t size)
{
    if (size < osc_word)
        return 0;
    if (data[0] == '\0')
        return osc_word;
    // Looks at the last byte of each word only: "abc" ends within 4 bytes, while "abcd" needs a
    // second word and gives 8.
    for (size_t last = osc_word - 1; last < size; last += osc_word) {
        if (data[last] == '\0')
            return last + 1;
    }
    return 0;
}

bool qvl_oscpacketcheck::arrays_close(const char* tags)
{
    unsigned int level = 0;
    for (const char* tag = tags; *tag; ++tag) {
        if (*tag == '[')
            ++level;
        else if (*tag == ']')
            --level;
    }
    return level == 0;
}

bool qvl_oscpacketcheck::argument_length(char tag, const char* data, size_t size, size_t& length)
{
    switch (tag) {
    case 'T': case 'F': case 'N': case 'I': case '[': case ']':
        length = 0;
        return true;
    case 'i': case 'f': case 'c': case 'r': case 'm':
        length = osc_word;
        break;
    case 'h': case 't': case 'd':
        length = 2 * osc_word;
        break;
    case 's': case 'S':
        length = padded_string_length(data, size);
        return length != 0;
    case 'b':
        if (size < osc_word)
            return false;
        length = read_word(data);
        // Compared before padding, so that a huge announced length cannot wrap in the sum below. A
        // blob of 5 bytes takes 4 + 8 = 12.
        if (length > size - osc_word)
            return false;
        length = osc_word + padded(length);
        break;
    // The length of an unknown tag cannot be told, so the place of the arguments after it could
    // not be found either.
    default:
        return false;
    }
    return length <= size;
}
