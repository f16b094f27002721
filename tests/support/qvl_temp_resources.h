#pragma once
// A temporary resources folder for a test, and temporary user folders beside
// it: while the object lives the program looks up its skin and the rest in
// the resources folder and keeps its settings (config.xml), its sets and its
// frame cache in the user folders.
#include "tests/support/qvl_user_folders.h"

#include <memory>
#include <string>

class qvl_temp_resources {
public:
    qvl_temp_resources();
    ~qvl_temp_resources();
    qvl_temp_resources(const qvl_temp_resources&) = delete;
    qvl_temp_resources& operator=(const qvl_temp_resources&) = delete;

    // The resources folder.
    const std::string& folder() const { return folder_; }
    // The user's folders of the program: settings, data (sets, shows, the
    // last set) and the frame cache.
    std::string settings_folder() const { return user_->settings_folder(); }
    std::string data_folder() const { return user_->data_folder(); }
    std::string cache_folder() const { return user_->cache_folder(); }
    std::string config_file() const { return settings_folder() + "/config.xml"; }
    // Writes a file below the resources folder (creating its folders).
    void write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;
    // The same in the settings folder.
    void write_settings(const std::string& relative, const std::string& content) const;
    std::string read_settings(const std::string& relative) const;
    // The same in the user's data folder.
    void write_user_data(const std::string& relative, const std::string& content) const;
    // Fills the folder with the source tree's resources, as a first start
    // finds them (the demo show among them).
    void copy_shipped() const;
    // Copies the shipped layer and wipe modes and the empty effect: the
    // least the mixer draws a show with.
    void copy_shipped_mixing() const;
    // Copies the shipped effect packs, the system packs among them.
    void copy_shipped_effects() const;

private:
    std::string root_;
    std::string folder_;
    std::unique_ptr<qvl_user_folders> user_;
};
