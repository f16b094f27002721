#include "tests/media/qvl_media_test.h"

#include "widgets/qvl_widgetregistry.h"

#include <filesystem>

qvl_media_test::qvl_media_test() : media_folder(resources.folder() + "/media")
{
    std::filesystem::create_directories(media_folder);
    qvl_widgetregistry::create(); // clips and the editor's lists are widgets
    // The media of these tests are files alone: no live source opens at the start.
    settings->set_bool("/media/live/", "open", false);
    manager = std::make_unique<qvl_mediamanager>();
}

qvl_media_test::~qvl_media_test()
{
    manager.reset();
    qvl_widgetregistry::destroy();
}

wxString qvl_media_test::media_path(const std::string& relative) const
{
    return wxString::FromUTF8(media_folder + "/" + relative);
}

std::vector<unsigned char> texture_bgra(GLuint texture, int width, int height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    GLint texture_width = 0, texture_height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texture_width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texture_height);
    std::vector<unsigned char> rectangle;
    if (width > texture_width || height > texture_height)
        return rectangle; // a smaller texture (the black one) holds no such rectangle
    std::vector<unsigned char> texels(size_t(texture_width) * texture_height * 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
    for (int y = 0; y < height; ++y)
        rectangle.insert(rectangle.end(), texels.begin() + long(y) * texture_width * 4,
                         texels.begin() + (long(y) * texture_width + width) * 4);
    return rectangle;
}
