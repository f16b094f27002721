/*
 * Builds a temporary root with a resources folder inside, points the program at it, and takes
 * everything down again in the destructor. The write and read functions only join a relative path
 * to one of the folders; the copy functions fill the resources folder from the source tree.
 */
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_resources.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <stdlib.h>

namespace {

void write_file(const std::filesystem::path& path, const std::string& content)
{
    // The parent folders come first, as opening a stream does not create them.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

} // namespace

qvl_temp_resources::qvl_temp_resources()
{
    char pattern[] = "/tmp/qvl-resources-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    root_ = pattern;
    folder_ = root_ + "/resources";
    std::filesystem::create_directory(folder_);
    user_ = std::make_unique<qvl_user_folders>(root_);
    set_resources_folder(wxString::FromUTF8(folder_));
}

qvl_temp_resources::~qvl_temp_resources()
{
    // Taken before the reset, since the path comes from the object about to go.
    const std::string settings = settings_folder();
    user_.reset();
    // Tests make folders read-only to see saves fail.
    std::error_code ignored;
    // Entries cannot be deleted from a folder without write permission, so the owner's rights come
    // back first.
    for (const std::string& folder : {folder_, settings})
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
}

void qvl_temp_resources::write(const std::string& relative, const std::string& content) const
{
    write_file(folder_ + "/" + relative, content);
}

std::string qvl_temp_resources::read(const std::string& relative) const
{
    return qvl_read_file(folder_ + "/" + relative);
}

void qvl_temp_resources::write_settings(const std::string& relative, const std::string& content) const
{
    write_file(settings_folder() + "/" + relative, content);
}

void qvl_temp_resources::write_user_data(const std::string& relative, const std::string& content) const
{
    write_file(data_folder() + "/" + relative, content);
}

std::string qvl_temp_resources::read_settings(const std::string& relative) const
{
    return qvl_read_file(settings_folder() + "/" + relative);
}

void qvl_temp_resources::copy_shipped_mixing() const
{
    for (const char* relative :
         {"layer-wipe-track/layermodes.txt", "layer-wipe-track/wipemodes.txt", "effects/0-No-Effect.fxpack"})
        write(relative, shipped_resource(relative));
}

void qvl_temp_resources::copy_shipped_effects() const
{
    // Overwriting lets this follow copy_shipped_mixing, which already puts one effect pack there.
    std::filesystem::copy(std::string(QVL_SOURCE_RESOURCES) + "/effects", folder_ + "/effects",
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

void qvl_temp_resources::copy_shipped() const
{
    // Nothing is overwritten here, so a file already present makes the copy throw: call it before
    // writing files that the shipped resources also hold.
    std::filesystem::copy(QVL_SOURCE_RESOURCES, folder_, std::filesystem::copy_options::recursive);
}
