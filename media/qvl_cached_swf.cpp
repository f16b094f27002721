/*
 * Plays a Flash movie by rendering it into a texture. Opening reads the movie's header, settles
 * the stage size and frame format and makes the movie instance. Each frame load then takes a frame
 * texture, moves the movie on by the clock time since the previous load and draws it there; a
 * texture request merely hands out that texture, so the load has to come first. Mouse and variable
 * calls reach the same instance and do nothing without one.
 */
#include "media/qvl_cached_swf.h"

#include "core/qvl_globals.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_show_file.h"
#include "core/qvl_texturepool.h"
#include "media/qvl_cached_pic.h"
#include "platform/qvl_swfinstance.h"

#include <algorithm>
#include <cmath>

namespace {

// Only these two codes are told apart: any other state reaches the movie as a released button.
enum mouse_state { mouse_press = 0, mouse_left = 3 };

const double rgba_bytes = 4;

// The stage's size in pixels, scaled down to what a picture may be and
// keeping its shape: no side longer than the largest texture, no more bytes
// than a picture keeps as a plain texture. Vector drawings lose nothing by
// that; a huge stage would take gigabytes and seconds for every frame.
void limit_stage(int& width, int& height)
{
    GLint max_edge = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_edge);
    const double pixels = double(width) * double(height);
    // Both sides must be at least 1 here, as they are divisors. The root turns a ratio of areas
    // into one of sides: with a limit of 16,000,000 bytes, a 4000 x 4000 stage gets sqrt(4,000,000
    // / 16,000,000) = 0.5 and becomes 2000 x 2000. The 1.0 keeps small stages from growing.
    const double scale = std::min({1.0, double(max_edge) / double(std::max(width, height)),
                                   std::sqrt(double(static_texture_limit()) / rgba_bytes / pixels)});
    width = std::max(1, int(double(width) * scale));
    height = std::max(1, int(double(height) * scale));
}

} // namespace

qvl_cached_swf::qvl_cached_swf()
{
    kind = media_kind_swf;
    // Needs a current OpenGL context, as does the destructor.
    glGenFramebuffers(1, &framebuffer);
}

qvl_cached_swf::~qvl_cached_swf()
{
    movie.reset();
    movie_definition.reset();
    // Still 0 if nothing was drawn, which OpenGL ignores.
    glDeleteRenderbuffers(1, &stencil);
    glDeleteFramebuffers(1, &framebuffer);
}

bool qvl_cached_swf::open(const wxString& name)
{
    {
        qvl_use<qvl_settings> settings;
        if (!settings->get_bool("/media/swf/", "open", true))
            return false;
    }
    set_file(name);
    const qvl_show_file file(name);
    if (!file.is_open()) {
        error_text = file.refusal();
        return false;
    }
    const std::string path = name.utf8_string();
    const qvl_swfheader info = swf_movie_info(path);
    if (info.version == 0) {
        QVL_ERROR("flash error: can't get info of " + name);
        error_text = wxString::FromUTF8(info.problem);
        return false;
    }
    int stage_width = std::max(1, info.width);
    int stage_height = std::max(1, info.height);
    limit_stage(stage_width, stage_height);
    if (!set_format(uint32_t(stage_width), uint32_t(stage_height), uint32_t(info.frame_count), false, false,
                    1000.0f / info.fps))
        return false;
    movie_definition = qvl_swfdefinition::create(path);
    if (!movie_definition)
        return false;
    movie = std::make_shared<qvl_swfinstance>(movie_definition);
    return true;
}

void qvl_cached_swf::bind_target()
{
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    // Attached anew on every call, because each load may get a different texture from the pool.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_id, 0);
    if (stencil == 0) {
        glGenRenderbuffers(1, &stencil);
        glBindRenderbuffer(GL_RENDERBUFFER, stencil);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, GLsizei(texture_width),
                              GLsizei(texture_height));
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              stencil);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
}

void qvl_cached_swf::load_frame(uint32_t frame, int)
{
    if (!movie)
        return;
    int limit = 10;
    {
        qvl_use<qvl_settings> settings;
        limit = settings->get(qvl_ranges::swf_frame_limit);
    }
    // With a limit of 10, a movie of 10 frames runs on elapsed time alone, while one of 11 jumps
    // to the requested frame first.
    const bool follows_position = uint32_t(limit) < frame_count;
    texture_id = acquire_texture(int(width), int(height), texture_tag_frame, texture_kind_plain,
                                 GL_RGBA);
    qvl_glstate_guard state;
    bind_target();
    glViewport(0, 0, GLsizei(width), GLsizei(height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, 1, -1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LINE_SMOOTH);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    if (frame_count > 1 && follows_position)
        movie->goto_frame(int(frame));
    // The clock counts milliseconds, the movie seconds: 40 becomes 0.04. The first load passes 0,
    // having no earlier time to measure from.
    movie->advance(advanced ? float(global_clock - last_advance_ms) / 1000.0f : 0.0f);
    if (movie->has_looped())
        movie->restart();
    movie->set_display_viewport(0, 0, int(width), int(height));
    movie->display();
    last_advance_ms = global_clock;
    advanced = true;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void qvl_cached_swf::get_texture(GLuint& texture, qvl_clip*, uint32_t)
{
    // Every consumer gets the latest loaded picture, whatever frame it asks for.
    texture = texture_id;
}

void qvl_cached_swf::edit(int state, float x, float y)
{
    if (state == mouse_left || !movie)
        return;
    // Turns y over: at a height of 400, y = 0.25 becomes 300.
    movie->notify_mouse_state(int(float(width) * x), int(float(height) * (1 - y)),
                              state == mouse_press ? 1 : 0);
}

void qvl_cached_swf::set_variable(const wxString& path, const wxString& value)
{
    if (movie)
        movie->set_variable(std::string(path.mb_str()), std::string(value.mb_str()));
}

wxString qvl_cached_swf::get_variable(const wxString& path) const
{
    return movie ? wxString(movie->get_variable(std::string(path.mb_str()))) : wxString();
}
