/*
 * Draws a canvas texture through a fragment shader that moves, dims and lifts its pixels by three
 * maps read from picture files. The first draw_dome_correction call loads the maps for the render
 * size of that moment, and later calls reuse them. A map of another size refuses the whole
 * correction, while a missing one is replaced by a single pixel without effect. Sampler 0 holds
 * the caller's canvas, samplers 1 to 3 the warp, blend and black-level maps. A false answer means
 * that nothing was drawn. Drawing and destruction need a current OpenGL context.
 */
#include "keystone/qvl_domecorrection.h"

#include "core/qvl_freeimage.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_log.h"
#include "core/qvl_log_only_errors.h"
#include "core/qvl_pbo_guard.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_resources.h"
#include "core/qvl_shell.h"

#include <wx/filename.h>
#include <wx/intl.h>

#include <cstdint>

namespace {

const unsigned dome_units = 4;
const GLubyte full_byte = 255;
const GLubyte empty_byte = 0;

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
    // With a pixel unpack buffer bound, glTexImage2D would take the pointer for an offset into
    // that buffer instead of reading the caller's memory.
    const qvl_pbo_guard unbound(true);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture);
    // No mixing of neighbouring texels: the warp map splits each coordinate into a high and a low
    // byte, and averaging each byte on its own would point to a wrong place.
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_RECTANGLE, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Unpack settings persist between calls, so earlier ones are overwritten here: rows are packed
    // without gaps at the texture's own width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
    return texture;
}

} // namespace

qvl_domecorrection::~qvl_domecorrection()
{
    // Starts at 1 because sampler 0 holds the canvas, which was handed in and is not owned here.
    // An unset texture 0 is passed over, since glIsTexture answers false for it.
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
    GLint largest = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
    qvl_picture_reader reader(path);
    const qvl_freeimage_bitmap picture = reader.acceptable(largest) ? reader.decode_32_bits() : nullptr;
    if (!picture)
        return 0;
    // The upload copies the pixels, so the bitmap may go at the return. FreeImage keeps the bottom
    // row first, which is also how OpenGL counts rows.
    return rectangle_texture(static_cast<int>(FreeImage_GetWidth(picture.get())),
                             static_cast<int>(FreeImage_GetHeight(picture.get())), FreeImage_GetBits(picture.get()));
}

// A map whose size cannot be read fits here: loading it fails and says so.
bool qvl_domecorrection::map_fits(const wxString& name, int width, int height)
{
    const wxString path = find_map(name);
    if (path.empty())
        return true;
    qvl_picture_reader reader(path);
    reader.acceptable();
    const int64_t stated_width = reader.stated_width();
    const int64_t stated_height = reader.stated_height();
    if (stated_width == 0 || (stated_width == width && stated_height == height))
        return true;
    QVL_ERROR(wxString::Format(_("Dome projection correction: the map %s is %lld x %lld pixels, but the output "
                                 "renders at %d x %d; the correction is left out and the output shown as it is. "
                                 "Make the maps at the render size with the domeprojection Correction Wizard and "
                                 "restart."),
                               path, static_cast<long long>(stated_width), static_cast<long long>(stated_height),
                               width, height));
    return false;
}

const char* qvl_domecorrection::dome_shader_source()
{
    // In this shader, warp bytes 128 and 0 arrive as about 0.502 and 0, giving 32896 / 32768 - 0.5
    // = 0.504 of the width, or about pixel 967 of 1920. The vertical result is turned over because
    // the map counts from the top and the texture from the bottom.
    return dome_source;
}

void qvl_domecorrection::load_maps(int width, int height)
{
    // Set first, so that maps which are refused or missing are not searched for and reported again
    // at the next draw.
    maps_loaded = true;
    maps_width = width;
    maps_height = height;
    // map_fits stands left of the ||, so it runs for each map and reports each misfit; the other
    // way round, the first refusal would skip the rest.
    for (const char* name : {warp_map_name, blend_map_name, black_map_name})
        maps_refused = !map_fits(name, width, height) || maps_refused;
    if (maps_refused)
        return;
    samplers[1].texture = load_dome_map(warp_map_name);
    warp_missing = samplers[1].texture == 0;
    // Assigned before map_or_standin runs, which can only turn it on: one real map is enough to
    // tie the correction to this size.
    sized_maps = !warp_missing;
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

// Whether the maps read fit the render size (stand-ins fit every size);
// when they stop fitting, that is reported once.
bool qvl_domecorrection::maps_fit(int width, int height)
{
    if (maps_refused)
        return false;
    const bool fit = !sized_maps || (width == maps_width && height == maps_height);
    if (!fit && !size_change_reported)
        QVL_ERROR(wxString::Format(_("Dome projection correction: the maps are made for %d x %d pixels, but the "
                                     "output now renders at %d x %d; the correction is left out until the render "
                                     "size is the maps' again."),
                                   maps_width, maps_height, width, height));
    // A return to the maps' size clears this, so the next change is reported anew.
    size_change_reported = !fit;
    return fit;
}

// The map, or one pixel of the byte in every channel that stands in for it.
GLuint qvl_domecorrection::map_or_standin(const wxString& name, const wxString& meaning, GLubyte standin_byte)
{
    if (const GLuint texture = load_dome_map(name)) {
        sized_maps = true;
        return texture;
    }
    QVL_ERROR(wxString::Format(_("Dome projection correction: there is no readable %s %s in %s; the output is "
                                 "shown without it. Make the maps with the domeprojection Correction Wizard and "
                                 "restart."),
                               meaning, name, map_folder()));
    const std::array<GLubyte, 4> pixel{standin_byte, standin_byte, standin_byte, standin_byte};
    return rectangle_texture(1, 1, pixel.data());
}

bool qvl_domecorrection::draw_dome_correction(GLuint canvas)
{
    // What the maps' reading finds goes to the log: no box while drawing.
    const qvl_log_only_errors in_drawing;
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    if (!maps_loaded)
        load_maps(width, height);
    if (!maps_fit(width, height))
        return false;
    if (!glIsProgram(program))
        program = make_gl_program_with_fragment_shader(dome_source);
    samplers[0].texture = canvas;
    // Saves the texture enables too, but not the bindings or the active unit, which the closing
    // loop resets by hand.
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
    // Counting down ends with unit 0 active for the drawing that follows; testing before the
    // decrement lets the unsigned counter stop after 0.
    for (unsigned unit = dome_units; unit-- > 0;) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    glUseProgram(0);
    glPopAttrib();
    return true;
}
