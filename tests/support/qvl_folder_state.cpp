/*
 * Takes a flat snapshot of a folder tree and compares two of them by path, so a renamed file
 * counts as one path gone and one new.
 */
#include "tests/support/qvl_folder_state.h"

qvl_folder_state qvl_state_of(const std::string& folder)
{
    qvl_folder_state state;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const bool file = entry.is_regular_file();
        // A directory has no portable size, so it is stored as 0 and only its time can differ.
        state[entry.path().string()] = {file ? entry.file_size() : 0, entry.last_write_time()};
    }
    return state;
}

std::vector<std::string> qvl_changed_paths(const qvl_folder_state& before, const qvl_folder_state& after)
{
    std::vector<std::string> changed;
    for (const auto& [path, state] : after) {
        const auto earlier = before.find(path);
        if (earlier == before.end() || earlier->second != state)
            changed.push_back(path);
    }
    for (const auto& [path, state] : before)
        if (after.count(path) == 0)
            changed.push_back(path);
    return changed;
}
