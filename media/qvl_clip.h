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
#include "media/qvl_clip_playstate.h"
#include "media/qvl_syncmaster.h"
#include "mixer/qvl_previewable.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

class qvl_cached_media;
class qvl_choice;
class qvl_layer;
class qvl_playbutton;
class qvl_slider;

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
    };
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
    // a released position bar seeks.
    void on_linked_value(const qvl_linkmessage& message) override;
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

    // The medium the clip plays; none while it has none. The media manager
    // owns it.
    qvl_cached_media* get_media() const { return media_; }
    void set_media(qvl_cached_media* media);
    // The medium is going away: the clip is left empty.
    void forget_media(const qvl_cached_media* medium);
    // Opens the name through the media manager (an open medium is shared).
    void load_media(const wxString& name, bool play_at_once);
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
    int64_t get_render_count() const { return render_count_; }
    double get_speed_at_stop() const { return speed_at_stop_; }

    void set_translation(float x, float y);
    // Re-synchronises the medium to the Position slider.
    void seek_to_position();
    void rewind();
    // The first mode of that name (case kept); unknown names change nothing.
    void set_mode_by_name(const wxString& name);
    void pause(bool on);
    void copy_settings_from(const qvl_clip& other);

    // Appends the first frames of the cache chunks the next count seconds of
    // play reach; false when the medium has no file cache. Called by the
    // cache loader thread.
    virtual bool list_needed_chunks(std::vector<int64_t>& starts, int count);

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
    void update_time_values();
    double get_length_ms_at_speed() const;
    void push_speed();
    void relabel_mode();
    void update_label();
    double compute_audio_gain() const;
    void publish();
    void load_effects_xml(const TiXmlElement& batch, int64_t load_offset);
    void copy_effect_params_from(const qvl_clip& other);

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
    std::vector<wxString> effect_chain_;
    qvl_clip_playstate state_;
    wxString paused_mode_name_;
    std::atomic<bool> wrapped_{false};
    GLuint output_texture_ = 0;
    int64_t last_rendered_frame_ = -1;
    std::set<qvl_ptr<qvl_layer>> layers_;
    int64_t start_time_ = 0;
    std::atomic<int> audio_channel_{0};
    double volume_ = 1;
    int32_t render_count_ = 0;
    published_state published_;
};
