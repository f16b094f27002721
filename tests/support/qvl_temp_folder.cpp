/*
 * Ties a fresh folder under /tmp to an object's life.
 */
#include "tests/support/qvl_temp_folder.h"

#include <filesystem>
#include <stdexcept>

#include <stdlib.h>

qvl_temp_folder::qvl_temp_folder()
{
    // An array, as mkdtemp writes the name into it.
    char pattern[] = "/tmp/qvl-folder-XXXXXX";
    if (!mkdtemp(pattern))
        throw std::runtime_error("no temporary folder");
    path_ = pattern;
}

qvl_temp_folder::~qvl_temp_folder()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}
