/*
 * Mixes the tracks into the output picture and draws the panel that controls it. In draw,
 * prepare_compositing updates the clips and loads the generated shader with the tracks' textures
 * and faders, composite draws the transformed sum into composite_tex_, and an optional final
 * effect and the keystone pass work on from there. Preview, shared picture and screenshots read
 * the resulting textures, so these steps have to keep their order. Effects that look back reach
 * earlier composites through history_texture, whose requests decide how many frames
 * new_composite_texture keeps.
 */
#include "mixer/qvl_render.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_glstate.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_palette.h"
#include "core/qvl_resources.h"
#include "core/qvl_screenshot_folder.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_effectsmanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "platform/qvl_framesharing.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_openpanelchoice.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_panel.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_toggleabletextbutton.h"
#include "widgets/qvl_widgetregistry.h"
#include "widgets/qvl_zoompanctrl.h"

#include <tinyxml.h>
#include <wx/datetime.h>
#include <wx/filename.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <string>

namespace {

const int virtual_width = 640;
const int virtual_height = 480;
const int luminance_size = 16;
const float scale_factor = 5.0f;
const float full_turn = 360.0f;
const float effect_list_width = 20.0f;
const int effect_list_rows = 12;
const float reset_width = 6.0f;
const float preview_inset = 0.05f;
const float preview_clip_pixels = 15;
const float quarter = 0.25f;         // the scale of the panel's controls
const float clock_row_margin = 5.5f; // quarter units of the edge row left out of its three cells
const int clock_cells = 3;
const float zoom_pan_from_right = 4.5f;
const float row_step = 1.3f;
const float panel_margin = 0.5f; // the fold-out panels stop this short of the box's right edge
const float effects_panel_extra = 4.0f;
const float param_gap = 0.25f;
const int clock_interval = 25; // frames between two updates of the clock labels
const float caption_width = 7.0f;
const float in_front = 0.01f;

// Wipe pair used when the wipe-mode file gave none: the coordinate
// unchanged, the colour the track's status.
const char* const builtin_wipe_name = "Plain";
const char* const builtin_wipe_code = "vec2 coord_Plain(float status, vec2 tc) { return tc; }\n"
                                      "vec4 color_Plain(float status, vec2 tc, vec4 col) { return vec4(status); }\n";

struct slider_start {
    float rotation = 0;
    float translation_y = 0.5f;
    float translation_x = 0.5f;
    float opacity = 1;
    float scale = 0.2f;
    float scale_xy = 0.5f;
};

GLint uniform_location(GLuint program, const wxString& name)
{
    const std::string text = name.utf8_string();
    return glGetUniformLocation(program, text.c_str());
}

bool record_before_keystone()
{
    const qvl_shell* shell = the_shell();
    return !shell || shell->record_before_keystone();
}

// The used fraction of a power-of-two texture holding size pixels.
float extent_of(int size)
{
    // A picture 640 pixels wide lies in a texture 1024 wide, so 640 / 1024 = 0.625 is the largest
    // texture coordinate to draw with. The lower bound of 1 keeps next_pow2 from being asked about
    // zero or a negative size.
    return static_cast<float>(size) / next_pow2(static_cast<uint32_t>(std::max(size, 1)));
}

} // namespace

qvl_render::qvl_render()
    : effect_list_(new qvl_choice2), scale_(new qvl_slider_ext), scale_xy_(new qvl_slider_ext),
      opacity_(new qvl_slider_ext), rotation_(new qvl_slider_ext), translation_x_(new qvl_slider_ext),
      translation_y_(new qvl_slider_ext), reset_button_(new qvl_textbutton), preview_final_fx_(new qvl_choice),
      view_toggle_(new qvl_toggleabletextbutton), time_of_day_(new qvl_textbutton), hint_(new qvl_textbutton),
      running_clock_(new qvl_textbutton), preview_caption_(new qvl_textbutton), effects_panel_(new qvl_panel),
      transforms_panel_(new qvl_panel), zoom_pan_(new qvl_zoompanctrl), effects_opener_(new qvl_openpanelchoice),
      transforms_opener_(new qvl_openpanelchoice)
{
    instance_ = this;
    link();
    set_label(_("render: output preview window"));
    const qvl_ptr<qvl_widget> self(this);
    add_child("effect", effect_list_);
    effect_list_->set_name("/qvl/render/effect");
    final_effect_ = qvl_effectsmanager::no_effect;
    add_slider(opacity_, "Opacity", "/qvl/render/opacity", link_opacity);
    add_slider(scale_, "Scale", "/qvl/render/scale", link_scale);
    add_slider(scale_xy_, "ScaleXY", "/qvl/render/scalexy", link_scale_xy);
    add_slider(translation_x_, "TranslationX", "/qvl/render/translationx", link_translation_x);
    add_slider(translation_y_, "TranslationY", "/qvl/render/translationy", link_translation_y);
    add_slider(rotation_, "Rotation", "/qvl/render/rotation", link_rotation);
    transform_list_ = {scale_xy_, scale_, opacity_, translation_x_, translation_y_, rotation_};
    reset_button_->set_text(_("Reset"));
    reset_button_->set_x2(reset_width);
    add_child("Reset", reset_button_);
    reset_button_->link_to(self, link_reset);
    reset_button_->set_name("/qvl/render/reset");
    view_toggle_->link_to(self, link_view_toggle);
    view_toggle_->set_text(_("Normal"));
    transforms_panel_->lock_width = true;
    transforms_panel_->lock_height = true;
    reset_transforms();
    effect_list_->set_x2(effect_list_width);
    preview_final_fx_->set_value(1);
    preview_caption_->set_text(_("Preview FinalFX"));
    preview_caption_->set_x2(caption_width);
    if (qvl_effectsmanager* effects = qvl_effectsmanager::instance())
        effect_list_->set_items(&effects->effect_names());
    effect_list_->set_visible_rows(effect_list_rows);
    effect_list_->link_to(self, link_effect);
    // Code and names are taken together: each name needs its coord_ and color_ functions in the
    // code, or a shader that uses it does not compile.
    if (const qvl_trackmanager* tracks = qvl_trackmanager::instance()) {
        wipe_code_ = tracks->wipe_code();
        wipe_names_ = tracks->wipe_names();
    }
    // wipe_name_of falls back to the first name, so the list needs at least one entry; code and
    // name are replaced as a pair.
    if (wipe_names_.empty()) {
        wipe_code_ = builtin_wipe_code;
        wipe_names_ = {builtin_wipe_name};
    }
    qvl_use<qvl_settings> settings;
    if (settings->get_bool("/media/virtual/", "start_syphon_server", false))
        sharing_server_ = std::make_unique<qvl_framesharing_server>(
            "Quorvelle", settings->get_string("/media/virtual/", "syphon_server_name", "Quorvelle").utf8_string());
}

qvl_render::~qvl_render()
{
    // A newer stage may have taken over instance_ in its constructor; then the pointer is left to
    // it.
    if (instance_ == this)
        instance_ = nullptr;
    unlink();
    if (qvl_effectsmanager* effects = qvl_effectsmanager::instance())
        effects->forget_consumer(this);
    if (sharing_server_)
        sharing_server_->stop();
    // The children go later, when the effect names they list may be gone.
    effect_list_->set_items(nullptr);
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance()) {
        const qvl_ptr<qvl_widget> children[] = {
            effect_list_,      scale_,         scale_xy_,       opacity_,          rotation_,
            translation_x_,    translation_y_, reset_button_,   preview_final_fx_, view_toggle_,
            time_of_day_,      hint_,          running_clock_,  preview_caption_,  effects_panel_,
            transforms_panel_, zoom_pan_,      effects_opener_, transforms_opener_};
        for (const qvl_ptr<qvl_widget>& child : children)
            registry->queue_delete(child);
    }
    for (GLuint& texture : history_)
        release_texture(texture);
    release_texture(luminance_tex_);
    release_texture(virtual_out_tex_);
    glDeleteProgram(program_);
    glDeleteShader(fragment_shader_);
    glDeleteShader(vertex_shader_);
}

void qvl_render::add_slider(qvl_ptr<qvl_slider_ext>& slider, const wxString& label, const wxString& registry_name,
                            int link_id)
{
    slider->set_label(label);
    slider->set_caption(label);
    slider->set_name(registry_name);
    add_child(label, slider);
    slider->link_to(qvl_ptr<qvl_widget>(this), link_id);
}

void qvl_render::reset_transforms()
{
    const slider_start start;
    const std::pair<qvl_ptr<qvl_slider_ext>*, float> positions[] = {
        {&rotation_, start.rotation}, {&translation_y_, start.translation_y}, {&translation_x_, start.translation_x},
        {&opacity_, start.opacity},   {&scale_, start.scale},                 {&scale_xy_, start.scale_xy}};
    for (const auto& [slider, value] : positions) {
        (*slider)->set_value(value);
        (*slider)->set_default_value(value);
    }
}

// ---- Compositing ----

wxString qvl_render::vertex_source(int tracks)
{
    // One texture coordinate per track is handed on. composite gives the units equal coordinates,
    // which is why the fragment shader can read gl_TexCoord[0] for each track. gl_Color carries
    // the opacity through to the sum.
    wxString text = "void main(void)\n{\ngl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;\n"
                    "gl_FrontColor = gl_Color;\n";
    for (int i = 0; i < tracks; ++i)
        text << "gl_TexCoord[" << i << "] = gl_MultiTexCoord" << i << ";\n";
    text << "} //vertexshader end\n";
    return text;
}

// Builds the shader from the wipe functions and one sampler and status per track. For two tracks
// on Plain it reads c0 = texture2D(TSAMP0, coord_Plain(TSTAT0, ...)), multiplies c0 by
// color_Plain, does the same for c1 and puts out gl_Color * (c0 + c1). With faders at 0.25 and
// 0.75 that is a crossfade of a quarter and three quarters. The sum starts with c0, so wipes needs
// at least one entry.
wxString qvl_render::fragment_source(const std::vector<wxString>& wipes) const
{
    wxString text = wipe_code_;
    for (size_t i = 0; i < wipes.size(); ++i)
        text << "uniform sampler2D TSAMP" << i << ";\n" << "uniform float TSTAT" << i << ";\n";
    text << "void main(void)\n{\n";
    for (size_t i = 0; i < wipes.size(); ++i) {
        text << "\tvec4 c" << i << " = texture2D(TSAMP" << i << ",coord_" << wipes[i] << "(TSTAT" << i
             << ",gl_TexCoord[0].xy));\n";
        text << "\tc" << i << " *= color_" << wipes[i] << "(TSTAT" << i << ", gl_TexCoord[0].xy,c" << i << ");\n";
    }
    text << "\tvec4 outcol = gl_Color * (c0";
    for (size_t i = 1; i < wipes.size(); ++i)
        text << " + c" << i;
    text << ");\ngl_FragColor = outcol;\n}\n";
    return text;
}

// The name of the wipe selected on the track, from the names copied at
// construction; the first one when the track selects none of them.
wxString qvl_render::wipe_name_of(const qvl_track& track) const
{
    const int k = track.wipe_mode();
    if (k < 0 || k >= static_cast<int>(wipe_names_.size()))
        return wipe_names_.front();
    return wipe_names_[static_cast<size_t>(k)];
}

// Rebuilds the program for the present tracks and their wipes. The wipe names are collected in
// track order, so index i in the shader text is also the index of the texture unit and of the
// TSTAT value that prepare_compositing sets. It is needed again when the number of tracks or a
// wipe changes, since both are written into the source as text.
void qvl_render::compile()
{
    recompile = false;
    const qvl_trackmanager* tracks = qvl_trackmanager::instance();
    const int count = tracks ? tracks->track_count() : 0;
    std::vector<wxString> wipes;
    for (int i = 0; i < count; ++i) {
        const qvl_ptr<qvl_track>& track = tracks->tracks()[static_cast<size_t>(i)];
        if (!track)
            throw "Null pointer";
        wipes.push_back(wipe_name_of(*track));
    }
    fragment_text_ = fragment_source(wipes);
    const std::string fragment = fragment_text_.utf8_string();
    const std::string vertex = vertex_source(count).utf8_string();
    // The program goes before its shaders: GL only marks a shader for deletion while it is still
    // attached to a program.
    glDeleteProgram(program_);
    glDeleteShader(fragment_shader_);
    glDeleteShader(vertex_shader_);
    program_ = glCreateProgram();
    fragment_shader_ = glCreateShader(GL_FRAGMENT_SHADER);
    vertex_shader_ = glCreateShader(GL_VERTEX_SHADER);
    const char* fragment_text = fragment.c_str();
    const char* vertex_text = vertex.c_str();
    glShaderSource(fragment_shader_, 1, &fragment_text, nullptr);
    glShaderSource(vertex_shader_, 1, &vertex_text, nullptr);
    glCompileShader(vertex_shader_);
    glCompileShader(fragment_shader_);
    glAttachShader(program_, fragment_shader_);
    glAttachShader(program_, vertex_shader_);
    glLinkProgram(program_);
    report_shader_compile_error("qvl_render::compile", program_, fragment_shader_);
}

namespace {

void for_each_layer(qvl_track& track, const std::function<void(qvl_layer&)>& action)
{
    for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
        if (const qvl_ptr<qvl_layer> layer = track.layer_at(slot))
            action(*layer);
}

} // namespace

// Leaves the program in use, with track j's texture on unit j, for composite to draw with; nothing
// in between may change those bindings. new_composite_texture, which runs in between, restores
// unit 0 for that reason.
void qvl_render::prepare_compositing()
{
    if (recompile)
        compile();
    const qvl_trackmanager* manager = qvl_trackmanager::instance();
    if (!manager)
        return;
    for (const qvl_ptr<qvl_track>& track : manager->tracks()) {
        if (!track)
            throw "Null pointer";
    }
    // The clips of tracks whose fader is down give back the memory of their
    // passes and draw after the others with what the pictures shown leave:
    // a show played on one track gets that memory before what the other
    // track, faded out, still holds.
    const auto shown = [](const qvl_ptr<qvl_track>& track) { return track->get_value() > 0; };
    for (const qvl_ptr<qvl_track>& track : manager->tracks())
        if (!shown(track))
            for_each_layer(*track, [](qvl_layer& layer) { layer.give_back_clip_passes(); });
    // Two rounds over the tracks: first those with a fader above 0, then the rest. With faders at
    // 0 and 0.8 the second track's clips are updated before the first track's.
    for (const bool first : {true, false})
        for (const qvl_ptr<qvl_track>& track : manager->tracks())
            if (shown(track) == first)
                for_each_layer(*track, [](qvl_layer& layer) { layer.update_clip(); });
    // Mixing waits until the clips of every track have been updated, and comes before the loop
    // below, which reads the tracks' output textures.
    for (const qvl_ptr<qvl_track>& track : manager->tracks())
        track->mix();
    glUseProgram(program_);
    for (int j = 0; j < manager->track_count(); ++j) {
        const qvl_ptr<qvl_track>& track = manager->tracks()[static_cast<size_t>(j)];
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(j));
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, track->output_texture());
        const GLint sampler = uniform_location(program_, wxString::Format("TSAMP%d", j));
        // The location is -1 when the shader compiler dropped the uniform, for example the status
        // of a wipe whose functions ignore it; there is then nothing to set.
        if (sampler != -1)
            glUniform1i(sampler, j);
        const GLint status = uniform_location(program_, wxString::Format("TSTAT%d", j));
        if (status != -1)
            glUniform1f(status, track->get_value());
    }
    glActiveTexture(GL_TEXTURE0);
}

// Gives the texture the frame is composited into. While nobody has asked for past frames it is a
// texture for this frame only. Otherwise it joins the end of history_ and the oldest entries are
// released: with a depth of 3 and three frames kept, the fourth is added, the first goes, and the
// newest is back(). history_texture counts backwards from that end.
GLuint qvl_render::new_composite_texture()
{
    int width = 0;
    int height = 0;
    current_render_size(width, height);
    // The pool binds what it hands out; track 1's texture stays on unit 0.
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    GLuint texture = 0;
    if (history_depth_ == 0) {
        texture = acquire_texture(width, height, texture_tag_frame, texture_kind_plain, GL_BGRA);
    } else {
        history_.push_back(acquire_texture(width, height, texture_tag_kept, texture_kind_plain, GL_RGBA));
        while (static_cast<int>(history_.size()) > history_depth_) {
            release_texture(history_.front());
            history_.pop_front();
        }
        texture = history_.back();
    }
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return texture;
}

void qvl_render::draw()
{
    // The canvas's framebuffer: the window's in the program, an offscreen
    // one where the user interface is drawn elsewhere.
    GLint canvas_framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &canvas_framebuffer);
    // The panel is drawn first, while the canvas's framebuffer and matrices are still in place;
    // the preview is laid over it after the passes.
    draw_panel();
    int width = 0;
    int height = 0;
    current_render_size(width, height);
    const float u = extent_of(width);
    const float v = extent_of(height);
    // Clips are updated before the new texture is taken, so an effect asking for history during
    // the update still finds the last composite, and a greater depth it asks for counts for this
    // very frame.
    prepare_compositing();
    composite_tex_ = new_composite_texture();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    composite(width, height, u, v);
    sample_luminance(u, v);
    const GLuint unprocessed = composite_tex_;
    if (final_effect_ != qvl_effectsmanager::no_effect)
        apply_final_effect(width, height);
    const bool preview_final = preview_final_fx_->get_value() > 0.5f;
    keystone_pass(width, height);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(canvas_framebuffer));
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    draw_preview_area(preview_final ? composite_tex_ : unprocessed, u, v);
    qvl_use<qvl_settings> settings;
    // A requested screenshot is written in this pass too, so with the setting off the request
    // stays pending.
    if (settings->get_bool("/media/virtual/", "open", true))
        output_pass(width, height, u, v);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(canvas_framebuffer));
}

// Draws one quad through the track shader with the final transforms. GL applies the last matrix
// call to the corners first, so the order of effect is ratio, scale, widening by the aspect,
// rotation, narrowing again, translation. The view is 1 unit wide and high.
void qvl_render::composite(int width, int height, float u, float v)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    framebuffer_.bind();
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glOrtho(-0.5, 0.5, -0.5, 0.5, -1, 1);
    const float o = opacity();
    // The shader multiplies its sum by gl_Color, so a grey of the opacity dims the picture: 0.5
    // halves red, green and blue and leaves alpha as summed.
    gl_set_color(qvl_color{o, o, o, 1});
    framebuffer_.attach_texture(composite_tex_);
    glViewport(0, 0, width, height);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    const float aspect = static_cast<float>(width) / static_cast<float>(std::max(height, 1));
    const float s = scale_->get_value() * scale_factor;
    // The lower bound keeps the division below from meeting zero. A ratio of 0.25 gives 1 / 0.5 =
    // 2 times the width and 0.5 times the height, so the area stays the same.
    const float q = std::max(scale_xy_->get_value(), 0.0001f);
    // Slider values from 0 to 1 become -1 to 1. As the view spans 1 unit, either end moves an
    // unscaled picture out by its whole size.
    glTranslatef(translation_x_->get_value() * 2 - 1, translation_y_->get_value() * 2 - 1, 0);
    // Rotation needs equal units on both axes. For 1280 by 720 the quad is first widened by 1.78,
    // turned, then narrowed by 1 / 1.78; without this pair a turn would skew the picture.
    glScalef(1 / aspect, 1, 1);
    glRotatef(rotation_->get_value() * full_turn, 0, 0, 1);
    glScalef(aspect, 1, 1);
    glScalef(s, s, 1);
    glScalef(1 / (2 * q), 2 * q, 1);
    const int tracks = qvl_trackmanager::instance() ? qvl_trackmanager::instance()->track_count() : 0;
    const float corners[4][4] = {{-0.5f, -0.5f, 0, 0}, {0.5f, -0.5f, u, 0}, {0.5f, 0.5f, u, v}, {-0.5f, 0.5f, 0, v}};
    glBegin(GL_QUADS);
    for (const auto& corner : corners) {
        for (int j = 0; j < tracks; ++j)
            glMultiTexCoord2f(GL_TEXTURE0 + static_cast<GLenum>(j), corner[2], corner[3]);
        glVertex2f(corner[0], corner[1]);
    }
    glEnd();
    glPopMatrix();
    reset_texture_units();
    glUseProgram(0);
}

// On success composite_tex_ turns to the effect's picture, so the keystone and the output that
// follow build on it.
void qvl_render::apply_final_effect(int width, int height)
{
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects)
        return;
    const qvl_glstate_guard state;
    const GLuint result = effects->apply(nullptr, composite_tex_, final_effect_, qvl_ptr<qvl_widget>(this), width,
                                         height);
    // A missing or unloadable effect, or one whose program waits for a later
    // frame step, leaves the composite as it is.
    if (result != qvl_effectsmanager::no_value && result != qvl_effectsmanager::waits) {
        composite_tex_ = result;
        copy_into_history(width, height);
    }
}

// Puts the final effect's result over this frame's entry, so that effects that look back see it
// with the final effect, and points composite_tex_ at that entry again. Without a history the
// effect's own texture stays the composite.
void qvl_render::copy_into_history(int width, int height)
{
    if (history_.empty())
        return;
    glBindTexture(GL_TEXTURE_2D, history_.back());
    // This copies from the framebuffer bound for reading, not from a texture, so the effect's
    // result must still be attached there.
    glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    glBindTexture(GL_TEXTURE_2D, 0);
    composite_tex_ = history_.back();
}

// Renders the keystoned picture into a texture taken for this frame and leaves composite_tex_ as
// it is, so that the preview and the recording can still choose the picture without the keystone.
// It overwrites both matrices; draw has saved them and restores them afterwards.
void qvl_render::keystone_pass(int width, int height)
{
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    keystoned_tex_ = acquire_texture(width, height, texture_tag_frame, texture_kind_plain, GL_BGRA);
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, width, height);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, composite_tex_);
    qvl_editor::render_keystone_output(keystoned_tex_);
    glDisable(GL_TEXTURE_2D);
}

// ---- History and luminance ----

GLuint qvl_render::history_texture(int64_t n)
{
    if (n >= 0)
        return composite_tex_;
    qvl_use<qvl_settings> settings;
    const int cap = settings->get(qvl_ranges::history_depth);
    // A pack may name any offset: from the cap back, every offset asks for
    // the oldest frame kept.
    const int back = n < -static_cast<int64_t>(cap) ? cap : static_cast<int>(-n);
    if (back >= cap && !history_capped_reported_) {
        history_capped_reported_ = true;
        // The offset is negated as unsigned because the lowest int64_t has no positive
        // counterpart; -5 becomes 5. The report comes once, as an effect may ask again in each
        // frame.
        const unsigned long long asked = 0ULL - static_cast<unsigned long long>(n);
        QVL_ERROR(wxString::Format("an effect asks for %llu past frames; the history keeps at most %d", asked,
                                   cap - 1));
    }
    // The depth counts the newest frame too: 3 frames back need 4 entries, and the cap is the
    // upper limit. It only grows here, and the entries come with later composites; until there is
    // one, the caller gets composite_tex_.
    history_depth_ = std::max(history_depth_, back < cap ? back + 1 : cap);
    if (history_.empty())
        return composite_tex_;
    // With 4 entries, back = 1 gives index 2 and back = 3 gives 0. While the history is still
    // filling, say with 2 entries and back = 3, the index -2 is raised to 0, the oldest frame
    // there is.
    const int index = std::max(0, static_cast<int>(history_.size()) - 1 - back);
    return history_[static_cast<size_t>(index)];
}

// Measures the composite's brightness by drawing it into 16 by 16 pixels and reading these back.
// It runs only after averaged_luminance has asked, as a read-back makes the CPU wait for the GPU.
// draw calls it before the final effect, so the value is that of the picture without this effect.
void qvl_render::sample_luminance(float u, float v)
{
    if (!luminance_request_)
        return;
    luminance_request_ = false;
    if (!glIsTexture(luminance_tex_))
        luminance_tex_ = acquire_texture(luminance_size, luminance_size, texture_tag_kept, texture_kind_plain, GL_RGBA);
    framebuffer_.bind();
    framebuffer_.attach_texture(luminance_tex_);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glViewport(0, 0, luminance_size, luminance_size);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gl_set_color(qvl_color{1, 1, 1, 1});
    draw_textured_unit_square(composite_tex_, u, v);
    GLint read_buffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &read_buffer);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    unsigned char pixels[luminance_size * luminance_size * 3];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, luminance_size, luminance_size, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    glReadBuffer(static_cast<GLenum>(read_buffer));
    const double sum = std::accumulate(std::begin(pixels), std::end(pixels), 0.0);
    // The 16 * 16 * 3 = 768 bytes are averaged over the three channels alike and divided by 256,
    // so full white gives 255 / 256, about 0.996.
    const float mean = static_cast<float>(sum / sizeof pixels / 256.0);
    luminance_color_[0] = luminance_color_[1] = luminance_color_[2] = mean;
    framebuffer_.attach_texture(composite_tex_);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
}

// Returns a running mean and asks for a new sample, which the next draw takes; the value pushed
// here is therefore one measured earlier. The three weights add up to 1, and as sample_luminance
// stores equal channels, the sum is the mean itself. With a limit of 3 and 0.2, 0.4, 0.6 queued, a
// new 0.8 pushes out 0.2 and the result is 0.6.
float qvl_render::averaged_luminance()
{
    luminance_request_ = true;
    luminance_queue_.push_back(0.299f * luminance_color_[0] + 0.587f * luminance_color_[1] +
                               0.114f * luminance_color_[2]);
    qvl_use<qvl_settings> settings;
    const int limit =
        settings->get(qvl_ranges::luminance_queue);
    if (limit < static_cast<int>(luminance_queue_.size()))
        luminance_queue_.pop_front();
    return std::accumulate(luminance_queue_.begin(), luminance_queue_.end(), 0.0f) /
           static_cast<float>(luminance_queue_.size());
}

// ---- Output ----

void qvl_render::draw_textured_unit_square(GLuint texture, float u, float v)
{
    // The texture is multiplied by the current colour and placed by the current matrices, so the
    // callers set white and a 0 to 1 projection first.
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
    draw_multitex_quad(1, u, v, 0, 1);
    glDisable(GL_TEXTURE_2D);
}

// Fills the 640 by 480 output texture, then serves sharing and the screenshot from the full-size
// source. The whole picture is stretched onto that size, whatever its own aspect. Its own
// framebuffer stays bound at the end, and draw binds the canvas again.
void qvl_render::output_pass(int width, int height, float u, float v)
{
    const GLuint source = record_before_keystone() ? composite_tex_ : keystoned_tex_;
    framebuffer_.bind();
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    if (!glIsTexture(virtual_out_tex_))
        virtual_out_tex_ = acquire_texture(virtual_width, virtual_height, texture_tag_kept, texture_kind_plain, GL_RGBA);
    framebuffer_.attach_texture(virtual_out_tex_);
    glViewport(0, 0, virtual_width, virtual_height);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    gl_set_color(qvl_color{1, 1, 1, 1});
    draw_textured_unit_square(source, u, v);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // Both readers need the picture at its render size, so the source takes the place of the 640
    // by 480 texture.
    if (sharing_server_ || screenshot_requested_)
        framebuffer_.attach_texture(source);
    if (sharing_server_)
        sharing_server_->publish_from_read_framebuffer(width, height);
    if (screenshot_requested_)
        write_screenshot(source, width, height);
}

void qvl_render::write_screenshot(GLuint, int width, int height)
{
    // Cleared before anything can fail, so a file that cannot be written is reported once and not
    // tried again in the next frame.
    screenshot_requested_ = false;
    wxString folder = screenshot_folder_;
    if (folder.empty()) {
        // Only the default folder is created here; one that was set is used as it stands. The file
        // name is appended directly, so the folder has to end with a separator.
        folder = default_screenshot_folder();
        make_private_folder(folder);
    }
    const wxString file = folder + (screenshot_name_.empty()
                                                   ? wxString::Format("Quorvelle_Frame_%lld.png",
                                                                      static_cast<long long>(frame_counter))
                                                   : screenshot_name_);
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    if (!save_png(width, height, pixels.data(), file, 4))
        QVL_ERROR("The screenshot could not be written to " + file);
}

// Only notes the request; output_pass writes the file in a later draw. An empty name gives one
// made from the frame counter. A second request before that draw replaces the first, while a
// refused name leaves an earlier request as it was.
void qvl_render::request_screenshot(const wxString& name)
{
    if (name.Contains("/") || name == "." || name == "..") {
        QVL_ERROR("The screenshot " + name + " is refused: screenshots are written only into the screenshot folder " +
                  (screenshot_folder_.empty() ? default_screenshot_folder() : screenshot_folder_) +
                  ", under a file name without folders");
        return;
    }
    screenshot_name_ = name;
    screenshot_requested_ = true;
}

void qvl_render::bind_output_texture(bool composite) const
{
    glBindTexture(GL_TEXTURE_2D, output_texture(composite));
}

float qvl_render::opacity() const
{
    return opacity_->get_value();
}

// ---- The editor panel ----

namespace {

void draw_child_at(qvl_widget& child, float x, float y)
{
    glPushMatrix();
    glTranslatef(x, y, 0);
    child.draw();
    glPopMatrix();
}

// Draws the panel in front and opens its clip, with the model-view at its
// upper left corner in quarter units; close_fold_out undoes both.
void open_fold_out(qvl_panel& panel)
{
    glTranslatef(0, 0, in_front);
    panel.draw();
    panel.begin_clip();
    glPushMatrix();
    glTranslatef(panel.get_box().x1, panel.get_box().y2, in_front);
    glScalef(quarter, quarter, 1);
}

void close_fold_out(qvl_panel& panel)
{
    glPopMatrix();
    panel.end_clip();
}

} // namespace

void qvl_render::draw_panel()
{
    qvl_widget::draw();
    glPushMatrix();
    glTranslatef(0, 0, in_front);
    draw_outline();
    update_clock_labels();
    if (rect_differs(laid_out_box_, box_))
        layout_panels();
    glPushMatrix();
    glTranslatef(box_.x1, box_.y1, 0);
    glScalef(quarter, quarter, 1);
    draw_edge_row();
    glPopMatrix();
    // One panel at a time: with both openers on, the transforms panel is the one drawn.
    if (transforms_opener_->get_value() > 0.5f)
        draw_transforms_panel();
    else if (effects_opener_->get_value() > 0.5f)
        draw_effects_panel();
    glPopMatrix();
}

// Along the lower edge, in quarter units from (x1, y1): the Final
// Transforms opener with the Final Effects opener above it, the time of
// day, the running clock and the view toggle in three equal cells, and the
// zoom/pan control near the right end.
void qvl_render::draw_edge_row()
{
    const float opener_width = transforms_opener_->get_width();
    const float opener_height = transforms_opener_->get_height();
    const float width = (box_.x2 - box_.x1) / quarter;
    // For a box 20 wide, width is 20 / 0.25 = 80 and each cell (80 - 5.5) / 3, about 24.8 quarter
    // units.
    const float cell = (width - clock_row_margin) / clock_cells;
    draw_child_at(*transforms_opener_, 0, 0);
    draw_child_at(*effects_opener_, 0, opener_height);
    const qvl_ptr<qvl_widget> cells[clock_cells] = {time_of_day_, running_clock_, view_toggle_};
    for (int i = 0; i < clock_cells; ++i) {
        cells[i]->set_x2(cell);
        gl_set_color(colour_control);
        draw_child_at(*cells[i], opener_width + static_cast<float>(i) * cell, 0);
    }
    gl_set_color(colour_control);
    draw_child_at(*zoom_pan_, width - zoom_pan_from_right, 0);
    const bool over_transforms = transforms_opener_->is_mouse_inside();
    if (over_transforms || effects_opener_->is_mouse_inside()) {
        hint_->set_text(over_transforms ? _("Final Transforms") : _("Final Effects"));
        glTranslatef(0, 0, in_front);
        gl_set_color(colour_control);
        draw_child_at(*hint_, opener_width, over_transforms ? 0 : opener_height);
    }
}

void qvl_render::update_clock_labels()
{
    if (frame_counter % clock_interval != 0)
        return;
    time_of_day_->set_text(wxDateTime::Now().Format("%H:%M:%S"));
    running_clock_->set_text(wxTimeSpan::Milliseconds(global_clock.load()).Format());
}

// The fold-out panels follow the stage's box; between two changes of the
// box the Final Effects panel keeps the size its grip gave it.
void qvl_render::layout_panels()
{
    laid_out_box_ = box_;
    transforms_panel_->set_bbox(box_.x1, box_.y1, box_.x2 - panel_margin, box_.y2);
    effects_panel_->set_bbox(box_.x1, box_.y1 - effects_panel_extra, box_.x2 - panel_margin, box_.y2);
    transforms_panel_->reset_resizer();
    effects_panel_->reset_resizer();
}


void qvl_render::draw_transforms_panel()
{
    qvl_panel& panel = *transforms_panel_;
    open_fold_out(panel);
    const int rows = static_cast<int>(transform_list_.size()) + 1;
    // Six sliders and the reset button make 7 rows of 1.3, together 9.1 units, so a scroll
    // position of 1 moves the rows up by 9.1 and one of 0.5 by 4.55.
    glTranslatef(0, panel.get_scroll_position().first * row_step * static_cast<float>(rows), 0);
    for (size_t i = 0; i < transform_list_.size(); ++i)
        draw_child_at(*transform_list_[i], 0, -row_step * static_cast<float>(i + 1));
    draw_child_at(*reset_button_, 0, -row_step * static_cast<float>(rows));
    close_fold_out(panel);
}

// The Preview FinalFX choice with its caption, the effect list below them
// and, while the list is closed, the final effect's controls for the stage.
void qvl_render::draw_effects_panel()
{
    qvl_panel& panel = *effects_panel_;
    open_fold_out(panel);
    draw_child_at(*preview_final_fx_, 0, -row_step);
    draw_child_at(*preview_caption_, preview_final_fx_->get_width(), -row_step);
    const float list_y = -2 * row_step;
    if (!effect_list_->is_open()) {
        qvl_effectsmanager* effects = qvl_effectsmanager::instance();
        const int count =
            effects && final_effect_ != qvl_effectsmanager::no_effect ? effects->param_count(final_effect_) : 0;
        // y is the lower edge of the control placed last. A first control 1 unit high lands at
        // -2.6 - 0.25 - 1 = -3.85 and the next one below it; a missing control takes no room.
        float y = list_y;
        for (int n = 0; n < count; ++n) {
            const qvl_ptr<qvl_widget> control = final_effect_param(n);
            if (!control)
                continue;
            y -= param_gap + control->get_height();
            draw_child_at(*control, 0, y);
        }
    }
    // Last, so that the open list lies over everything else.
    glTranslatef(0, 0, in_front);
    draw_child_at(*effect_list_, 0, list_y);
    close_fold_out(panel);
}

// The preview in the box shrunk by 5 % of its width on every side, zoomed
// and panned around its centre, clipped 15 pixels inside the stage.
void qvl_render::draw_preview_area(GLuint texture, float u, float v)
{
    const GLuint shown = view_toggle_->get_value() > 0.5f ? keystoned_tex_ : texture;
    const float inset = (box_.x2 - box_.x1) * preview_inset;
    const float centre_x = (box_.x1 + box_.x2) / 2;
    const float centre_y = (box_.y1 + box_.y2) / 2;
    const bool scissor_was_on = glIsEnabled(GL_SCISSOR_TEST);
    GLint scissor[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, scissor);
    const qvl_floatrect screen = get_screen_rect();
    glEnable(GL_SCISSOR_TEST);
    // The scissor works in window pixels and ignores the matrices. A negative width or height is a
    // GL error, so a stage 20 pixels wide gives max(0, 20 - 30) = 0 and shows no preview.
    glScissor(static_cast<GLint>(screen.x1 + preview_clip_pixels), static_cast<GLint>(screen.y1 + preview_clip_pixels),
              static_cast<GLsizei>(std::max(0.0f, screen.x2 - screen.x1 - 2 * preview_clip_pixels)),
              static_cast<GLsizei>(std::max(0.0f, screen.y2 - screen.y1 - 2 * preview_clip_pixels)));
    glPushMatrix();
    glTranslatef(centre_x, centre_y, in_front);
    zoom_pan_->apply_transform();
    gl_set_color(qvl_color{1, 1, 1, 1});
    // The corners are taken relative to the centre, because the origin was moved there and
    // zoom_pan_ works from that origin.
    const qvl_floatrect area{box_.x1 + inset - centre_x, box_.y1 + inset - centre_y, box_.x2 - inset - centre_x,
                             box_.y2 - inset - centre_y};
    draw_texture_fitted(shown, area, 0, u, v);
    glPopMatrix();
    glScissor(scissor[0], scissor[1], scissor[2], scissor[3]);
    if (!scissor_was_on)
        glDisable(GL_SCISSOR_TEST);
}

void qvl_render::update_preview()
{
    render_into_preview(history_texture(0), 128, 128);
}

// ---- Controls, OSC, XML ----

qvl_ptr<qvl_widget> qvl_render::final_effect_param(int n)
{
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects || final_effect_ == qvl_effectsmanager::no_effect)
        return qvl_ptr<qvl_widget>();
    return effects->param_widget(final_effect_, qvl_ptr<qvl_widget>(this), n);
}

qvl_ptr<qvl_widget> qvl_render::final_effect_color(int n)
{
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!effects || final_effect_ == qvl_effectsmanager::no_effect)
        return qvl_ptr<qvl_widget>();
    return effects->color_param(final_effect_, qvl_ptr<qvl_widget>(this), n);
}

void qvl_render::set_final_effect(const wxString& name)
{
    // The stored name and the list's selection have to agree: drawing uses the name, while
    // save_xml writes the selection.
    final_effect_ = name;
    effect_list_->set_selection_by_text(name);
}

void qvl_render::set_value(float value)
{
    qvl_widget::set_value(value);
    opacity_->set_value(value);
}

void qvl_render::on_linked_value(const qvl_linkmessage& message)
{
    if (message.state != qvl_mouse::release)
        return;
    switch (static_cast<int>(message.link_id)) {
    case link_view_toggle:
        view_toggle_->set_text(view_toggle_->get_value() > 0.5f ? _("Keystone") : _("Normal"));
        break;
    case link_reset:
        reset_transforms();
        break;
    case link_effect:
        final_effect_ = effect_list_->get_selection_text();
        break;
    default:
        break;
    }
}

bool qvl_render::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    if (message.arguments.empty())
        return qvl_widget::on_osc(message, message_id);
    // With a message id the first argument is passed over and the word to test is the second: for
    // the arguments 7 and preview with a message id, index is 1.
    const size_t index = message_id.empty() ? 0 : 1;
    if (index < message.arguments.size()) {
        const std::string* text = std::get_if<std::string>(&message.arguments[index]);
        if (text && wxString::FromUTF8(*text).CmpNoCase("preview") == 0) {
            int width = 0;
            int height = 0;
            current_render_size(width, height);
            send_preview(message, message_id, extent_of(width), extent_of(height));
            return true;
        }
    }
    return qvl_widget::on_osc(message, message_id);
}

void qvl_render::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("RenderOutput");
    const std::pair<const char*, qvl_ptr<qvl_slider_ext>*> sliders[] = {
        {"slider_opacity", &opacity_},       {"slider_scale", &scale_},
        {"slider_scaleratio", &scale_xy_},   {"slider_rotation", &rotation_},
        {"slider_translationX", &translation_x_}, {"slider_translationY", &translation_y_}};
    // Each slider is wrapped in an element of its own name, since load_xml finds it by that name
    // and reads the first child inside. InsertEndChild stores a copy, so the local holder may go.
    for (const auto& [name, slider] : sliders) {
        TiXmlElement holder(name);
        (*slider)->save_xml(holder);
        element.InsertEndChild(holder);
    }
    TiXmlElement final_fx("FinalFX");
    final_fx.SetAttribute("name", effect_list_->get_selection_text().utf8_string());
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (effects && final_effect_ != qvl_effectsmanager::no_effect)
        effects->save_params_xml(final_effect_, qvl_ptr<qvl_widget>(this), final_fx);
    element.InsertEndChild(final_fx);
    qvl_widget::save_xml(element);
    parent.InsertEndChild(element);
}

void qvl_render::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    const std::pair<const char*, qvl_ptr<qvl_slider_ext>*> sliders[] = {
        {"slider_opacity", &opacity_},       {"slider_scale", &scale_},
        {"slider_scaleratio", &scale_xy_},   {"slider_rotation", &rotation_},
        {"slider_translationX", &translation_x_}, {"slider_translationY", &translation_y_}};
    for (const auto& [name, slider] : sliders) {
        if (const TiXmlElement* holder = element->FirstChildElement(name))
            (*slider)->load_xml(holder->FirstChildElement(), load_offset);
    }
    const TiXmlElement* final_fx = element->FirstChildElement("FinalFX");
    qvl_effectsmanager* effects = qvl_effectsmanager::instance();
    if (!final_fx || !effects || !final_fx->Attribute("name"))
        return;
    const wxString name = qvl_text_of_bytes(final_fx->Attribute("name"));
    // The name is compared with case. An unknown effect leaves the present final effect and its
    // parameters untouched, though the sliders have been loaded by then.
    if (effects->effect_names().Index(name, true) == wxNOT_FOUND)
        return;
    set_final_effect(name);
    int n = 0;
    // Parameters are matched by position, the first child to parameter 0, the second to parameter
    // 1, so their order in the element matters and their element names are not looked at here.
    for (const TiXmlElement* child = final_fx->FirstChildElement(); child; child = child->NextSiblingElement())
        effects->load_param_xml(name, n++, qvl_ptr<qvl_widget>(this), child, load_offset);
}
