#pragma once
// A clip: one playable media item on the editor surface. It holds one medium,
// a play window between key-in and key-out, a position, a speed, a play mode
// and a chain of effects, and once per frame it moves its position and
// renders the medium's frame through its effects into its output texture.
// Layers show that texture; several layers may show the same clip, and the
// clip knows every layer that plays it. Its child controls (KeyIn, KeyOut,
// Position, Speed, Mode, Reset) are found by label (find_child), which makes
// them reachable as receiver addresses. It is also the time master of its
// medium's decoder threads: what those threads read is published once per
// frame. Everything else runs on the main thread.
#include "core/qvl_picture_memory.h"
#include "media/qvl_clip_playstate.h"
#include "media/qvl_previewable.h"
#include "media/qvl_syncmaster.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <atomic>
#include <cstdint>
#include <array>
#include <map>
#include <set>
#include <vector>

class qvl_addbutton;
class qvl_cached_media;
class qvl_choice;
class qvl_choice2;
class qvl_deletebutton;
class qvl_intcontrol;
class qvl_layer;
class qvl_minimizebutton;
class qvl_openpanelchoice;
class qvl_panel;
class qvl_playbutton;
class qvl_slider;
class qvl_spinctrl;
class qvl_textbutton;

class qvl_clip : public qvl_widget, public qvl_syncmaster, public qvl_previewable {
public:
    // Link ids of the clip's controls.
    enum control_link {
        link_play = 0,
        link_mode = 1,
        link_speed = 2,
        link_keyin = 3,
        link_keyout = 4,
        link_position_bar = 5,
        link_first_effect_selector = 10, // to 13
        link_media_tab = 21,
        link_effects_tab = 22,
        link_video_choice = 23,
        link_live_choice = 24,
        link_flash_choice = 25,
        link_pictures_choice = 26,
        link_text_choice = 27,
        link_open = 28,
        link_panel_choice = 29,
        link_delete = 30,
        link_minimize = 31,
        link_reload = 32,
        link_add = 33,
        link_channel = 35,
        link_volume = 36,
    };
    // The committed scale of a minimised clip, and below which one the
    // strip, the panel and the icon buttons are not drawn.
    static constexpr float minimized_scale = 0.3f;
    static constexpr float smallest_full_scale = 0.7f;
    // Play modes, the index of the mode names.
    enum play_mode {
        mode_stop = 0,
        mode_loop = 1,
        mode_oneshot = 2,
        mode_bounce = 3,
        mode_jitter = 4,
        mode_random = 5,
        mode_stop_at_start = 6,
    };

    qvl_clip();
    ~qvl_clip() override;

    int get_type() const override { return qvl_kind_clip; }
    // Mode relabels the Mode slider, the play button toggles between a stop
    // mode and the remembered mode, Speed passes the speed on to the medium,
    // a released position bar seeks; the strip's and the settings panel's
    // controls act as their labels say.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Outline on the editor surface at the live placement.
    void draw() override;
    // Press, drag and release move the clip over the editor surface and drop
    // it on a layer; a double click minimises it; the medium hears every
    // event.
    void on_mouse(qvl_mouseevent& event) override;
    // Opens the text as the clip's medium; true.
    bool send_command(const wxString& text) override;
    // Addresses ending in "media" go to the medium; a string asks for
    // "clipinfo", "clear", "preview" (any case) or opens a file.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    // The "Clip" element.
    void save_xml(TiXmlElement& parent) override;
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    void update_preview() override;

    // ---- Time master (any thread) ----

    double get_gain() override { return get_audio_gain(); }
    void get_sync_times(double& position_ms, double& restart_ms, double& current_frame) override;
    int get_channel() override { return get_audio_channel(); }
    // The volume, lowered by the layers and tracks that show the clip while
    // the cascading fade is on; as published with the last frame.
    double get_audio_gain() const { return published_.gain.load(); }
    int get_audio_channel() const { return audio_channel_.load(); }

    // ---- Life and play ----

    // Fresh: reset, no medium, no effects, channel 0, volume 1.
    void init();
    // Key-in 0, key-out 1, position 0, speed 0.6, mode 0.2 (loop), also as
    // the sliders' defaults; the clock starts again.
    void reset();
    // Once per frame counter value: step the position, render the output.
    void update_and_render();
    // Gives back the memory its passes hold among the pictures shown, until
    // it draws them again (a clip of a track whose fader is down).
    void give_back_passes();

    // The medium the clip plays; none while it has none. The media manager
    // owns it.
    qvl_cached_media* get_media() const { return media_; }
    virtual void set_media(qvl_cached_media* media);
    // The medium is going away: the clip is left empty.
    void forget_media(const qvl_cached_media* medium);
    // Opens the name through the media manager (an open medium is shared).
    virtual void load_media(const wxString& name, bool ask);
    // The texture of the last update_and_render; black without a medium.
    GLuint output_texture() const { return output_texture_; }

    float get_position() const;
    float get_current_frame() const { return state_.current_frame; }
    // 10 x Speed - 5; 0..1 for a video file.
    double get_speed() const;
    wxString get_mode_name() const;
    float get_keyin_frame() const;
    float get_keyout_frame() const;
    float get_duration_ms() const;
    float get_remaining_ms() const;
    // The play time has reached the key-out point: the condition
    // "(progress_as_ms)>=(end_as_ms)" holds.
    bool reached_end() const { return media_ && progress_ms_ >= end_ms_; }
    int64_t get_render_count() const { return render_count_; }
    double get_speed_at_stop() const { return speed_at_stop_; }

    void set_translation(float x, float y);
    // Re-synchronises the medium to the Position slider.
    void seek_to_position();
    void rewind();
    // The first mode of that name (case kept); unknown names change nothing.
    void set_mode_by_name(const wxString& name);
    // On: remembers the mode (unless paused already) and stops; off: brings
    // the remembered mode back.
    void pause(bool on);
    void copy_settings_from(const qvl_clip& other);

    // Appends the first frames of the cache chunks the next count seconds of
    // play reach; false when the medium has no file cache. Called by the
    // cache loader thread.
    virtual bool list_needed_chunks(std::vector<int64_t>& starts, int count);

    // Whether a consumer renders at a reduced size: a clip that says so (a
    // preload clip that its place has not opened).
    static bool renders_reduced(const qvl_widget& consumer);
    // The smallest power of two that brings the width down to 512 or less.
    static double reduction_divisor(double width);

    // Adds the layer to or removes it from the layers that play the clip;
    // returns how many remain. When the last one goes (Shift not held), the
    // clip is given back to the editor, which deletes it at its next draw.
    int set_used_by_layer(const qvl_ptr<qvl_layer>& layer, bool add);
    bool is_used_by(const qvl_layer* layer) const;
    int layer_count() const { return static_cast<int>(layers_.size()); }

    // ---- Audio ----

    double get_volume() const { return volume_; }
    void set_volume(double volume);
    void set_audio_channel(int channel) { audio_channel_ = channel; }
    bool cascading_fade() const;
    void set_cascading_fade(bool on);

    // ---- Effects ----

    const std::vector<wxString>& effect_chain() const { return effect_chain_; }
    void set_effect_chain(const std::vector<wxString>& chain) { effect_chain_ = chain; }
    // Parameter control m of effect e of the chain (both from 0); empty when
    // e lies outside the chain.
    qvl_ptr<qvl_widget> get_effect_param(int e, int m) const;
    // Colour control m of effect e; empty likewise.
    qvl_ptr<qvl_widget> get_effect_color(int e, int m) const;
    // Effect selector i (from 0) of the clip's settings panel; empty until
    // the panel is built.
    qvl_ptr<qvl_widget> get_panel_widget(int i) const;

    // ---- Strip, settings panel and placement on the editor surface ----

    // The strip of controls, the hint title and the settings panel; nothing
    // below the smallest full scale.
    void draw_panel();
    // The minimise, delete and add buttons at the top right.
    void draw_buttons();
    // The output texture (rendered first when there is none yet) fitted into
    // the box, 0.75 of its width high.
    void draw_preview();
    // The preview texture (made first when there is none yet) fitted into the
    // box, 0.35 of its width high.
    void draw_preview_texture();
    // The media information lines of the Media page, one below the other
    // from the origin down; how far down the next row may start.
    float draw_media_info();
    // Makes the settings panel once.
    void build_panel();
    // Shrinks the clip to the minimised scale above its first layer's column
    // (or on the editor's next cascade place).
    void minimize();
    // A minimised clip comes back at full size at the top left.
    void maximize();
    // On a new layer of the active track in its first free slot, faded in:
    // the add button, and the '+' key over the clip, as its hint says.
    void put_on_new_layer();
    // The hint label of the clip.
    virtual void update_label();
    // While small: the label names the file and the layers that show the
    // clip, and with snap the live translation snaps to a grid.
    void update_layer_label(bool small, bool snap);
    void set_title(const wxString& text);
    wxString get_title_text() const;
    // The channel box and the volume slider show the clip's values.
    void refresh_audio_controls();
    // Selects the medium's path in the drop-down of its kind.
    void select_media_in_panel();
    // The control of a link id (the strip's, the icon buttons, the panel
    // choice and, once built, the panel's); empty for other ids.
    qvl_ptr<qvl_widget> get_control(int link_id) const;
    bool panel_open() const;
    // "hh:mm:ss:ff" of a frame: the time of n x f ms (f truncated), then the
    // frame within its second; empty for f below 1 ms, and the frame field
    // "00" when a frame lasts a second or longer.
    static wxString time_code(double frame, double ms_per_frame);

    // ---- XML, OSC, values, conditions ----

    // True when the element's movie names the file of the clip's medium.
    bool xml_is_same_movie(const TiXmlElement& element) const;
    // The "/qvl/reply" bundle about the clip, through the OSC reply sender.
    void send_clip_info(const qvl_oscmessage& message, const wxString& message_id);
    // The packet of send_clip_info.
    std::vector<char> clip_info_packet(const std::string& message_id, const std::string& address) const;
    void collect_values(const wxString& prefix, std::map<wxString, float>& values) const;
    using qvl_widget::add_condition;
    // A one-shot condition that may also read progress_as_ms, position_as_ms,
    // begin_as_ms, end_as_ms and one_frame_in_ms.
    void add_condition(const wxString& expression, const qvl_ptr<qvl_widget>& target, int value);

    float scale = 1;
    float translation_x = 0;
    float translation_y = 0;
    float live_scale = 1;
    float live_translation_x = 0;
    float live_translation_y = 0;

protected:
    // The medium hears a mouse event at the pointer's place in the box.
    void pass_to_medium(const qvl_mouseevent& event) const;
    // Whether this clip renders at a reduced size; a plain clip does not.
    virtual bool reduced_rendering() const { return false; }

private:
    // What other threads read, published by the main thread.
    struct published_state {
        std::atomic<bool> has_medium{false};
        std::atomic<int> kind{0};
        std::atomic<uint32_t> frame_count{0};
        std::atomic<float> ms_per_frame{0};
        std::atomic<float> position{0};
        std::atomic<float> keyin{0};
        std::atomic<float> keyout{1};
        std::atomic<double> speed{0};
        std::atomic<double> speed_at_stop{0};
        std::atomic<bool> oneshot{false};
        std::atomic<bool> bar_expanded{false};
        std::atomic<float> current_frame{0};
        std::atomic<double> gain{0};
    };

    float slider(const qvl_ptr<qvl_slider>& control) const;
    double speed_of(float speed_value) const;
    bool is_ready() const;
    void refresh_elapsed();
    void step_play_state();
    double next_position(int mode, double cur, double step, double loop_position);
    void stop_at(double& position, double stop_position, float speed_value);
    void advance();
    void render();
    // Whether the passes over the medium's picture of the size may be drawn:
    // their textures held within the bound on the memory of the pictures
    // shown, and made as the frame step's picture work admits.
    bool may_draw_passes(int passes, double width, double height);
    void update_time_values();
    double get_length_ms_at_speed() const;
    void push_speed();
    void relabel_mode();
    double compute_audio_gain() const;
    void publish();
    void load_effects_xml(const TiXmlElement& batch, int64_t load_offset);
    void copy_effect_params_from(const qvl_clip& other);

    // ---- Strip and settings panel (qvl_clip_panel.cpp) ----

    // The strip's own controls, made with the clip, and given back.
    void build_strip();
    void give_back_strip_and_panel();
    // The reactions to the strip's and the panel's controls.
    void on_panel_value(int link_id, int state);
    void on_panel_release(int link_id);
    void press(const qvl_mouseevent& event);
    void release(const qvl_mouseevent& event);
    void drag(const qvl_mouseevent& event);
    // The title from what the pointer is over.
    void update_hint_title();
    void draw_outline_coloured();
    void draw_strip(float& depth);
    void draw_settings_panel(float& depth);
    void draw_media_page(float& depth);
    void draw_effects_page(float& depth);
    void draw_fitted(GLuint texture, float height_per_width);
    void rebuild_media_info();
    void rebuild_effect_chain();
    void open_media_dialog();
    void reload_media();
    void give_back_when_unused();
    double one_frame_ms_ = 0;
    double progress_ms_ = 0;
    double position_ms_ = 0;
    double begin_ms_ = 0;
    double end_ms_ = 0;
    double speed_at_stop_ = 0;
    qvl_cached_media* media_ = nullptr;
    qvl_ptr<qvl_playbutton> play_button_;
    qvl_ptr<qvl_slider> keyin_;
    qvl_ptr<qvl_slider> keyout_;
    qvl_ptr<qvl_slider> speed_;
    qvl_ptr<qvl_slider> position_;
    qvl_ptr<qvl_slider> position_bar_;
    qvl_ptr<qvl_slider> mode_;
    qvl_ptr<qvl_choice> cascading_fade_;
    qvl_ptr<qvl_addbutton> add_button_;
    qvl_ptr<qvl_deletebutton> delete_button_;
    qvl_ptr<qvl_minimizebutton> minimize_button_;
    qvl_ptr<qvl_openpanelchoice> panel_choice_;
    qvl_ptr<qvl_spinctrl> value_box_;
    qvl_ptr<qvl_textbutton> title_button_;
    // The settings panel, empty until it is first built.
    qvl_ptr<qvl_panel> panel_;
    qvl_ptr<qvl_textbutton> media_tab_;
    qvl_ptr<qvl_textbutton> effects_tab_;
    qvl_ptr<qvl_textbutton> open_button_;
    // Video, live, flash, pictures and text, in link id order.
    std::array<qvl_ptr<qvl_choice2>, 5> media_choices_;
    qvl_ptr<qvl_textbutton> reload_button_;
    std::array<qvl_ptr<qvl_choice2>, 4> effect_selectors_;
    std::array<qvl_ptr<qvl_textbutton>, 4> effect_labels_;
    // The media information lines and the medium they describe.
    std::vector<qvl_ptr<qvl_textbutton>> info_lines_;
    const qvl_cached_media* info_medium_ = nullptr;
    qvl_ptr<qvl_intcontrol> channel_box_;
    qvl_ptr<qvl_slider> volume_slider_;
    int selected_effect_slot_ = 0;
    int panel_page_ = link_media_tab;
    // The drag: the pointer at the press, the committed placement then and
    // where in the box the press was (0..1 each way).
    float press_x_ = 50;
    float press_y_ = 50;
    float press_translation_x_ = 1;
    float press_translation_y_ = 1;
    float press_relative_x_ = 0.2f;
    float press_relative_y_ = 0.2f;
    float press_scale_ = 1;
    float hover_highlight_ = 0;
    std::vector<wxString> effect_chain_;
    qvl_clip_playstate state_;
    wxString paused_mode_name_;
    bool pause_held_ = false;
    std::atomic<bool> wrapped_{false};
    GLuint output_texture_ = 0;
    // The textures of the passes over the picture that the clip shows.
    qvl_picture_memory pass_memory_;
    // The bytes of its passes when it was last drawn.
    int64_t pass_bytes_drawn_ = 0;
    int64_t last_rendered_frame_ = -1;
    std::set<qvl_ptr<qvl_layer>> layers_;
    int64_t start_time_ = 0;
    std::atomic<int> audio_channel_{0};
    double volume_ = 1;
    int32_t render_count_ = 0;
    published_state published_;
};
