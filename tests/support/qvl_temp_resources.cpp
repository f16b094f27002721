#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_resources.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <stdlib.h>

qvl_temp_resources::qvl_temp_resources()
{
    char pattern[] = "/tmp/qvl-resources-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    folder_ = pattern;
    set_resources_folder(wxString::FromUTF8(folder_));
}

qvl_temp_resources::~qvl_temp_resources()
{
    std::error_code ignored;
    std::filesystem::permissions(folder_ + "/config", std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(folder_, ignored);
}

void qvl_temp_resources::write(const std::string& relative, const std::string& content) const
{
    const std::filesystem::path path = folder_ + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string qvl_temp_resources::read(const std::string& relative) const
{
    return qvl_read_file(folder_ + "/" + relative);
}

void qvl_temp_resources::copy_shipped_mixing() const
{
    for (const char* relative :
         {"layer-wipe-track/layermodes.txt", "layer-wipe-track/wipemodes.txt", "effects/0-No-Effect.fxpack"})
        write(relative, shipped_resource(relative));
}

void qvl_temp_resources::copy_shipped() const
{
    const std::filesystem::path shipped(QVL_SOURCE_RESOURCES);
    for (const auto& entry : std::filesystem::directory_iterator(shipped))
        if (entry.path().filename() != "config")
            std::filesystem::copy(entry.path(), std::filesystem::path(folder_) / entry.path().filename(),
                                  std::filesystem::copy_options::recursive);
}
