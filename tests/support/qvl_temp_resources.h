#pragma once
// A temporary resources folder for a test: the program's config/config.xml,
// skin and the rest are looked up there while the object lives.
#include <string>

class qvl_temp_resources {
public:
    qvl_temp_resources();
    ~qvl_temp_resources();
    qvl_temp_resources(const qvl_temp_resources&) = delete;
    qvl_temp_resources& operator=(const qvl_temp_resources&) = delete;

    const std::string& folder() const { return folder_; }
    std::string config_file() const { return folder_ + "/config/config.xml"; }
    // Writes a file below the folder (creating its folders).
    void write(const std::string& relative, const std::string& content) const;
    std::string read(const std::string& relative) const;
    // Fills the folder with the source tree's resources but for their
    // settings, as a first start finds them (the demo show among them).
    void copy_shipped() const;
    // Copies the shipped layer and wipe modes and the empty effect: the
    // least the mixer draws a show with.
    void copy_shipped_mixing() const;

private:
    std::string folder_;
};
