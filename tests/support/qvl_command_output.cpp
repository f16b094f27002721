/*
 * Reads a shell command's output through a pipe to its end, then lets the exit status decide
 * whether the text counts.
 */
#include "tests/support/qvl_command_output.h"

#include <cstdio>

std::optional<std::string> qvl_command_output(const std::string& command)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        text.append(buffer, got);
    return pclose(pipe) == 0 ? std::optional<std::string>(text) : std::nullopt;
}
