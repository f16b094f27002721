#pragma once
// A clip prepared in a place of the preload bank: medium, key points, speed,
// mode and effects, a name, a private layer with the layer settings, and the
// track and layer slot it goes to. It never plays on a track itself: firing
// it puts a fresh copy (a pool clip of the editor) on a new layer of the
// chosen track with the preload's layer settings. Its firing buttons are
// children named "Add" (place), "Once" (place until the clip's end),
// "Trigger" (place while held) and "Flipflop" (place, remove on the next
// press), registered as "/qvl/preload/" + number + "/" + name. In the grid it
// shows a still preview at its key-in point and leaves its medium idle;
// opened in its place it plays with its settings.
#include "media/qvl_clip.h"

#include <vector>

class TiXmlElement;
class qvl_button;
class qvl_choice2;
class qvl_deletebutton;
class qvl_editabletextbutton;
class qvl_layer;
class qvl_playbutton;
class qvl_track;

class qvl_preloadclip : public qvl_clip {
public:
    // Link ids of the preload's own controls, and of the end condition of
    // Once placements.
    enum preload_link {
        link_place_add = 37,
        link_place_once = 38,
        link_place_trigger = 39,
        link_place_flipflop = 40,
        link_clear = 42,
        link_once_ended = 43,
        link_name_field = 44,
    };
    // What a placement remembers.
    enum placement_mode { mode_plain = 0, mode_trigger = 1, mode_flipflop = 2 };
    static constexpr int listed_layer_slots = 8;

    explicit qvl_preloadclip(int number);
    ~qvl_preloadclip() override;

    int get_type() const override { return qvl_kind_preloadclip; }
    // A drop on the beat panel empties it, on the layer manager acts as a
    // Trigger press, on another preload (or its place's button) copies this
    // one into it (Shift: the clip settings only); anything else goes on to
    // the place and the medium.
    void on_mouse(qvl_mouseevent& event) override;
    // The firing buttons, the delete button, the name field and the end of
    // a Once placement; the clip's own controls as for every clip.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Reads a "clipdescription" element: the "Clip" and "Layer" children,
    // then the placement indexes and the comment.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // Renders the preview from the medium, then lets the medium go idle.
    void update_preview() override;
    // Only the chunk of the current frame.
    bool list_needed_chunks(std::vector<int64_t>& starts, int count) override;
    // ask: a question "Reset clip?" decides whether the preload is reset
    // first; without it a preload with a medium is reset. "null" empties it.
    void load_media(const wxString& name, bool ask) override;
    void set_media(qvl_cached_media* media) override;
    void update_label() override;

    // ---- Firing ----

    // Puts a copy on a new layer, remembering nothing.
    qvl_ptr<qvl_layer> place();
    // The copy on a new layer of the chosen track and slot; empty without a
    // medium or, for the first free slot, without one free on that track.
    qvl_ptr<qvl_layer> place_in_mode(int mode);
    // Takes the remembered Trigger or Flipflop layer out of its track.
    void remove_placed(int mode);
    // As a press of Trigger; the Trigger layer.
    qvl_ptr<qvl_layer> trigger();
    // A copy on the given layer; without one, a plain placement.
    qvl_ptr<qvl_layer> place_on_layer(const qvl_ptr<qvl_layer>& layer);

    // ---- Name, description, state ----

    // The comment, else the medium's file name; false without either.
    bool get_title(wxString& title) const;
    const wxString& get_comment() const { return comment_; }
    // Adds the placement indexes, the comment (unless empty) and the "Clip"
    // and "Layer" children to a "clipdescription" element.
    void save_description(TiXmlElement& element);
    // Fresh clip, own layer reset, both placement choices on their first entry.
    void reset();
    const qvl_ptr<qvl_layer>& own_layer() const { return own_layer_; }
    qvl_choice2& track_choice() const { return *track_choice_; }
    qvl_choice2& layer_choice() const { return *layer_choice_; }
    qvl_editabletextbutton& name_field() const { return *name_field_; }
    qvl_textbutton& close_button() const { return *close_button_; }
    qvl_deletebutton& clear_button() const { return *clear_button_; }
    const qvl_ptr<qvl_layer>& trigger_layer() const { return trigger_layer_; }
    bool is_previewing() const { return previewing_; }
    bool is_preview_pending() const { return preview_pending_; }

    // ---- Opened and closed ----

    // Back to the key-in point, playing in the enlarged view.
    void open_preview();
    // Idle again; a stopped oneshot of a short medium offers its speed back.
    void close_preview();
    // The grid view: the still preview at the key-in point, the small
    // controls over it.
    void draw_small();
    // The enlarged view: the playing clip, its name, information, placement
    // choices, settings panel and layer.
    void draw_opened();
    void draw_own_layer();

    // ---- Output size ----

    // A preload clip that its place has not opened renders at a reduced size.
    bool reduced_rendering() const override { return !previewing_; }

private:
    void build_item_lists();
    void add_firing_button(const wxString& label, const qvl_ptr<qvl_button>& button, int link, int number);
    qvl_ptr<qvl_layer> add_to_chosen_layer(const qvl_ptr<qvl_clip>& copy);
    int chosen_track() const;
    int chosen_slot() const;
    void place_once();
    void remove_ended_once_layers();
    void ask_to_clear();
    void rename();
    void copy_into(qvl_preloadclip& target) const;
    void draw_small_controls();

    qvl_ptr<qvl_deletebutton> clear_button_;
    qvl_ptr<qvl_textbutton> close_button_;
    bool preview_pending_ = true;
    wxString number_;
    wxString title_;
    wxString comment_;
    qvl_ptr<qvl_textbutton> add_;
    qvl_ptr<qvl_textbutton> once_;
    qvl_ptr<qvl_textbutton> trigger_;
    qvl_ptr<qvl_playbutton> flipflop_;
    qvl_ptr<qvl_editabletextbutton> name_field_;
    qvl_ptr<qvl_textbutton> title_field_;
    qvl_ptr<qvl_choice2> layer_choice_;
    qvl_ptr<qvl_choice2> track_choice_;
    qvl_ptr<qvl_layer> own_layer_;
    qvl_ptr<qvl_layer> trigger_layer_;
    qvl_ptr<qvl_track> trigger_track_;
    qvl_ptr<qvl_layer> flipflop_layer_;
    qvl_ptr<qvl_track> flipflop_track_;
    // The layers of Once placements and their tracks, until their clip ends.
    std::vector<std::pair<qvl_ptr<qvl_layer>, qvl_ptr<qvl_track>>> once_layers_;
    bool previewing_ = false;
};
