#pragma once
// The output stage: once per frame it lets every layer's clip update, every
// track mix, composites the track textures through their wipe modes and the
// final transforms, runs the final effect, warps the result through the
// keystone pass, and hands it to the virtual output, frame sharing and
// screenshots. It keeps a history of past composites for effects that ask for
// one. One instance, a top-level widget; instance() is none before the object
// graph builds it. Main thread, main OpenGL context current.
#include "media/qvl_output_stage.h"
#include "media/qvl_previewable.h"
#include "platform/qvl_framebufferobject.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>
#include <wx/string.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class TiXmlElement;
class qvl_choice;
class qvl_choice2;
class qvl_openpanelchoice;
class qvl_panel;
class qvl_framesharing_server;
class qvl_slider_ext;
class qvl_textbutton;
class qvl_track;
class qvl_toggleabletextbutton;
class qvl_zoompanctrl;

class qvl_render : public qvl_widget, public qvl_previewable, public qvl_output_stage {
public:
    enum control_link {
        link_view_toggle = 0,
        link_reset = 2,
        link_opacity = 3,
        link_translation_x = 4,
        link_translation_y = 5,
        link_scale = 6,
        link_scale_xy = 7,
        link_effect = 8,
        link_rotation = 9
    };

    // Needs the track manager and the effects manager.
    qvl_render();
    ~qvl_render() override;

    static qvl_render* instance() { return instance_; }

    int get_type() const override { return qvl_kind_render; }
    void draw() override;
    void on_linked_value(const qvl_linkmessage& message) override;
    // No argument sets the opacity to 1; "preview" (any case) sends the preview.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    void save_xml(TiXmlElement& parent) override;
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // The widget value, and the Opacity slider's value.
    void set_value(float value) override;
    void update_preview() override;

    // ---- Compositing ----

    void compile();
    void prepare_compositing();
    static wxString vertex_source(int tracks);
    // The compositing shader for tracks whose wipe modes have these names.
    wxString fragment_source(const std::vector<wxString>& wipes) const;
    const wxString& current_fragment_source() const { return fragment_text_; }
    bool recompile = true;

    // ---- Results ----

    // n >= 0: this frame's composite; n < 0: the composite -n frames back
    // (the history grows to 1 - n, up to /performance/engine/
    // max_history_depth).
    GLuint history_texture(int64_t n) override;
    int history_depth() const { return history_depth_; }
    size_t history_size() const { return history_.size(); }
    GLuint output_texture(bool composite) const override { return composite ? composite_tex_ : keystoned_tex_; }
    void bind_output_texture(bool composite) const;
    GLuint virtual_output_texture() const override { return virtual_out_tex_; }
    float opacity() const override;
    // The running mean of the measured luminance; asks for the next measurement.
    float averaged_luminance() override;
    size_t luminance_count() const { return luminance_queue_.size(); }
    qvl_ptr<qvl_widget> final_effect_param(int n);
    qvl_ptr<qvl_widget> final_effect_color(int n);
    const wxString& final_effect() const { return final_effect_; }
    qvl_framesharing_server* sharing_server() const { return sharing_server_.get(); }
    qvl_openpanelchoice& final_effects_opener() const { return *effects_opener_; }
    qvl_openpanelchoice& final_transforms_opener() const { return *transforms_opener_; }
    qvl_zoompanctrl& zoom_pan() const { return *zoom_pan_; }
    const qvl_textbutton& time_of_day_label() const { return *time_of_day_; }
    const qvl_textbutton& running_clock_label() const { return *running_clock_; }
    const std::vector<qvl_ptr<qvl_slider_ext>>& transform_list() const { return transform_list_; }
    const qvl_textbutton& reset_button() const { return *reset_button_; }
    const qvl_choice2& effect_list() const { return *effect_list_; }

    // The folder screenshots go to (with a trailing separator); empty until
    // the operator chose one, and screenshots go to the default folder
    // (default_screenshot_folder, made when needed) meanwhile.
    const wxString& screenshot_folder() const { return screenshot_folder_; }
    void set_screenshot_folder(const wxString& folder) { screenshot_folder_ = folder; }
    // Asks for a screenshot in the next output pass; an empty name lets the
    // output stage name the file. A name with a folder in it, "." or ".."
    // (a file outside the screenshot folder) is refused and reported.
    void request_screenshot(const wxString& file_name);
    bool screenshot_requested() const { return screenshot_requested_; }

private:
    void add_slider(qvl_ptr<qvl_slider_ext>& slider, const wxString& label, const wxString& registry_name,
                    int link_id);
    void reset_transforms();
    GLuint new_composite_texture();
    void composite(int width, int height, float u, float v);
    void apply_final_effect(int width, int height);
    void copy_into_history(int width, int height);
    void keystone_pass(int width, int height);
    void sample_luminance(float u, float v);
    void output_pass(int width, int height, float u, float v);
    void write_screenshot(GLuint source, int width, int height);
    void draw_textured_unit_square(GLuint texture, float u, float v);
    void draw_preview_area(GLuint texture, float u, float v);
    // The editor panel: the box, the openers, the clocks, the view toggle,
    // the zoom/pan control and the open fold-out panel.
    void draw_panel();
    void draw_edge_row();
    void update_clock_labels();
    void layout_panels();
    void draw_transforms_panel();
    void draw_effects_panel();
    wxString wipe_name_of(const qvl_track& track) const;
    void set_final_effect(const wxString& name);

    static inline qvl_render* instance_ = nullptr;

    wxString wipe_code_;
    std::vector<wxString> wipe_names_;
    std::deque<float> luminance_queue_;
    float luminance_color_[4] = {0, 0, 0, 1};
    bool luminance_request_ = true;
    bool screenshot_requested_ = false;
    wxString screenshot_folder_;
    wxString screenshot_name_;
    GLuint composite_tex_ = 0;
    GLuint luminance_tex_ = 0;
    GLuint virtual_out_tex_ = 0;
    GLuint keystoned_tex_ = 0;
    qvl_framebufferobject framebuffer_;
    std::deque<GLuint> history_;
    int history_depth_ = 0;
    bool history_capped_reported_ = false;
    wxString final_effect_;
    qvl_ptr<qvl_choice2> effect_list_;
    qvl_ptr<qvl_slider_ext> scale_;
    qvl_ptr<qvl_slider_ext> scale_xy_;
    qvl_ptr<qvl_slider_ext> opacity_;
    qvl_ptr<qvl_slider_ext> rotation_;
    qvl_ptr<qvl_slider_ext> translation_x_;
    qvl_ptr<qvl_slider_ext> translation_y_;
    std::vector<qvl_ptr<qvl_slider_ext>> transform_list_;
    qvl_ptr<qvl_textbutton> reset_button_;
    qvl_ptr<qvl_choice> preview_final_fx_;
    qvl_ptr<qvl_toggleabletextbutton> view_toggle_;
    qvl_ptr<qvl_textbutton> time_of_day_;
    qvl_ptr<qvl_textbutton> hint_;
    qvl_ptr<qvl_textbutton> running_clock_;
    qvl_ptr<qvl_textbutton> preview_caption_;
    qvl_ptr<qvl_panel> effects_panel_;
    qvl_ptr<qvl_panel> transforms_panel_;
    qvl_ptr<qvl_zoompanctrl> zoom_pan_;
    qvl_ptr<qvl_openpanelchoice> effects_opener_;
    qvl_ptr<qvl_openpanelchoice> transforms_opener_;
    qvl_floatrect laid_out_box_; // the box the fold-out panels were laid out for
    GLuint program_ = 0;
    GLuint fragment_shader_ = 0;
    GLuint vertex_shader_ = 0;
    wxString fragment_text_;
    std::unique_ptr<qvl_framesharing_server> sharing_server_;
};
