#pragma once
// What a command of the system prints, as a user would read it in a shell.
#include <optional>
#include <string>

// What the shell command prints on its standard output; nullopt when it
// cannot run or ends with a status other than 0.
std::optional<std::string> qvl_command_output(const std::string& command);
