#pragma once
// An empty temporary folder, removed with everything in it when the object
// goes.
#include <string>

class qvl_temp_folder {
public:
    qvl_temp_folder();
    ~qvl_temp_folder();
    qvl_temp_folder(const qvl_temp_folder&) = delete;
    qvl_temp_folder& operator=(const qvl_temp_folder&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};
