#pragma once
// A received OSC message as widgets see it: its address and its arguments,
// each in the type it arrived with.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

using qvl_oscargument = std::variant<int32_t, float, std::string>;

struct qvl_oscmessage {
    std::string address;
    std::vector<qvl_oscargument> arguments;
};
