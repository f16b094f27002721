#include "mixer/qvl_track.h"

#include "core/qvl_fbo_guard.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_glstate.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_palette.h"
#include "core/qvl_picture_work_budget.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_shell.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_trackmanager.h"
#include "platform/qvl_framebufferobject.h"
#include "widgets/qvl_choice.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_gltext.h"
#include "widgets/qvl_layerslider.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <algorithm>

namespace {

const int pool_refill_period = 25;
// "Track n active": its size, and its place from the top left corner.
const unsigned active_text_size = 11;
const float active_text_inset = 0.15f;

void render_texcoord_extent(float& u, float& v)
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    u = static_cast<float>(width) / next_pow2_float(static_cast<uint32_t>(width));
    v = static_cast<float>(height) / next_pow2_float(static_cast<uint32_t>(height));
}

qvl_trackmanager* manager()
{
    return qvl_trackmanager::instance();
}

// The output stage builds its compositing shader anew at its next frame.
void rebuild_compositing()
{
    if (qvl_render* render = qvl_render::instance())
        render->recompile = true;
}

} // namespace

qvl_track::qvl_track() : slots_(static_cast<size_t>(slot_count()))
{
    fader_ = qvl_ptr<qvl_slider>(new qvl_slider);
    mode_ = qvl_ptr<qvl_choice2>(new qvl_choice2);
    crossfade_ = qvl_ptr<qvl_choice>(new qvl_choice);
    set_label(_("track: click to activate, drag to fade"));
    set_bbox(0, 0, 1, 1);
    if (manager()) {
        for (const wxString& name : manager()->wipe_names())
            wipe_names_.Add(name);
    }
    const qvl_ptr<qvl_widget> self(this);
    if (!wipe_names_.IsEmpty()) {
        mode_->set_items(&wipe_names_);
        mode_->set_visible_rows(std::max(static_cast<int>(wipe_names_.GetCount()), 4));
        mode_->link_to(self, link_mode);
        add_child("Mode", mode_);
    }
    fader_->set_bbox(0, 0, 0.05f * get_width(), 0.9f * get_height());
    fader_->set_value(1.0f);
    fader_->link_to(self, link_fader);
    add_child("Fader", fader_);
    crossfade_->link_to(self, link_crossfade);
    add_child("Crossfade", crossfade_);
    set_value(1.0f);
}

qvl_track::~qvl_track()
{
    clear();
    while (!layer_pool_.empty()) {
        qvl_widgetregistry::give_back(layer_pool_.back());
        layer_pool_.pop_back();
    }
    housekeeping(true);
    qvl_widgetregistry::give_back(crossfade_);
    qvl_widgetregistry::give_back(fader_);
    mode_->set_items(nullptr);
    qvl_widgetregistry::give_back(mode_);
}

// ---- Slots and layers ----

qvl_ptr<qvl_layer> qvl_track::layer_at(int i) const
{
    if (i < 0 || i >= slot_count())
        return qvl_ptr<qvl_layer>();
    return slots_[static_cast<size_t>(i)];
}

qvl_ptr<qvl_layer> qvl_track::active_layer() const
{
    return layer_at(active_layer_);
}

int qvl_track::slot_of(const qvl_layer* layer) const
{
    for (int i = 0; layer && i < slot_count(); ++i) {
        if (slots_[static_cast<size_t>(i)].get() == layer)
            return i;
    }
    return no_slot;
}

void qvl_track::set_active_layer(int slot)
{
    const qvl_ptr<qvl_layer> layer = layer_at(slot);
    if (!layer) {
        active_layer_ = no_slot;
        return;
    }
    active_layer_ = slot;
    layer->send_motorfader_feedback();
    layer->touch_clip();
}

qvl_ptr<qvl_layer> qvl_track::add_layer(const qvl_ptr<qvl_clip>& clip, int slot)
{
    if (slot == no_slot) {
        slot = first_free_slot();
        if (slot == no_slot)
            return qvl_ptr<qvl_layer>();
    } else {
        slot = std::clamp(slot, 0, slot_count() - 1);
        if (layer_at(slot))
            delete_layer(layer_at(slot));
    }
    qvl_ptr<qvl_layer> layer = take_pooled_layer();
    slots_[static_cast<size_t>(slot)] = layer;
    layer->set_track(qvl_ptr<qvl_track>(this));
    layer->set_clip(clip);
    layer->set_stack_position(slot);
    note_change();
    set_active_layer(slot);
    return layer;
}

qvl_ptr<qvl_layer> qvl_track::take_pooled_layer()
{
    if (layer_pool_.empty())
        return qvl_ptr<qvl_layer>(new qvl_layer);
    qvl_ptr<qvl_layer> layer = layer_pool_.back();
    layer_pool_.pop_back();
    return layer;
}

bool qvl_track::detach_layer(const qvl_ptr<qvl_layer>& layer)
{
    const int slot = slot_of(layer.get());
    if (slot == no_slot)
        return false;
    detached_.push_back(layer);
    slots_[static_cast<size_t>(slot)].release();
    set_active_layer(slot);
    note_change();
    return true;
}

bool qvl_track::delete_layer_at(int slot)
{
    if (slot < 0 || slot >= slot_count())
        return false;
    qvl_ptr<qvl_layer>& layer = slots_[static_cast<size_t>(slot)];
    if (layer) {
        qvl_widgetregistry::give_back(layer);
        layer.release();
    }
    if (active_layer_ == slot)
        active_layer_ = no_slot;
    note_change();
    return true;
}

bool qvl_track::delete_layer(const qvl_ptr<qvl_layer>& layer)
{
    return delete_layer_at(slot_of(layer.get()));
}

void qvl_track::swap_layers(int a, int b)
{
    if (a == b || a < 0 || b < 0 || a >= slot_count() || b >= slot_count())
        return;
    std::swap(slots_[static_cast<size_t>(a)], slots_[static_cast<size_t>(b)]);
    renumber_layers();
    note_change();
}

void qvl_track::note_change()
{
    if (manager())
        manager()->mark_track_changed(qvl_ptr<qvl_track>(this));
    else
        mark_changed();
}

void qvl_track::renumber_layers()
{
    for (int i = 0; i < slot_count(); ++i) {
        if (const qvl_ptr<qvl_layer>& layer = slots_[static_cast<size_t>(i)])
            layer->set_stack_position(i);
    }
}

void qvl_track::clear()
{
    for (int i = 0; i < slot_count(); ++i)
        detach_layer(layer_at(i));
    active_layer_ = no_slot;
    delete_program();
}

void qvl_track::delete_program()
{
    if (vertex_shader_)
        glDeleteShader(vertex_shader_);
    if (program_)
        glDeleteProgram(program_);
    if (fragment_shader_)
        glDeleteShader(fragment_shader_);
    vertex_shader_ = program_ = fragment_shader_ = 0;
}

void qvl_track::draw_active_layer()
{
    if (const qvl_ptr<qvl_layer> layer = active_layer())
        layer->draw();
}

int qvl_track::first_free_slot() const
{
    for (int i = 0; i < slot_count(); ++i) {
        if (!slots_[static_cast<size_t>(i)])
            return i;
    }
    return no_slot;
}

// ---- Transform set ----

void qvl_track::set_transform_member(const qvl_ptr<qvl_layer>& layer, bool member)
{
    if (!layer)
        return;
    if (member)
        transform_set_.insert(layer);
    else
        transform_set_.erase(layer);
}

// The same control of every other member follows the slider; its own
// set_value guards against coming back here.
void qvl_track::sync_transform_set(qvl_layerslider& slider, const qvl_ptr<qvl_layer>& layer)
{
    if (!is_transform_member(layer.get()))
        return;
    const wxString label = qvl_layer::synced_control_label(slider.get_link_id());
    if (label.empty())
        return;
    for (const qvl_ptr<qvl_layer>& member : std::set<qvl_ptr<qvl_layer>>(transform_set_)) {
        if (member && member != layer) {
            if (const qvl_ptr<qvl_widget> control = member->find_child(label))
                control->set_value(slider.get_value());
        }
    }
}

bool qvl_track::is_transform_member(const qvl_layer* layer) const
{
    return std::any_of(transform_set_.begin(), transform_set_.end(),
                       [layer](const qvl_ptr<qvl_layer>& member) { return member.get() == layer; });
}

// ---- Mixing ----

wxString qvl_track::uniform_lines(int slot)
{
    return wxString::Format("uniform sampler2D L%d;\nuniform float opacityL%d;\n", slot, slot);
}

wxString qvl_track::blend_statement(int mode, int slot, const wxString& prefix, const wxString& suffix,
                                    const wxString& buffer)
{
    const std::vector<wxString>& formulas = manager()->blend_formulas();
    if (formulas.empty())
        return wxString();
    wxString statement = formulas[static_cast<size_t>(std::clamp<int>(mode, 0, formulas.size() - 1))];
    statement.Replace("BUFCOL", buffer);
    statement.Replace("LAYCOL", wxString::Format("texture2D(L%d,%sgl_TexCoord[%d].xy%s)", slot, prefix, slot, suffix));
    statement.Replace("OPACITY", wxString::Format("opacityL%d", slot));
    return statement;
}

wxString qvl_track::vertex_source()
{
    wxString source = "void main(void){\n"
                      "gl_Position= gl_ModelViewProjectionMatrix * gl_Vertex;\n"
                      "gl_FrontColor = gl_Color;\n";
    for (int i = 0; i < slot_count(); ++i)
        source << "gl_TexCoord[" << i << "] = gl_TextureMatrix[" << i << "] * gl_MultiTexCoord" << i << ";\n";
    source << "} //vertexshader end\n";
    return source;
}

wxString qvl_track::make_fragment_source() const
{
    wxString source = "\n";
    for (int i = 0; i < slot_count(); ++i) {
        if (layer_at(i))
            source << uniform_lines(i);
    }
    source << "void main()\n{\n\tvec4 c = vec4(0.0,0.0,0.0,1.0);\n";
    for (int i = 0; i < slot_count(); ++i) {
        if (const qvl_ptr<qvl_layer> layer = layer_at(i))
            source << "\t" << blend_statement(layer->blend_mode(), i, "", "", "c") << "\n";
    }
    source << "\tgl_FragColor = c;\n}\n\n";
    return source;
}

void qvl_track::compile()
{
    rebuild_ = false;
    fragment_source_ = make_fragment_source();
    const std::string fragment = fragment_source_.utf8_string();
    const std::string vertex = vertex_source().utf8_string();
    if (glIsProgram(program_))
        glDeleteProgram(program_);
    if (glIsShader(fragment_shader_))
        glDeleteShader(fragment_shader_);
    if (glIsShader(vertex_shader_))
        glDeleteShader(vertex_shader_);
    program_ = glCreateProgram();
    vertex_shader_ = glCreateShader(GL_VERTEX_SHADER);
    fragment_shader_ = glCreateShader(GL_FRAGMENT_SHADER);
    const char* fragment_text = fragment.c_str();
    glShaderSource(fragment_shader_, 1, &fragment_text, nullptr);
    glCompileShader(fragment_shader_);
    const char* vertex_text = vertex.c_str();
    glShaderSource(vertex_shader_, 1, &vertex_text, nullptr);
    glCompileShader(vertex_shader_);
    glAttachShader(program_, vertex_shader_);
    glAttachShader(program_, fragment_shader_);
    glLinkProgram(program_);
    report_shader_compile_error("qvl_track::compile", program_, fragment_shader_);
}

void qvl_track::bind_layer_textures()
{
    for (int i = 0; i < slot_count(); ++i) {
        const qvl_ptr<qvl_layer> layer = layer_at(i);
        if (!layer || !layer->get_clip())
            continue;
        glActiveTexture(GL_TEXTURE0 + i);
        glEnable(GL_TEXTURE_2D);
        glUniform1i(glGetUniformLocation(program_, wxString::Format("L%d", i).utf8_str()), i);
        layer->bind_clip_texture();
        const GLint opacity = glGetUniformLocation(program_, wxString::Format("opacityL%d", i).utf8_str());
        if (opacity >= 0)
            glUniform1f(opacity, layer->opacity());
    }
}

void qvl_track::render_quad(GLuint target)
{
    int width = 1;
    int height = 1;
    current_render_size(width, height);
    if (!framebuffer_)
        framebuffer_ = std::make_unique<qvl_framebufferobject>();
    framebuffer_->bind();
    framebuffer_->attach_texture(target);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glColor4f(colour_black.r, colour_black.g, colour_black.b, colour_black.a);
    float u = 1;
    float v = 1;
    render_texcoord_extent(u, v);
    draw_multitex_quad(static_cast<unsigned>(slot_count()), u, v, -1, 1);
}

// A program waiting for its build mixes with the one before it; a track
// that has none yet shows black.
void qvl_track::mix()
{
    if (rebuild_ && qvl_picture_work_budget::admits_program(std::max(1, layers_in_use())))
        compile();
    if (!glIsProgram(program_)) {
        output_texture_ = black_texture;
        return;
    }
    qvl_fbo_guard bound_framebuffer(false);
    {
        qvl_glstate_guard state;
        glUseProgram(program_);
        // Taken first: the pool binds on the active unit.
        int width = 1;
        int height = 1;
        current_render_size(width, height);
        output_texture_ = acquire_texture(width, height, texture_tag_frame, texture_kind_plain, GL_RGBA);
        bind_layer_textures();
        render_quad(output_texture_);
    }
    reset_texture_units();
    glUseProgram(0);
}

int qvl_track::layers_in_use() const
{
    int layers = 0;
    for (int i = 0; i < slot_count(); ++i)
        layers += layer_at(i) ? 1 : 0;
    return layers;
}

void qvl_track::update_preview()
{
    mix();
    render_into_preview(output_texture_, qvl_preview_side, qvl_preview_side);
}

// ---- Values, mouse, OSC and drawing ----

void qvl_track::set_value(float value)
{
    set_value_no_partner(value);
    if (crossfade_on() && manager())
        manager()->apply_crossfade_partner(this, get_value());
}

void qvl_track::set_crossfade_silently(bool on)
{
    crossfade_->link_to(qvl_ptr<qvl_widget>(), no_slot);
    crossfade_->set_value(on ? 1.0f : 0.0f);
    crossfade_->link_to(qvl_ptr<qvl_widget>(this), link_crossfade);
}

bool qvl_track::crossfade_on() const
{
    return crossfade_ && crossfade_->get_value() > 0.5f;
}

void qvl_track::on_linked_value(const qvl_linkmessage& message)
{
    const int id = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    if (id == link_mode && state == qvl_mouse::release) {
        rebuild_compositing();
        note_change();
    } else if (id == link_crossfade && state == qvl_mouse::release && manager()) {
        manager()->set_crossfade_member(qvl_ptr<qvl_track>(this), crossfade_on());
    } else if (id == link_fader && (state == qvl_mouse::drag || state == qvl_mouse::release)) {
        // The Fader tells a drag before it moves, so the release brings
        // the track to where the Fader stopped.
        set_value(fader_->get_value());
    }
}

void qvl_track::set_value_no_partner(float value)
{
    fader_->set_value(value);
    qvl_widget::set_value(value);
}

// ---- Wipe mode ----

int qvl_track::wipe_mode() const
{
    return mode_->get_selection();
}

wxString qvl_track::wipe_mode_name() const
{
    if (wipe_names_.IsEmpty())
        return wxString();
    return wipe_names_[static_cast<size_t>(std::clamp<int>(wipe_mode(), 0, wipe_names_.GetCount() - 1))];
}

void qvl_track::set_wipe_mode_by_name(const wxString& name)
{
    const int index = wipe_names_.Index(name, true);
    if (index != wxNOT_FOUND)
        mode_->set_selection(index);
    rebuild_compositing();
}

void qvl_track::on_mouse(qvl_mouseevent& event)
{
    qvl_widget::on_mouse(event);
    if (event.state == qvl_mouse::press && manager())
        manager()->activate(qvl_ptr<qvl_track>(this));
    else if (event.state == qvl_mouse::release)
        bind_if_dropped_on_facet(*this);
}

bool qvl_track::on_osc(const qvl_oscmessage& message, const wxString& message_id)
{
    if (message.arguments.empty()) {
        set_value(0.0f);
        return true;
    }
    const size_t index = message_id.empty() ? 0 : 1;
    if (index < message.arguments.size()) {
        if (const std::string* text = std::get_if<std::string>(&message.arguments[index])) {
            if (wxString::FromUTF8(*text).CmpNoCase("preview") != 0)
                return false;
            float u = 1;
            float v = 1;
            render_texcoord_extent(u, v);
            send_preview(message, message_id, u, v);
            return true;
        }
    }
    return qvl_widget::on_osc(message, message_id);
}

void qvl_track::draw()
{
    housekeeping(false);
    const bool active = manager() && manager()->is_active(this);
    gl_set_color(active ? colour_panel_active : colour_panel);
    qvl_widget::draw();
    glPushMatrix();
    glTranslatef(0, 0, 0.01f);
    float u = 1;
    float v = 1;
    render_texcoord_extent(u, v);
    const float inset = 2 * 0.05f * get_width();
    const qvl_floatrect inner{box_.x1 + inset, box_.y1 + inset + 0.11f, box_.x2 - inset, box_.y2 - inset};
    if (output_texture_)
        draw_texture_fitted(output_texture_, inner, 0, u, v);
    draw_controls(inner);
    if (active) {
        glTranslatef(0, 0, 0.01f);
        gl_set_color(colour_text);
        // From 0.15 right of the left edge and 0.15 below the top, up to the
        // top: aligned in the whole track, the text went above it, under
        // the output stage.
        const qvl_floatrect band{box_.x1 + active_text_inset, box_.y2 - active_text_inset, box_.x2, box_.y2};
        qvl_use<qvl_gltext> text;
        text->draw_label_in(wxString::Format(_("Track %d active"), manager()->index_of(this) + 1),
                            active_text_size, 0, band);
    }
    glPopMatrix();
}

// Crossfade and Mode side by side below the picture's lower left corner;
// the Fader at the right edge.
void qvl_track::draw_controls(const qvl_floatrect& inner)
{
    const qvl_color control_grey{0.35f, 0.35f, 0.35f, 1};
    // Buttons switch depth testing on; the track leaves it as it found it.
    glPushAttrib(GL_ENABLE_BIT);
    glPushMatrix();
    glTranslatef(inner.x1, inner.y1, 0.01f);
    glScalef(0.085f, 0.1f, 1);
    glTranslatef(0, -1.5f * crossfade_->get_height(), 0);
    gl_set_color(control_grey);
    crossfade_->draw();
    if (find_child("Mode")) {
        glTranslatef(1.1f * crossfade_->get_width(), 0, 0.01f);
        gl_set_color(control_grey);
        mode_->draw();
    }
    glPopMatrix();
    glPushMatrix();
    glTranslatef(box_.x2 - 1.5f * fader_->get_width(), 0.05f, 0.03f);
    gl_set_color(control_grey);
    fader_->draw();
    glPopMatrix();
    glPopAttrib();
}

// ---- Documents and values ----

void qvl_track::save_xml(TiXmlElement& parent)
{
    TiXmlElement element("Track");
    TiXmlElement modes("Layermodes");
    mode_->save_xml(modes);
    element.InsertEndChild(modes);
    TiXmlElement crossfade("Crossfade");
    crossfade_->save_xml(crossfade);
    element.InsertEndChild(crossfade);
    element.SetAttribute("Value", format_xml_double(get_value()));
    qvl_widget::save_xml(element);
    parent.InsertEndChild(element);
}

void qvl_track::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    if (!element)
        return;
    if (const TiXmlElement* modes = element->FirstChildElement("Layermodes"))
        mode_->load_xml(modes->FirstChildElement(), load_offset);
    if (const TiXmlElement* crossfade = element->FirstChildElement("Crossfade"))
        crossfade_->load_xml(crossfade->FirstChildElement(), load_offset);
    double value = 0;
    const char* text = element->Attribute("Value");
    if (!starting_up && text && parse_xml_double(text, value))
        set_value(static_cast<float>(value));
}

void qvl_track::save_layers(TiXmlElement& element) const
{
    for (const qvl_ptr<qvl_layer>& layer : slots_) {
        if (layer)
            layer->save_xml(element);
    }
}

void qvl_track::collect_values(const wxString& prefix, std::map<wxString, float>& values) const
{
    values[prefix] = get_value();
    for (int i = 0; i < slot_count(); ++i) {
        if (const qvl_ptr<qvl_layer> layer = layer_at(i))
            layer->collect_values(prefix + wxString::Format("layer/%d/", i + 1), values);
    }
}

void qvl_track::housekeeping(bool final)
{
    if (final) {
        for (const qvl_ptr<qvl_layer>& layer : detached_)
            qvl_widgetregistry::give_back(layer);
        detached_.clear();
        return;
    }
    if (!detached_.empty()) {
        qvl_widgetregistry::give_back(detached_.back());
        detached_.pop_back();
    }
    qvl_use<qvl_settings> settings;
    const size_t pool_size = static_cast<size_t>(settings->get(qvl_ranges::layer_pool_size));
    const qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    const bool mouse_busy = registry && (registry->captured() || registry->hover());
    if (layer_pool_.size() < pool_size && frame_counter % pool_refill_period == 0 && !mouse_busy)
        layer_pool_.push_back(qvl_ptr<qvl_layer>(new qvl_layer));
}
