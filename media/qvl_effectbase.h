#pragma once
// One compiled effect: a GLSL fragment shader whose uniform names decide what
// it gets. Samplers named qvl_tex_plus_N_qvl / qvl_tex_minus_N_qvl take frames
// of the medium around the current one (the input texture without a medium),
// qvl_tex_render_* past composites of the output stage, qvl_accum_buffer_N_*
// a texture kept per consumer, any other sampler a picture shipped with the
// effect. Float uniforms qvl_WORD_qvl receive built-in values, floats
// qvl_vertslider_Label_min_max_start_qvl and vec4s
// qvl_colorcontrol_Label_r_g_b_a_qvl become controls of every consumer (a
// lower-case x stands for the decimal point). The compiled program is shared
// by all consumers; controls and accumulation textures are kept per consumer.
// Main thread, main OpenGL context current.
#include "widgets/qvl_ptr.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <wx/stream.h>
#include <wx/string.h>

#include <cstdint>
#include <map>
#include <vector>

class TiXmlElement;
class qvl_cached_media;

// The two textures of one accumulation buffer of one consumer. A draw reads
// the one written last and writes the other, so that no draw reads and
// writes the same texture.
struct accumulation_pair {
    GLuint textures[2] = {0, 0};
    int written = 0; // the texture holding the latest content
};

struct effect_sampler {
    wxString name;
    int64_t offset = 0;
    qvl_cached_media* picture = nullptr;
    // Accumulation samplers: per consumer, one pair per accumulation number.
    std::map<const qvl_widget*, std::vector<accumulation_pair>> textures;
};

// Built-in uniform kinds.
enum effect_uniform_kind {
    uniform_millis = 1,
    uniform_max_u,
    uniform_max_v,
    uniform_reciprocal_u,
    uniform_reciprocal_v,
    uniform_framenumber,
    uniform_footage_size_x,
    uniform_footage_size_y,
    uniform_footage_frame_length,
    uniform_viewport_size_x,
    uniform_viewport_size_y,
    uniform_output_luminance
};

struct effect_uniform {
    wxString name;
    int kind = 0;
};

struct effect_param {
    wxString name;
    wxString label;
    int kind = 0; // qvl_kind_slider or qvl_kind_colorpicker
    double values[4] = {0, 0, 0, 0};
};

// Sampler kinds, decided by the uniform name.
enum effect_sampler_kind { sampler_frame, sampler_history, sampler_accumulation, sampler_picture };

using qvl_control_list = std::vector<qvl_ptr<qvl_widget>>;
using qvl_control_map = std::map<const qvl_widget*, qvl_control_list>;

class qvl_effectbase {
public:
    qvl_effectbase();
    virtual ~qvl_effectbase();
    qvl_effectbase(const qvl_effectbase&) = delete;
    qvl_effectbase& operator=(const qvl_effectbase&) = delete;

    // True when the effect's source is read, its parameters known.
    virtual bool load() = 0;
    // Makes the program current and binds samplers, parameters and built-ins
    // for one draw of the consumer; false (no program current, the black
    // texture on the active unit) when it cannot.
    virtual bool bind(qvl_cached_media* medium, GLuint input, const qvl_ptr<qvl_widget>& consumer,
                      double width, double height);
    virtual void forget_consumer(const qvl_widget* consumer);

    // Preprocesses, discovers, compiles and links; errors are appended to
    // errors. False on a preprocessing error, for a source asking for
    // "#version 130" and when compiling or linking fails (reported).
    bool compile_source(wxInputStream& stream, wxString& errors);
    // The first half of compile_source, without OpenGL: reads the source,
    // removes its comments and finds what its uniform names declare.
    bool preprocess(wxInputStream& stream, wxString& errors);

    void ensure_controls(const qvl_ptr<qvl_widget>& consumer);
    qvl_ptr<qvl_widget> control_at(const qvl_widget* consumer, const qvl_control_map& map, int n) const;
    // The consumer's parameter values under prefix + the parameter's number,
    // counted from 1 as receiver addresses count them.
    void collect_values(const wxString& prefix, std::map<wxString, float>& values,
                        const qvl_widget* consumer) const;
    void load_control_xml(const qvl_widget* consumer, int n, const TiXmlElement* element, int64_t load_offset);
    void save_controls_xml(const qvl_widget* consumer, TiXmlElement& element) const;
    void draw_controls(const qvl_widget* consumer) const;
    // Resets every texture unit and makes no program current.
    static void end_pass();

    // Block comments, then line comments, removed; a line comment leaves its
    // line break, and "/*/" opens a comment without closing it.
    static wxString strip_comments(const wxString& text);
    // The folder (ending in "/") that packs unpack their pictures into: a
    // private folder of this process.
    static wxString picture_folder();

    const wxString& get_name() const { return name; }
    const wxString& get_source() const { return source; }
    const std::vector<effect_sampler>& get_samplers() const { return samplers; }
    const std::vector<effect_param>& get_params() const { return params; }
    const std::vector<effect_uniform>& get_uniforms() const { return uniforms; }
    const std::vector<GLenum>& get_draw_buffers() const { return draw_buffers; }
    const std::vector<int>& get_sizes() const { return sizes; }
    size_t frame_sampler_count() const { return frame_samplers.size(); }
    const qvl_control_map& all_control_map() const { return all_controls; }
    const qvl_control_map& colour_control_map() const { return colour_controls; }
    const qvl_control_map& slider_control_map() const { return slider_controls; }

protected:
    std::vector<int> sizes;
    std::vector<effect_sampler> samplers;
    std::vector<effect_param> params;
    std::vector<effect_uniform> uniforms;
    wxString name;
    wxString source;
    std::vector<GLenum> draw_buffers;
    std::vector<effect_sampler> frame_samplers;
    // Made by the first compile, so that reading a source needs no OpenGL.
    GLuint program = 0;
    GLuint shader = 0;
    qvl_control_map all_controls;
    qvl_control_map colour_controls;
    qvl_control_map slider_controls;

    // Compiles and links the preprocessed source; false (reported) when it
    // fails.
    bool compile_and_link();

private:
    static wxString strip_line_comments(const wxString& text);
    void clear_tables();
    bool discover(const wxString& segment, wxString& errors);
    bool add_sampler(const wxString& uniform, wxString& errors);
    bool add_builtin(const wxString& uniform, wxString& errors);
    bool add_param(const wxString& uniform, int kind, wxString& errors);
    bool bind_sampler(effect_sampler& sampler, int unit, qvl_cached_media* medium, GLuint input,
                      const qvl_ptr<qvl_widget>& consumer, double width, double height);
    void bind_params(const qvl_ptr<qvl_widget>& consumer);
    void bind_builtins(qvl_cached_media* medium, const qvl_widget* consumer, double width, double height);
    float builtin_value(int kind, qvl_cached_media* medium, const qvl_widget* consumer, double width,
                        double height) const;
    // Attaches the texture the consumer's buffer writes next and returns the
    // one it wrote last, to be read; 0 when the number has no colour
    // attachment.
    GLuint swap_accumulation(effect_sampler& sampler, const qvl_widget* consumer, double width, double height);
};

// The kind of a sampler uniform by its name.
effect_sampler_kind sampler_kind_of(const wxString& uniform);
