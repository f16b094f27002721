#pragma once
// What a folder holds, to tell what a program changed in it: every file and
// folder below it with its size and time of change.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

using qvl_folder_state = std::map<std::string, std::pair<uintmax_t, std::filesystem::file_time_type>>;

// The state of the folder now.
qvl_folder_state qvl_state_of(const std::string& folder);

// The paths that are new, gone or changed between the two states.
std::vector<std::string> qvl_changed_paths(const qvl_folder_state& before, const qvl_folder_state& after);
