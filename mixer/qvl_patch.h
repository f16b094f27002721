#pragma once
// A patch: a stored snapshot of one or more tracks (their clips and layers as
// XML, one "Track" element per track), a 256 x 256 preview picture with one
// strip per track, a title and the rules for playing it back (a fade-in wipe
// mode and time, or keep running the clips that already play). The set owns
// the list of patches and draws them in its panel; a patch grows out of the
// panel into a larger view with its playback settings. Dropping a patch on a
// track, the layer manager or the editor plays it; on another patch moves it;
// on the beat panel deletes it. Main thread only.
#include "mixer/qvl_patch_record.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>
#include <cstdint>
#include <set>
#include <tinyxml.h>
#include <wx/arrstr.h>

class qvl_choice;
class qvl_choice2;
class qvl_deletebutton;
class qvl_editabletextbutton;
class qvl_intcontrol;
class qvl_minimizebutton;
class qvl_playbutton;
class qvl_textbutton;

class qvl_patch : public qvl_widget {
public:
    static constexpr const char* element_name = "QuorvellePatch_V2_0";
    static constexpr int preview_size = 256;
    static constexpr int longest_fade = 30000;
    // Link ids of the patch's controls.
    enum control_link { link_play = 0, link_delete = 1, link_title = 2, link_minimize = 3 };

    // Controls and an empty snapshot; the fade-in time from /windows/misc/
    // track_default_fadein (default 2000).
    qvl_patch();
    ~qvl_patch() override;

    int get_type() const override { return qvl_kind_patch; }
    // A release over nothing or over the patch toggles it open or closed;
    // over another widget it acts by that widget's kind.
    void on_mouse(qvl_mouseevent& event) override;
    void draw_drag_marker() override;
    void on_linked_value(const qvl_linkmessage& message) override;

    // ---- Snapshot ----

    // Takes a copy of a stored patch element and its settings; what cannot be
    // read is reported as "Cannot load patch" with the patch's title and the
    // reason, what was read before stays. An element without a preview
    // picture (as other programs write them) is no fault: the patch then
    // shows none. The preview picture's header is read here; its pixels are
    // decoded when the preview is first asked for (preview_texture).
    void load(const TiXmlElement& element);
    // The same with a record that holds the element (and its preview's
    // header, read already), which the patch shares.
    void load(qvl_patch_record_ptr record);
    // Why the settings of a stored patch element cannot be read (a fade-in
    // time or keep running that is no whole number); empty when they can.
    static wxString settings_fault(const TiXmlElement& element);
    // The record of the patch as the set's file holds it: its settings
    // written into it, and the preview picture added to the first Track
    // element once, each time making a new record. A loaded patch whose
    // settings the operator left alone keeps its element's settings as they
    // were written; a patch without a preview is written without one. A
    // preview that cannot be read back is left out (and reported); the
    // patch is written all the same.
    const qvl_patch_record_ptr& written_record();
    // Appends the element of the written record to the document's root.
    void save_into(TiXmlDocument& document);
    // The element as save_into appends it, printed: kept until the patch or
    // its settings change, so that a set of many patches written again
    // prints only those that changed.
    const std::string& saved_text();
    // Whether saved_text holds the patch as it is now.
    bool saved_text_kept() const;
    void add_track_element(const TiXmlElement& track);
    // The element as last loaded or written.
    const TiXmlElement& element() const { return record_->element(); }

    // ---- Settings ----

    // The position in the set; an empty or all-digit title becomes it.
    void set_index(int i);
    int index() const { return index_; }
    void set_title(const wxString& text);
    wxString title() const;
    // Title, fade-in mode, fade-in time and keep running of the other patch;
    // throws "Null pointer" for an empty one.
    void copy_settings_from(const qvl_ptr<qvl_patch>& other);
    // The four settings in one text, which changes with each of them.
    std::string settings_key() const;
    wxString fade_in_mode() const;
    int fade_in_time() const;
    float keep_running() const;
    const qvl_ptr<qvl_choice2>& fade_mode_control() const { return fade_mode_; }
    const qvl_ptr<qvl_intcontrol>& fade_time_control() const { return fade_time_; }
    const qvl_ptr<qvl_choice>& keep_running_control() const { return keep_running_; }

    // Every medium the snapshot's clips name is opened and prepares ahead.
    // Those in prepared are passed over, and each one opened is added: a
    // set prepares each of its media once, not once for every clip.
    void prepare_media(std::set<wxString>& prepared);
    // The medium a Clip element of a patch names; a relative path names a
    // file below the resources folder, as the demo show's clips do. Empty
    // when the element names none.
    static wxString clip_media_path(const TiXmlElement& clip);
    // The id of a Clip element: that of its InnerWidget (-33 when it has
    // none).
    static int clip_id(const TiXmlElement& clip);

    // ---- Preview and drawing ----

    // The preview texture, taken from the texture pool the first time it is
    // asked for (a set of many patches takes textures only for those shown).
    // A stored preview picture is decoded into it the first time it is asked
    // for in a frame step that has decoded fewer preview pixels than one
    // picture decoded while a frame is drawn may have; until then it shows
    // none.
    GLuint preview_texture();
    // Whether the preview texture holds a picture: one read from the element
    // or drawn from the tracks (which call set_has_preview).
    bool has_preview() const { return has_preview_; }
    void set_has_preview()
    {
        has_preview_ = true;
        stored_preview_pixels_ = 0;
    }
    // Once per frame, in the set's coordinates (one unit is a collapsed
    // patch), highlighted for the set's current patch.
    void draw_in_set(bool highlighted);
    // From closed it opens, from open it closes; in between nothing.
    void toggle_expanded();
    float expansion() const { return expansion_; }
    // The box drawn in the last frame.
    const qvl_floatrect& current_box() const { return current_box_; }

private:
    // Plays onto the track (the active one when empty) and ends the drag.
    void play_onto(qvl_ptr<qvl_widget> track);
    // The four settings as the controls hold them.
    struct settings_values {
        wxString fade_in_mode;
        int fade_in_time = 0;
        bool keep_running = false;
        wxString title;
        bool operator==(const settings_values& other) const;
    };

    settings_values current_settings() const;
    // What saved_text was printed for.
    std::string saved_text_key() const;
    void read_settings(const TiXmlElement& element);
    // Takes the stored preview picture's header: a picture beyond the bound
    // of a frame step's picture, or one that cannot be decoded, throws.
    void take_preview_header(const qvl_patch_record::preview_header& header);
    // Decodes the stored preview picture into the texture.
    void read_preview();
    // Empties the preview texture, which the pool hands out as its last user
    // left it.
    void clear_preview();
    // The preview as a JPEG in Base64, empty when it cannot be read back.
    std::string encode_preview() const;
    void animate_box();
    void draw_buttons(float margin, bool collapsed);
    void draw_settings(float title_height, float margin);

    GLuint preview_ = 0;
    qvl_floatrect collapsed_box_{0, 0, 1, 1};
    qvl_floatrect expanded_box_{-2.5f, 0, 1, 4};
    qvl_floatrect current_box_{0, 0, 1, 1};
    float expansion_ = 0;
    float direction_ = 0;
    float speed_ = 0.12f;
    qvl_patch_record_ptr record_;
    qvl_ptr<qvl_playbutton> play_;
    qvl_ptr<qvl_minimizebutton> minimize_;
    qvl_ptr<qvl_deletebutton> delete_;
    wxArrayString fade_names_;
    qvl_ptr<qvl_editabletextbutton> title_;
    qvl_ptr<qvl_choice2> fade_mode_;
    qvl_ptr<qvl_intcontrol> fade_time_;
    qvl_ptr<qvl_choice> keep_running_;
    qvl_ptr<qvl_textbutton> keep_running_caption_;
    int index_ = -33;
    bool has_preview_ = false;
    // The pixels of the stored preview picture that waits to be decoded; 0
    // when none waits.
    int64_t stored_preview_pixels_ = 0;
    // The settings the record's element holds as they were loaded or last
    // written; none for a patch made here until it is written.
    bool record_has_settings_ = false;
    settings_values record_settings_;
    std::string saved_text_;
    std::string saved_text_key_;
};
