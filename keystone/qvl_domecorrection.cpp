#include "keystone/qvl_domecorrection.h"

#include "core/qvl_freeimage.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_log.h"
#include "core/qvl_pbo_guard.h"
#include "core/qvl_resources.h"
#include "core/qvl_shell.h"
#include "widgets/qvl_picturefile.h"

#include <wx/filename.h>
#include <wx/intl.h>

namespace {

const unsigned dome_units = 4;
const GLubyte full_byte = 255;
const GLubyte empty_byte = 0;
const int map_bits_per_pixel = 32;

// The warp map gives each pixel's source as two 16-bit numbers, x from the
// left and y from the top, over (0.5 x 65536) / 256 steps per render side
// from -0.5; a stand-in warp keeps every pixel in its own place.
const char* const dome_source = R"(
uniform vec2 rendersize;
uniform float warp_standin;
uniform sampler2DRect fbo_content;
uniform sampler2DRect qvl_tex_warpmap_png_qvl;
uniform sampler2DRect qvl_tex_blendmap_png_qvl;
uniform sampler2DRect qvl_tex_blackadjustmap_png_qvl;
void main(void)
{
    vec2 p = gl_TexCoord[0].st;
    vec4 black = texture2DRect(qvl_tex_blackadjustmap_png_qvl, p);
    vec4 warp = texture2DRect(qvl_tex_warpmap_png_qvl, p);
    vec4 blend = texture2DRect(qvl_tex_blendmap_png_qvl, p);
    vec2 offset = vec2((warp.r * 256.0 + warp.g) * 256.0, (warp.b * 256.0 + warp.a) * 256.0);
    offset = offset / (0.5 * 65536.0) - 0.5;
    offset = offset * rendersize;
    offset.y = rendersize.y - offset.y;
    if (warp_standin > 0.5)
        offset = p;
    vec4 color = texture2DRect(fbo_content, offset);
    color.rgb = color.rgb * blend.rgb;
    gl_FragColor = vec4(1.0 - (1.0 - color.rgb) * (1.0 - black.rgb), 1.0);
}
)";

// A rectangle texture of the pixels (B, G, R, A bytes), read at the texel
// under each pixel.
GLuint rectangle_texture(int width, int height, const void* pixels)
{
    const qvl_pbo_guard unbound(true);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

} // namespace

qvl_domecorrection::~qvl_domecorrection()
{
    for (size_t unit = 1; unit < samplers.size(); ++unit) {
        if (glIsTexture(samplers[unit].texture))
            glDeleteTextures(1, &samplers[unit].texture);
    }
    if (program != 0 && glIsProgram(program))
        glDeleteProgram(program);
}

wxString qvl_domecorrection::map_folder()
{
    return user_data_folder() + folder_name + wxFILE_SEP_PATH;
}

wxString qvl_domecorrection::find_map(const wxString& name)
{
    for (const wxString& folder : {map_folder(), resource_path(folder_name) + wxFILE_SEP_PATH}) {
        if (wxFileExists(folder + name))
            return folder + name;
    }
    return wxString();
}

GLuint qvl_domecorrection::load_dome_map(const wxString& name)
{
    const wxString path = find_map(name);
    if (path.empty())
        return 0;
    const wxCharBuffer file = path.fn_str();
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(file, 0);
    if (format == FIF_UNKNOWN)
        return 0;
    const qvl_freeimage_bitmap header(FreeImage_Load(format, file, FIF_LOAD_NOPIXELS));
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    if (!header || FreeImage_GetWidth(header.get()) > static_cast<unsigned>(largest) ||
        FreeImage_GetHeight(header.get()) > static_cast<unsigned>(largest))
        return 0;
    qvl_freeimage_bitmap picture(FreeImage_Load(format, file));
    if (picture && FreeImage_GetBPP(picture.get()) != map_bits_per_pixel)
        picture.reset(FreeImage_ConvertTo32Bits(picture.get()));
    if (!picture || !FreeImage_HasPixels(picture.get()) || FreeImage_GetWidth(picture.get()) == 0 ||
        FreeImage_GetHeight(picture.get()) == 0)
        return 0;
    return rectangle_texture(static_cast<int>(FreeImage_GetWidth(picture.get())),
                             static_cast<int>(FreeImage_GetHeight(picture.get())), FreeImage_GetBits(picture.get()));
}

const char* qvl_domecorrection::dome_shader_source()
{
    return dome_source;
}

void qvl_domecorrection::load_maps()
{
    maps_loaded = true;
    samplers[1].texture = load_dome_map(warp_map_name);
    warp_missing = samplers[1].texture == 0;
    if (warp_missing) {
        QVL_ERROR(wxString::Format(_("Dome projection correction: there is no readable warp map %s in %s; the "
                                     "output is not warped. Make the maps with the domeprojection Correction "
                                     "Wizard and restart."),
                                   warp_map_name, map_folder()));
        samplers[1].texture = rectangle_texture(1, 1, std::array<GLubyte, 4>{}.data());
    }
    samplers[2].texture = map_or_standin(blend_map_name, _("blend map"), full_byte);
    samplers[3].texture = map_or_standin(black_map_name, _("black-level map"), empty_byte);
}

// The map, or one pixel of the byte in every channel that stands in for it.
GLuint qvl_domecorrection::map_or_standin(const wxString& name, const wxString& meaning, GLubyte standin_byte)
{
    if (const GLuint texture = load_dome_map(name))
        return texture;
    QVL_ERROR(wxString::Format(_("Dome projection correction: there is no readable %s %s in %s; the output is "
                                 "shown without it. Make the maps with the domeprojection Correction Wizard and "
                                 "restart."),
                               meaning, name, map_folder()));
    const std::array<GLubyte, 4> pixel{standin_byte, standin_byte, standin_byte, standin_byte};
    return rectangle_texture(1, 1, pixel.data());
}

bool qvl_domecorrection::draw_dome_correction(GLuint canvas)
{
    if (!maps_loaded)
        load_maps();
    if (!glIsProgram(program))
        program = make_gl_program_with_fragment_shader(dome_source);
    samplers[0].texture = canvas;
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(program);
    glUniform2f(glGetUniformLocation(program, "rendersize"), static_cast<float>(width), static_cast<float>(height));
    glUniform1f(glGetUniformLocation(program, "warp_standin"), warp_missing ? 1.0f : 0.0f);
    for (unsigned unit = 0; unit < dome_units; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, samplers[unit].texture);
    }
    for (unsigned unit = 0; unit < dome_units; ++unit)
        glUniform1i(glGetUniformLocation(program, samplers[unit].name), static_cast<GLint>(unit));
    glColor4f(1, 1, 1, 1);
    draw_multitex_quad(dome_units, static_cast<float>(width), static_cast<float>(height), 0, 1);
    for (unsigned unit = dome_units; unit-- > 0;) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    glUseProgram(0);
    glPopAttrib();
    return true;
}
