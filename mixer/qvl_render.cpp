#include "mixer/qvl_render.h"

#include "app/qvlApp.h"
#include "app/qvl_utils.h"

#include <vector>

namespace {

GLuint black_texture(int width, int height)
{
    const std::vector<GLubyte> black(static_cast<size_t>(width) * height * 4, 0);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, black.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texture;
}

} // namespace

qvl_render::qvl_render()
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    const int texture_width = static_cast<int>(next_pow2(static_cast<unsigned>(width)));
    const int texture_height = static_cast<int>(next_pow2(static_cast<unsigned>(height)));
    composite_ = black_texture(texture_width, texture_height);
    output_ = black_texture(texture_width, texture_height);
}

qvl_render::~qvl_render()
{
    glDeleteTextures(1, &composite_);
    glDeleteTextures(1, &output_);
}

void qvl_render::bind_output_texture(bool composite) const
{
    glBindTexture(GL_TEXTURE_2D, output_texture(composite));
}

void qvl_render::request_screenshot(const wxString& file_name)
{
    screenshot_name_ = file_name;
    screenshot_requested_ = true;
}
