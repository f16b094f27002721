#pragma once
// A layer: one slot of a track, showing at most one clip. It decides how the
// clip's output texture enters the track's mix: opacity, scale, scale ratio,
// rotation, translation, a scale mode (fill, aspect, 1:1, pixelwise or a
// position preset giving a pixel rectangle), a repeat mode and a blend mode.
// Its controls are its children, found by label (find_child). The layer does
// not own its clip: the editor's clip pool does. Main thread only.
#include "core/qvl_color.h"
#include "media/qvl_previewable.h"
#include "widgets/qvl_undoable.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <array>
#include <functional>
#include <map>
#include <vector>

class TiXmlElement;
class qvl_choice;
class qvl_choice2;
class qvl_clip;
class qvl_deletebutton;
class qvl_intcontrol;
class qvl_layermanager;
class qvl_pivot;
class qvl_preloadclip;
class qvl_slider_ext;
class qvl_textbutton;
class qvl_track;

// The placement a layer's undo history keeps: the effective values of
// translation X, translation Y and scale.
struct qvl_layerstate {
    float translation_x = 0;
    float translation_y = 0;
    float scale = 0;
};

class qvl_layer : public virtual qvl_widget, public qvl_previewable, public qvl_undoable<qvl_layerstate> {
public:
    // The slider rows, in the order the panel shows them.
    enum slider_row { row_opacity, row_translation_x, row_translation_y, row_scale, row_scale_ratio, row_rotation };
    static constexpr int slider_rows = 6;
    // Scale modes before the position presets.
    enum scale_mode { scale_fill, scale_aspect, scale_one_to_one, scale_pixelwise };
    // Repeat modes.
    enum repeat_mode { repeat_none, repeat_x, repeat_y, repeat_xy };
    static constexpr int no_position = -33;
    // Link ids of the layer's controls.
    enum control_link {
        link_reset = 0,
        link_right_handle = 1,
        link_left_handle = 2,
        link_blend_mode = 3,
        link_opacity = 4,
        link_translation_x = 5,
        link_translation_y = 6,
        link_scale = 7,
        link_scale_ratio = 8,
        link_chain = 9,
        link_delete = 10,
        link_delete_due = 11,
        link_rotation = 12,
    };

    qvl_layer();
    ~qvl_layer() override;

    int get_type() const override { return qvl_kind_layer; }
    // Binds its clip's texture, then draws it into the 128 x 128 preview.
    void update_preview() override;
    // Its controls: Reset, the handles, the delete button (after the fade
    // the layer leaves its own track), Chain.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Double click resets; a drag moves the picture; a drop on the deletion
    // area takes the layer out of its own track.
    void on_mouse(qvl_mouseevent& event) override;
    // With a clip: the panel, scaled to the layer manager's height but clear
    // of its previews, its top left corner at the origin. A Mode selection
    // that no notification brought still rebuilds the track's shader.
    void draw() override;
    // No argument sets the layer's own value to 0; "preview" (any case) sends
    // the preview; "load" takes the clip off and puts on the preload clip of
    // a place (a number from 1) or a clip of a medium (a file name), in a
    // later frame step as the newest load asked of the layer
    // (qvl_pending_loads).
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    // Nothing without a clip; else the clip's element, then a "Layer"
    // element with the placement, the sliders and the blend mode.
    void save_xml(TiXmlElement& parent) override;
    // Reads a "Layer" element; the clip it names (loaded from the same
    // document) replaces the layer's clip.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // The placement history: a release records, undo and redo step it.
    void on_release() override;
    void undo() override;
    void redo() override;
    qvl_layerstate get_state() override;
    void set_state(qvl_layerstate state) override;

    // ---- Track and clip ----

    const qvl_ptr<qvl_track>& get_track() const { return track_; }
    void set_track(const qvl_ptr<qvl_track>& track);
    // The clip on the layer; empty when it has none.
    const qvl_ptr<qvl_clip>& get_clip() const { return clip_; }
    // Replaces the clip: the old one drops the layer, the new one (may be
    // empty) takes it, and the track's shader is rebuilt.
    void set_clip(const qvl_ptr<qvl_clip>& clip);
    bool holds_clip(const qvl_clip* clip) const { return clip && clip_.get() == clip; }
    // The preload clip that placed the layer: from now on the layer's
    // changes and its clip's flow back into that preload (settings
    // layer_affect_preload, layer_affect_preload_no_opacity and
    // clip_affect_preload under /windows/misc/).
    void set_preloadclip(const qvl_ptr<qvl_preloadclip>& owner);
    const qvl_ptr<qvl_preloadclip>& get_preloadclip() const { return preloadclip_; }

    // The clip updates and renders itself for this frame.
    void update_clip();
    // The clip gives back the memory of its passes until it draws again.
    void give_back_clip_passes();
    // With send_to_motorfader under /io/midi/ on, the MIDI device gets every
    // slider's value for its address with one-digit numbers made "active".
    void send_motorfader_feedback();
    // What hands one slider's value to the motor faders; the control inputs
    // register it when they make a device, and without it no feedback is
    // sent.
    using feedback_sender = std::function<void(const qvl_ptr<qvl_widget>& slider, float value)>;
    static void set_feedback_sender(feedback_sender sender);
    // The editor draws the clip nearest from now on.
    void touch_clip();
    // "/qvl/track/2/layer/7/opacity" -> "/qvl/track/active/layer/active/opacity";
    // numbers of two digits stay.
    static wxString motorfader_address(const wxString& address);
    // The Chain toggle and its outline in the current colour, for the layer
    // manager.
    void draw_chain_toggle();

    // ---- Placing ----

    int stack_position() const { return stack_position_; }
    void set_stack_position(int position) { stack_position_ = position; }
    // The effective value (0..1 unless a range was loaded) of a slider row.
    float effective(slider_row row) const;
    void set_effective(slider_row row, float value);
    float opacity() const { return effective(row_opacity); }
    qvl_slider_ext& opacity_slider() const { return *sliders_[row_opacity]; }
    // The selection of the Mode list; a new one rebuilds the track's shader.
    int blend_mode() const;
    void select_blend_mode(int mode);
    int get_scale_mode() const;
    void select_scale_mode(int mode);
    int get_repeat_mode() const;
    void select_repeat_mode(int mode);
    // Fades the opacity in over milliseconds (-33: /windows/misc/
    // layer_default_fadein); nothing below 101 ms.
    void fade_in(int milliseconds);
    // PX, PY, SX, SY: the values of the four pixel rectangle fields.
    std::array<int, 4> pixel_rectangle() const;
    // Each value clamped into its field's range.
    void set_pixel_rectangle(const std::array<int, 4>& rectangle);

    // Binds the clip's output texture on the active texture unit and sets
    // that unit's texture matrix and wrap mode; false (nothing changed)
    // without a clip, a medium or a valid texture.
    bool bind_clip_texture();

    // Places the handles half the scaled picture's width from its centre.
    void update_handles(bool horizontal, bool vertical);
    const qvl_ptr<qvl_pivot>& handle(bool right) const { return right ? right_handle_ : left_handle_; }
    // Default settings.
    void reset();
    // Every setting of the other layer: sliders, mode selections, rectangle.
    void copy_settings_from(const qvl_layer& other);
    // The pixel rectangle from the medium's frame size.
    void reset_media_controls();

    // The names of the scale modes: fill, aspect, 1:1, pixelwise, then the
    // position presets of /windows/misc/ layer_default_layerpos.
    static const std::vector<wxString>& scale_mode_names();
    // Four integers before the "/" of a position preset; false for any
    // other count.
    static bool read_position_preset(const wxString& entry, std::array<int, 4>& rectangle);

    // The label of the slider that a transform set keeps in step for a link
    // id; empty for the others.
    static wxString synced_control_label(int link_id);

    // ---- Values ----

    // Only with a clip: opacity, scale, scalexy, translationx, translationy,
    // rotation and reset under the prefix.
    void collect_values(const wxString& prefix, std::map<wxString, float>& values) const;

private:
    // A Mode selection that differs from the stored one is stored and
    // rebuilds the track's shader.
    void poll_blend_mode();
    // Copies the layer and its clip into the preload that placed it.
    void sync_to_preload();
    void size_rows_for_preload_panel();
    void save_placement(TiXmlElement& element) const;
    void load_placement(const TiXmlElement& element);
    // The OSC "load": the clip named by the argument at index, if any, of a
    // file the sender may open.
    void load_from_osc(const qvl_oscmessage& message, size_t index);
    // The panel's scale, its widths and the places of parts in its rows.
    float panel_scale() const;
    float body_width() const;
    float top_rows_width(const qvl_layermanager& manager) const;
    float blend_list_x() const;
    float scale_list_x() const;
    float manager_controls_x() const;
    // The panel's parts, top down, in the scaled panel's units.
    void draw_mode_rows(float& depth);
    void draw_preview_box(float& depth);
    void draw_handles();
    void draw_control_rows(float& depth);
    void draw_part(qvl_widget& part, float x, float y, float scale, const qvl_color& colour, float& depth);
    void delete_after_fade();
    // Out of its own track; nothing when it has none.
    void leave_track();
    void scale_by_handle(const qvl_pivot& handle);
    float scale_factor() const;
    // The scale mode that binding applies; a preset sets the rectangle.
    int applied_scale_mode();
    void set_wrap_mode() const;
    void set_texture_matrix(int mode);

    qvl_ptr<qvl_textbutton> reset_button_;
    qvl_ptr<qvl_choice> chain_;
    qvl_ptr<qvl_deletebutton> delete_button_;
    qvl_ptr<qvl_pivot> right_handle_;
    qvl_ptr<qvl_pivot> left_handle_;
    float drag_start_[4] = {};
    std::array<qvl_ptr<qvl_slider_ext>, slider_rows> sliders_;
    qvl_ptr<qvl_choice2> blend_list_;
    qvl_ptr<qvl_choice2> scale_list_;
    qvl_ptr<qvl_choice2> repeat_list_;
    int blend_mode_ = 0;
    std::array<qvl_ptr<qvl_intcontrol>, 4> rectangle_fields_;
    qvl_ptr<qvl_clip> clip_;
    qvl_ptr<qvl_track> track_;
    qvl_ptr<qvl_preloadclip> preloadclip_;
    // A preload clip's own layer: its panel spans the preload's settings and
    // shows no delete button.
    bool preload_panel_ = false;
    int stack_position_ = 0;
};
