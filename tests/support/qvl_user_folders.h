#pragma once
// The user's own folders of a test: while the object lives, the settings,
// the user's data and the cache of the program lie below the given folder
// ($XDG_CONFIG_HOME, $XDG_DATA_HOME and $XDG_CACHE_HOME point at its
// subfolders config/, data/ and cache/); the earlier values come back after.
#include <optional>
#include <string>
#include <utility>
#include <vector>

class qvl_user_folders {
public:
    explicit qvl_user_folders(const std::string& root);
    ~qvl_user_folders();
    qvl_user_folders(const qvl_user_folders&) = delete;
    qvl_user_folders& operator=(const qvl_user_folders&) = delete;

    // The program's folders below the root, without a final separator.
    std::string settings_folder() const { return root_ + "/config/quorvelle"; }
    std::string data_folder() const { return root_ + "/data/quorvelle"; }
    std::string cache_folder() const { return root_ + "/cache/quorvelle/cache"; }

private:
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Points the user's folders and the temporary folder ($TMPDIR) of the whole
// test process at temporary folders of its own, removed when the process
// ends, so that no test reaches the folders of the user who runs it nor the
// temporary files of programs that run beside it.
void qvl_use_private_user_folders();
