#include "tests/media/qvl_media_test.h"

#include <filesystem>

qvl_media_test::qvl_media_test() : media_folder(resources.folder() + "/media")
{
    std::filesystem::create_directories(media_folder);
    manager = std::make_unique<qvl_mediamanager>();
}

qvl_media_test::~qvl_media_test()
{
    manager.reset();
}

wxString qvl_media_test::media_path(const std::string& relative) const
{
    return wxString::FromUTF8(media_folder + "/" + relative);
}
