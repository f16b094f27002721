/*
 * Turns fragment shader source into an effect with its own controls and runs it for a consumer.
 * preprocess strips the comments and reads specially named uniforms into tables of samplers,
 * params and built-in values; compile_and_link then builds the program. For a pass, bind fills in
 * textures, control values and built-ins in that order, and end_pass undoes the binding. Controls
 * and accumulation textures are kept per consumer, made at first use and given up in
 * forget_consumer. Compiling, binding and drawing need a current GL context.
 */
#include "media/qvl_effectbase.h"

#include "core/qvl_globals.h"
#include "core/qvl_glprogram.h"
#include "core/qvl_glstate.h"
#include "core/qvl_log.h"
#include "core/qvl_private_tempfolder.h"
#include "core/qvl_shell.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_output_stage.h"
#include "widgets/qvl_colorpicker.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/convauto.h>
#include <wx/regex.h>
#include <wx/tokenzr.h>

#include <algorithm>
#include <string>

namespace {

const wxString frame_plus = "qvl_tex_plus_";
const wxString frame_minus = "qvl_tex_minus_";
const wxString accumulation = "qvl_accum_buffer_";
const wxString history = "qvl_tex_render_";
// Length of "qvl_tex_", cut from the front of a picture sampler's name.
const size_t picture_prefix_length = 8;
// Together with the GLSL type, the number of underscores in the whole name tells the sorts of
// uniform apart: qvl_millis_qvl has 2, qvl_vertslider_Gain_0_2_0x5_qvl has 6 and
// qvl_colorcontrol_Tint_1_0_0_1_qvl has 7.
const int builtin_underscores = 2;
const int slider_underscores = 6;
const int colour_underscores = 7;
const float control_right_edge = 13.0f;
const float control_step = 1.1f;

struct builtin_word {
    const char* word;
    int kind;
};

// Words are compared without regard to case. A new kind also needs a case in builtin_value, or it
// falls into the default there and yields the frame number.
const builtin_word builtin_words[] = {
    {"millis", uniform_millis},
    {"maxU", uniform_max_u},
    {"maxV", uniform_max_v},
    {"reciprocalU", uniform_reciprocal_u},
    {"reciprocalV", uniform_reciprocal_v},
    {"framenumber", uniform_framenumber},
    {"footagesizeX", uniform_footage_size_x},
    {"footagesizeY", uniform_footage_size_y},
    {"footageframelength", uniform_footage_frame_length},
    {"viewportsizeX", uniform_viewport_size_x},
    {"viewportsizeY", uniform_viewport_size_y},
    {"outputLuminance1x1", uniform_output_luminance},
};

// Built once and shared by all effects. Group 2 is the type and group 3 the name; exactly one
// blank must stand on either side of the type, since further blanks would become part of group 2
// and the type would not be recognised.
wxRegEx& uniform_pattern()
{
    static wxRegEx pattern(".{0,}(uniform)[ \t](.*)[ \t](.*)(;)", wxRE_EXTENDED);
    return pattern;
}

int max_draw_buffers()
{
    // Asked once, so the first call needs a current context. The start value of 1 remains if the
    // query writes nothing.
    static const int count = [] {
        GLint value = 1;
        glGetIntegerv(GL_MAX_DRAW_BUFFERS, &value);
        return std::max(1, static_cast<int>(value));
    }();
    return count;
}

// The source as text: a byte-order mark selects the encoding, else UTF-8
// with Latin-1 as fallback; every line ends in "\n".
wxString read_lines(wxInputStream& stream)
{
    std::string bytes;
    char buffer[4096];
    while (stream.Read(buffer, sizeof buffer).LastRead() > 0)
        bytes.append(buffer, stream.LastRead());
    wxString text(bytes.data(), wxConvAuto(wxFONTENCODING_ISO8859_1), bytes.size());
    text.Replace("\r\n", "\n");
    wxString lines;
    // Empty lines inside the text are kept; with a blank delimiter the tokenizer's default mode
    // would drop them.
    wxStringTokenizer tokens(text, "\n", wxTOKEN_RET_EMPTY);
    while (tokens.HasMoreTokens())
        lines << tokens.GetNextToken() << "\n";
    return lines;
}

// The texts of the semicolon-separated segments, each keeping its ";".
std::vector<wxString> segments_of(const wxString& text)
{
    std::vector<wxString> segments;
    size_t start = 0;
    for (size_t end = text.find(';'); end != wxString::npos; end = text.find(';', start)) {
        segments.push_back(text.substr(start, end + 1 - start));
        start = end + 1;
    }
    // The rest after the last semicolon, possibly empty, so the result has at least one segment
    // and the segments joined give the text again.
    segments.push_back(text.substr(start));
    return segments;
}

// The offset part after a prefix: "SIGN_N_..." as sign x N.
int64_t signed_offset(const wxString& rest, bool plus_only_exact)
{
    // "plus_3_qvl" gives 3 and "minus_2_qvl" gives -2; without a second part the number is 0. The
    // flag decides about other first words: set, they count as minus, otherwise as plus.
    const wxArrayString parts = wxSplit(rest, '_', '\0');
    long number = 0;
    if (parts.size() > 1)
        parts[1].ToLong(&number);
    const bool plus = parts.empty() ? false : parts[0] == "plus";
    const bool minus = parts.empty() ? false : parts[0] == "minus";
    const int sign = plus ? 1 : (plus_only_exact || minus ? -1 : 1);
    return sign * static_cast<int64_t>(number);
}

// Share of a side that the picture covers when its texture has the size next_pow2 returns. Sizes
// below 1 give 1, so that builtin_value can divide by the result.
double used_fraction(double size)
{
    const int whole = static_cast<int>(size);
    return whole > 0 ? size / next_pow2(static_cast<uint32_t>(whole)) : 1.0;
}

// The current frame of a clip consumer; 0 for other consumers.
float clip_current_frame(const qvl_widget* consumer)
{
    const qvl_clip* clip = dynamic_cast<const qvl_clip*>(consumer);
    return clip ? clip->get_current_frame() : 0.0f;
}

} // namespace

// The prefix alone decides, and a name that fits none is a picture. Both add_sampler and
// bind_sampler ask here, so a sampler is bound as the kind it was declared as.
effect_sampler_kind sampler_kind_of(const wxString& uniform)
{
    if (uniform.StartsWith(frame_plus) || uniform.StartsWith(frame_minus))
        return sampler_frame;
    if (uniform.StartsWith(accumulation))
        return sampler_accumulation;
    if (uniform.StartsWith(history))
        return sampler_history;
    return sampler_picture;
}

qvl_effectbase::qvl_effectbase()
{
    uniform_pattern();
}

qvl_effectbase::~qvl_effectbase()
{
    // The keys are copied first because forget_consumer erases from all_controls, which would
    // invalidate an iterator over it.
    std::vector<const qvl_widget*> consumers;
    for (const auto& [consumer, controls] : all_controls)
        consumers.push_back(consumer);
    for (const qvl_widget* consumer : consumers)
        forget_consumer(consumer);
    // The program is 0 until compile_and_link has run; the shader is created together with it.
    if (program != 0) {
        glDeleteProgram(program);
        glDeleteShader(shader);
    }
}

wxString qvl_effectbase::picture_folder()
{
    return private_temp_folder();
}

// Each opening "/*" is cut through the first "*/" from two past it; an
// opening without a closing pair stays with the rest of the text. A cut can
// join a "/" before it and a "*" after it into a new opening.
wxString qvl_effectbase::strip_comments(const wxString& text)
{
    wxString blocks;
    blocks.reserve(text.length());
    size_t i = 0;
    while (i < text.length()) {
        const bool joined = !blocks.empty() && blocks.Last() == '/' && text[i] == '*';
        const bool opens = text[i] == '/' && i + 1 < text.length() && text[i + 1] == '*';
        if (!joined && !opens) {
            blocks += text[i++];
            continue;
        }
        const size_t body = joined ? i + 1 : i + 2;
        const size_t close = text.find("*/", body);
        if (close == wxString::npos) {
            blocks += text.substr(i);
            break;
        }
        // In the joined case the "/" was already copied as plain text and has to come out again;
        // in the other case nothing of the opening was copied.
        if (joined)
            blocks.RemoveLast();
        i = close + 2;
    }
    // Line comments go second, so a double slash inside a block comment is gone by then and cannot
    // cut off the block's end.
    return strip_line_comments(blocks);
}

// Each "//" is cut up to (not through) its line break.
wxString qvl_effectbase::strip_line_comments(const wxString& text)
{
    wxString result;
    result.reserve(text.length());
    size_t i = 0;
    while (i < text.length()) {
        const size_t open = text.find("//", i);
        result += text.substr(i, open == wxString::npos ? wxString::npos : open - i);
        if (open == wxString::npos)
            break;
        // Continues at the line break itself, which the next round copies, so the lines stay
        // separate.
        i = text.find('\n', open);
        if (i == wxString::npos)
            break;
    }
    return result;
}

// Lets preprocess run again on the same effect; without it the entries of the new source would be
// added to the old ones.
void qvl_effectbase::clear_tables()
{
    source.clear();
    samplers.clear();
    params.clear();
    uniforms.clear();
    draw_buffers.clear();
    frame_samplers.clear();
}

// Nothing is compiled when preprocess fails. errors receives the messages of preprocess; those of
// the compiler go through report_shader_compile_error.
bool qvl_effectbase::compile_source(wxInputStream& stream, wxString& errors)
{
    return preprocess(stream, errors) && compile_and_link();
}

bool qvl_effectbase::preprocess(wxInputStream& stream, wxString& errors)
{
    clear_tables();
    source = strip_comments(read_lines(stream));
    // Cutting at semicolons hands discover one declaration at a time. A failure leaves the tables
    // filled up to that segment.
    for (const wxString& segment : segments_of(source)) {
        if (!discover(segment, errors))
            return false;
    }
    source << "\r\n\r\n";
    // Source that names this GLSL version is refused, without a text in errors.
    return !source.Contains("#version 130");
}

bool qvl_effectbase::compile_and_link()
{
    // The GL objects are made once and reused, so compiling again keeps the program's id.
    if (program == 0) {
        program = glCreateProgram();
        shader = glCreateShader(GL_FRAGMENT_SHADER);
        glAttachShader(program, shader);
    }
    const std::string text = source.utf8_string();
    const char* pointer = text.c_str();
    glShaderSource(shader, 1, &pointer, nullptr);
    glCompileShader(shader);
    // Linking goes ahead even after a failed compile: it then fails as well, so the link status
    // covers both steps.
    glLinkProgram(program);
    report_shader_compile_error(name, program, shader);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    return linked == GL_TRUE;
}

bool qvl_effectbase::discover(const wxString& segment, wxString& errors)
{
    // The shared pattern remembers its last match, so GetMatch has to follow Matches on the same
    // segment, with no other match between.
    wxRegEx& pattern = uniform_pattern();
    if (!pattern.Matches(segment))
        return true;
    const wxString type = pattern.GetMatch(segment, 2);
    const wxString uniform = pattern.GetMatch(segment, 3);
    // Other uniforms are left to the shader and are no error; the same holds below for a type and
    // underscore count that fit no rule. False is returned just for a recognised uniform with bad
    // contents.
    if (!uniform.StartsWith("qvl_") || !uniform.Contains("_qvl"))
        return true;
    const int underscores = static_cast<int>(uniform.Freq('_'));
    if (type == "sampler2D")
        return add_sampler(uniform, errors);
    if (type == "float" && underscores == builtin_underscores)
        return add_builtin(uniform, errors);
    if (type == "float" && underscores == slider_underscores)
        return add_param(uniform, qvl_kind_slider, errors);
    if (type == "vec4" && underscores == colour_underscores)
        return add_param(uniform, qvl_kind_colorpicker, errors);
    return true;
}

bool qvl_effectbase::add_sampler(const wxString& uniform, wxString& errors)
{
    effect_sampler sampler;
    sampler.name = uniform;
    switch (sampler_kind_of(uniform)) {
    case sampler_frame:
        // qvl_tex_minus_2_qvl leaves "minus_2_qvl", hence offset -2 from the current frame.
        sampler.offset = signed_offset(uniform.Mid(wxString("qvl_tex_").length()), false);
        break;
    case sampler_accumulation: {
        long number = 0;
        uniform.Mid(accumulation.length()).BeforeFirst('_').ToLong(&number);
        sampler.offset = number;
        // Attachment 0 has to lead the list, so that the shader's first output still reaches the
        // normal target. Buffer N follows as attachment N + 1, the one swap_accumulation attaches.
        if (draw_buffers.empty())
            draw_buffers.push_back(GL_COLOR_ATTACHMENT0);
        draw_buffers.push_back(GL_COLOR_ATTACHMENT1 + static_cast<GLenum>(number));
        break;
    }
    case sampler_history:
        // For history a first word other than "plus" means backwards.
        sampler.offset = signed_offset(uniform.Mid(history.length()), true);
        break;
    case sampler_picture: {
        // qvl_tex_noise_png_qvl is cut to "noise_png" and becomes the file noise.png, with the
        // effect's name put in front.
        const wxString stem = uniform.Mid(picture_prefix_length).BeforeLast('_');
        const wxString file = name + stem.BeforeLast('_') + "." + stem.AfterLast('_');
        if (the_media_manager)
            sampler.picture = the_media_manager->open_media(picture_folder() + file, true, false);
        // Also reached without a media manager, so a picture that cannot be opened makes the whole
        // effect fail to load.
        if (!sampler.picture) {
            errors << "corrupt shader missing aux texture " << file << " " << name;
            return false;
        }
        samplers.push_back(sampler);
        return true;
    }
    }
    samplers.push_back(sampler);
    // Pictures returned earlier and are left out of this second list.
    frame_samplers.push_back(sampler);
    return true;
}

// The word is what stands between the first and the last underscore. An unknown one stops the
// preprocessing.
bool qvl_effectbase::add_builtin(const wxString& uniform, wxString& errors)
{
    const wxString word = uniform.AfterFirst('_').BeforeLast('_');
    for (const builtin_word& entry : builtin_words) {
        if (word.CmpNoCase(entry.word) == 0) {
            uniforms.push_back({uniform, entry.kind});
            return true;
        }
    }
    errors << "unknown uniform named " << word << " " << name;
    return false;
}

bool qvl_effectbase::add_param(const wxString& uniform, int kind, wxString& errors)
{
    wxString inner = uniform.AfterFirst('_').BeforeLast('_');
    // GLSL names cannot hold a point, so numbers are written with an x: 0x5 is 0.5. The
    // replacement covers the label too; the uniform's own name stays as declared for the later
    // lookup.
    inner.Replace("x", ".");
    // The underscore counts checked in discover fix the number of parts: widget, label and three
    // values for a slider, four values for a colour. This keeps parts[1] and the index into values
    // in range.
    const wxArrayString parts = wxSplit(inner, '_', '\0');
    const wxString expected = kind == qvl_kind_slider ? "vertslider" : "colorcontrol";
    if (parts[0].CmpNoCase(expected) != 0) {
        errors << "unknown effect widget type (token,fx name) " << parts[0] << "," << name;
        return false;
    }
    effect_param param;
    param.name = uniform;
    param.label = parts[1];
    param.kind = kind;
    for (size_t i = 2; i < parts.size(); ++i) {
        // ToCDouble expects a point whatever the user's locale. For a slider the values are low
        // end, high end and start value: 0, 2, 0.5 in qvl_vertslider_Gain_0_2_0x5_qvl.
        if (!parts[i].ToCDouble(&param.values[i - 2])) {
            errors << "ill formatted number (token,fx name) " << parts[i] << "," << name;
            return false;
        }
    }
    params.push_back(param);
    return true;
}

// ---- Binding ----

bool qvl_effectbase::bind(qvl_cached_media* medium, GLuint input, const qvl_ptr<qvl_widget>& consumer,
                          double width, double height)
{
    // Refilled on each bind with a width and a height per bound sampler, in sampler order.
    sizes.clear();
    // The input texture is checked just when there is no medium.
    bool ready = (medium || glIsTexture(input)) && consumer;
    if (ready) {
        if (!draw_buffers.empty())
            glDrawBuffers(static_cast<GLsizei>(draw_buffers.size()), draw_buffers.data());
        glUseProgram(program);
        // The position in the table is also the texture unit. The loop ends at the first sampler
        // that cannot be bound.
        for (size_t unit = 0; ready && unit < samplers.size(); ++unit)
            ready = bind_sampler(samplers[unit], static_cast<int>(unit), medium, input, consumer, width, height);
    }
    // After a failure no program is active and black_texture is bound; sizes may hold entries of
    // the samplers that succeeded.
    if (!ready) {
        glUseProgram(0);
        glBindTexture(GL_TEXTURE_2D, black_texture);
        return false;
    }
    // Params and built-ins come after the samplers because some built-ins read the size of the
    // texture bound last.
    bind_params(consumer);
    bind_builtins(medium, consumer.get(), width, height);
    return true;
}

bool qvl_effectbase::bind_sampler(effect_sampler& sampler, int unit, qvl_cached_media* medium, GLuint input,
                                  const qvl_ptr<qvl_widget>& consumer, double width, double height)
{
    const std::string uniform = sampler.name.utf8_string();
    const GLint location = glGetUniformLocation(program, uniform.c_str());
    // The linker drops uniforms the shader does not use, so an unused sampler fails the whole
    // bind, whereas unused params and built-ins are merely logged.
    if (location < 0)
        return false;
    // The unit must be active before the glBindTexture below, which acts on the active unit.
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
    glEnable(GL_TEXTURE_2D);
    glUniform1i(location, unit);
    GLuint texture = 0;
    int texture_width = static_cast<int>(width);
    int texture_height = static_cast<int>(height);
    bool real_size = false;
    switch (sampler_kind_of(sampler.name)) {
    case sampler_picture:
        sampler.picture->get_texture(texture, dynamic_cast<qvl_clip*>(consumer.get()), 0);
        texture_width = static_cast<int>(sampler.picture->picture_width());
        texture_height = static_cast<int>(sampler.picture->picture_height());
        break;
    case sampler_history:
        texture = qvl_output_stage::instance() ? qvl_output_stage::instance()->history_texture(sampler.offset)
                                               : black_texture;
        // The texture may differ in size from the pass, so its real size is asked from GL once it
        // is bound.
        real_size = true;
        break;
    case sampler_accumulation:
        texture = swap_accumulation(sampler, consumer.get(), width, height);
        if (texture == 0)
            return false;
        real_size = true;
        break;
    case sampler_frame:
        if (medium) {
            // The offset can lead past either end of the clip, so the sum goes through
            // wrap_frame_index.
            const uint32_t frame =
                medium->wrap_frame_index(clip_current_frame(consumer.get()) + static_cast<float>(sampler.offset));
            medium->get_texture_at_offset(texture, dynamic_cast<qvl_clip*>(consumer.get()), frame,
                                          static_cast<int>(sampler.offset));
            // A frame without a usable texture fails the bind instead of running the effect on
            // black.
            if (texture == 0 || texture == black_texture)
                return false;
            texture_width = static_cast<int>(medium->picture_width());
            texture_height = static_cast<int>(medium->picture_height());
        } else {
            // A bare input has no other frames, so the sampler's offset plays no part.
            texture = input;
        }
        break;
    }
    glBindTexture(GL_TEXTURE_2D, texture);
    if (real_size) {
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &texture_width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &texture_height);
    }
    sizes.push_back(texture_width);
    sizes.push_back(texture_height);
    return true;
}

// Gives the shader the texture written in the previous pass and makes the other one of the pair
// the render target. Reading and writing the same texture in one pass would be undefined in GL.
// The target is attached to the framebuffer bound at the time, so the caller's must be bound
// before bind.
GLuint qvl_effectbase::swap_accumulation(effect_sampler& sampler, const qvl_widget* consumer, double width,
                                         double height)
{
    std::vector<accumulation_pair>& pairs = sampler.textures[consumer];
    pairs.resize(static_cast<size_t>(max_draw_buffers()));
    // Attachment 0 is taken, so with 8 draw buffers the offsets 0 to 6 fit. 0 tells bind_sampler
    // to fail.
    if (sampler.offset < 0 || sampler.offset + 1 >= max_draw_buffers())
        return 0;
    accumulation_pair& pair = pairs[static_cast<size_t>(sampler.offset)];
    // Both textures are made at first use with the size of that pass and are then kept.
    for (GLuint& texture : pair.textures) {
        if (texture == 0)
            texture = acquire_texture(static_cast<int>(width), static_cast<int>(height), texture_tag_kept,
                                      texture_kind_plain, GL_BGRA);
    }
    // If written is 0, texture 0 is read and 1 is drawn to; the next pass reads 1 and draws to 0.
    const int read = pair.written;
    pair.written = 1 - read;
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1 + static_cast<GLenum>(sampler.offset),
                           GL_TEXTURE_2D, pair.textures[pair.written], 0);
    return pair.textures[read];
}

void qvl_effectbase::bind_params(const qvl_ptr<qvl_widget>& consumer)
{
    ensure_controls(consumer);
    // This list runs parallel to params: control n belongs to param n.
    const qvl_control_list& controls = all_controls[consumer.get()];
    for (size_t n = 0; n < params.size(); ++n) {
        const effect_param& param = params[n];
        const std::string uniform = param.name.utf8_string();
        const GLint location = glGetUniformLocation(program, uniform.c_str());
        if (location < 0) {
            QVL_INFO("shader corrupt: (param not found in compiled shader)" + name + " " + param.name);
            continue;
        }
        const qvl_ptr<qvl_widget>& control = controls[n];
        // Throws a plain const char*, so a handler must catch that type; a handler for
        // std::exception does not see it.
        if (!control)
            throw "Null pointer";
        if (param.kind == qvl_kind_colorpicker) {
            // The alpha of the uniform is fixed at 1, whatever the picker holds.
            const qvl_color colour = dynamic_cast<qvl_colorpicker&>(*control).get_color();
            glUniform4f(location, colour.r, colour.g, colour.b, 1.0f);
            continue;
        }
        glUniform1f(location, control->get_value());
    }
}

void qvl_effectbase::bind_builtins(qvl_cached_media* medium, const qvl_widget* consumer, double width,
                                   double height)
{
    for (const effect_uniform& builtin : uniforms) {
        const std::string uniform = builtin.name.utf8_string();
        const GLint location = glGetUniformLocation(program, uniform.c_str());
        if (location < 0) {
            QVL_INFO("hader corrupt: (uniform not found in compiled shader / possibly unused)" + name + " " +
                     builtin.name);
            continue;
        }
        glUniform1f(location, builtin_value(builtin.kind, medium, consumer, width, height));
    }
}

float qvl_effectbase::builtin_value(int kind, qvl_cached_media* medium, const qvl_widget* consumer, double width,
                                    double height) const
{
    // Texture coordinate of the picture's right edge: a picture 720 wide in a texture 1024 wide
    // gives 0.703125. Without a medium the share is worked out from the pass size.
    const double max_u = medium && medium->texture_width ? double(medium->picture_width()) / medium->texture_width
                                                         : used_fraction(width);
    const double max_v = medium && medium->texture_height
                             ? double(medium->picture_height()) / medium->texture_height
                             : used_fraction(height);
    GLint bound_width = 0;
    GLint bound_height = 0;
    int render_width = 0;
    int render_height = 0;
    switch (kind) {
    case uniform_millis:
        return static_cast<float>(global_clock);
    case uniform_max_u:
        return static_cast<float>(max_u);
    case uniform_max_v:
        return static_cast<float>(max_v);
    case uniform_reciprocal_u:
        return static_cast<float>(1.0 / max_u);
    case uniform_reciprocal_v:
        return static_cast<float>(1.0 / max_v);
    case uniform_footage_size_x:
        if (medium)
            return static_cast<float>(medium->texture_width);
        // Asks the texture on the active unit, which after the sampler loop is that of the last
        // sampler.
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &bound_width);
        return static_cast<float>(bound_width);
    case uniform_footage_size_y:
        if (medium)
            return static_cast<float>(medium->texture_height);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &bound_height);
        return static_cast<float>(bound_height);
    case uniform_footage_frame_length:
        return medium ? static_cast<float>(medium->frame_count) : 0.0f;
    case uniform_viewport_size_x:
    case uniform_viewport_size_y:
        current_render_size(render_width, render_height);
        return static_cast<float>(kind == uniform_viewport_size_x ? render_width : render_height);
    case uniform_output_luminance:
        return qvl_output_stage::instance() ? qvl_output_stage::instance()->averaged_luminance() : 0.0f;
    default: // uniform_framenumber
        // The frame number needs both a medium and a consumer that is a clip; otherwise it is 0.
        return medium ? clip_current_frame(consumer) : 0.0f;
    }
}

void qvl_effectbase::end_pass()
{
    reset_texture_units();
    glUseProgram(0);
}

// ---- Controls ----

void qvl_effectbase::ensure_controls(const qvl_ptr<qvl_widget>& consumer)
{
    // One set of controls per consumer. The entry counts even when the effect has no params, so
    // the loop below runs once.
    if (all_controls.count(consumer.get()))
        return;
    qvl_control_list& all = all_controls[consumer.get()];
    for (const effect_param& param : params) {
        if (param.kind == qvl_kind_colorpicker) {
            qvl_colorpicker* picker = new qvl_colorpicker;
            picker->set_color(static_cast<float>(param.values[0]), static_cast<float>(param.values[1]),
                              static_cast<float>(param.values[2]), static_cast<float>(param.values[3]));
            picker->set_label(param.label);
            picker->set_parent(consumer);
            all.emplace_back(picker);
            // Each control sits in two lists: in all at its param's index, and here numbered among
            // its own kind.
            colour_controls[consumer.get()].push_back(all.back());
            continue;
        }
        qvl_slider_ext* slider = new qvl_slider_ext;
        slider->set_caption(param.label);
        slider->set_x2(control_right_edge);
        const float low = static_cast<float>(param.values[0]);
        const float high = static_cast<float>(param.values[1]);
        slider->set_output_range(low, high);
        // The third value is both the start and the default.
        slider->set_value(static_cast<float>(param.values[2]));
        slider->set_default_value(static_cast<float>(param.values[2]));
        slider->set_label(param.label);
        slider->set_parent(consumer);
        all.emplace_back(slider);
        slider_controls[consumer.get()].push_back(all.back());
    }
}

// An unknown consumer and an index out of range, negative ones included, give a null pointer. The
// map decides whether n counts all controls or those of one kind.
qvl_ptr<qvl_widget> qvl_effectbase::control_at(const qvl_widget* consumer, const qvl_control_map& map,
                                               int n) const
{
    const auto found = map.find(consumer);
    if (found == map.end() || n < 0 || n >= static_cast<int>(found->second.size()))
        return qvl_ptr<qvl_widget>();
    return found->second[static_cast<size_t>(n)];
}

void qvl_effectbase::collect_values(const wxString& prefix, std::map<wxString, float>& values,
                                    const qvl_widget* consumer) const
{
    for (size_t n = 0; n < params.size(); ++n) {
        // The controls must exist by now, as after a bind for this consumer; with params but no
        // controls this throws.
        const qvl_ptr<qvl_widget> control = control_at(consumer, all_controls, static_cast<int>(n));
        if (!control)
            throw "Null pointer";
        // Keys count from 1: the prefix "fx" gives "fx1" for the first param.
        values[prefix + wxString::Format("%zu", n + 1)] = control->get_value();
    }
}

void qvl_effectbase::load_control_xml(const qvl_widget* consumer, int n, const TiXmlElement* element,
                                      int64_t load_offset)
{
    // Unlike saving, loading silently skips a control that does not exist, so the controls have to
    // be made before their values are loaded.
    if (const qvl_ptr<qvl_widget> control = control_at(consumer, all_controls, n))
        control->load_xml(element, load_offset);
}

void qvl_effectbase::save_controls_xml(const qvl_widget* consumer, TiXmlElement& element) const
{
    for (size_t n = 0; n < params.size(); ++n) {
        const qvl_ptr<qvl_widget> control = control_at(consumer, all_controls, static_cast<int>(n));
        if (!control)
            throw "Null pointer";
        control->save_xml(element);
    }
}

void qvl_effectbase::draw_controls(const qvl_widget* consumer) const
{
    const auto found = all_controls.find(consumer);
    if (found == all_controls.end())
        return;
    glPushMatrix();
    glDisable(GL_TEXTURE_2D);
    for (size_t n = 0; n < found->second.size(); ++n) {
        const qvl_ptr<qvl_widget>& control = found->second[n];
        if (!control)
            throw "Null pointer";
        control->draw();
        // The shift adds up: the third control is drawn 2.2 units to the right. The matrix pushed
        // above restores the position afterwards, while texturing stays disabled.
        glTranslatef(control_step, 0, 0);
    }
    glPopMatrix();
}

// Gives up what was made for the consumer, accumulation textures first, then the controls. An
// unknown consumer changes nothing. The pointer serves just as a key and is not followed.
void qvl_effectbase::forget_consumer(const qvl_widget* consumer)
{
    for (effect_sampler& sampler : samplers) {
        const auto found = sampler.textures.find(consumer);
        if (found == sampler.textures.end())
            continue;
        for (auto pair = found->second.rbegin(); pair != found->second.rend(); ++pair) {
            release_texture(pair->textures[1]);
            release_texture(pair->textures[0]);
        }
        sampler.textures.erase(found);
    }
    const auto found = all_controls.find(consumer);
    if (found != all_controls.end()) {
        for (auto control = found->second.rbegin(); control != found->second.rend(); ++control) {
            // With a registry the deletion is queued there; without one the widget is deleted on
            // the spot.
            if (*control && qvl_widgetregistry::instance())
                qvl_widgetregistry::instance()->queue_delete(*control);
            else if (*control)
                delete control->get();
        }
    }
    // The three maps hold pointers to the same widgets, so all three entries go, and only after
    // the loop above has used them. A later bind for the same consumer makes new controls with the
    // start values.
    all_controls.erase(consumer);
    colour_controls.erase(consumer);
    slider_controls.erase(consumer);
}
