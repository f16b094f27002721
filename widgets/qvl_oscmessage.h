#pragma once
// A received OSC message as widgets see it: its address and its arguments,
// each in the type it arrived with. Blobs keep their bytes; an argument of
// any other type keeps only its place.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct qvl_oscblob {
    std::vector<uint8_t> bytes;
};

struct qvl_oscother {};

using qvl_oscargument = std::variant<int32_t, float, std::string, qvl_oscblob, qvl_oscother>;

struct qvl_oscmessage {
    std::string address;
    std::vector<qvl_oscargument> arguments;

    // The argument that carries a value: the first, or the second after a
    // message id; false when it is missing or neither a float nor an int32.
    bool value_argument(bool has_message_id, float& value) const
    {
        const size_t index = has_message_id ? 1 : 0;
        if (index >= arguments.size())
            return false;
        if (const float* number = std::get_if<float>(&arguments[index])) {
            value = *number;
            return true;
        }
        if (const int32_t* number = std::get_if<int32_t>(&arguments[index])) {
            value = static_cast<float>(*number);
            return true;
        }
        return false;
    }
};
