#pragma once
// A track: one column of the mixer with eight layer slots, slot i holding the
// layer at stack position i (bottom first), and an active slot. It mixes its
// layers on the graphics card into a pooled texture of the render size with
// a GLSL program generated from their blend modes, rebuilt at the next mix
// after a change of the line-up or of a blend mode. Its value (0..1) is its
// wipe status. The track gives its layers back to the widget registry's
// deletion queue. Main thread, with the main OpenGL context current.
#include "media/qvl_previewable.h"
#include "widgets/qvl_widget.h"

#include <GL/glew.h>
#include <wx/arrstr.h>

#include <map>
#include <memory>
#include <set>
#include <vector>

class TiXmlElement;
class qvl_choice;
class qvl_choice2;
class qvl_clip;
class qvl_framebufferobject;
class qvl_layer;
class qvl_layerslider;
class qvl_patch;
class qvl_slider;

class qvl_track : public qvl_widget, public qvl_previewable {
public:
    static constexpr int no_slot = -33;
    // Link ids of the track's controls.
    enum control_link { link_mode = 2, link_crossfade = 3, link_fader = 4 };

    qvl_track();
    ~qvl_track() override;

    int get_type() const override { return qvl_kind_track; }
    void draw() override;
    void on_mouse(qvl_mouseevent& event) override;
    // No argument sets 0; "preview" (any case) sends the preview.
    bool on_osc(const qvl_oscmessage& message, const wxString& message_id) override;
    void set_value(float value) override;
    // Its controls: Mode (2) rebuilds the compositing shader, Crossfade (3)
    // joins or leaves the crossfade pair, a Fader drag (4) sets the value.
    void on_linked_value(const qvl_linkmessage& message) override;
    // A "Track" element: Layermodes, Crossfade, the Value attribute and the
    // widget base. Layers travel in patches, not here.
    void save_xml(TiXmlElement& parent) override;
    // Reads Layermodes and Crossfade, and Value once start-up is over; the
    // track keeps its own id and routes.
    void load_xml(const TiXmlElement* element, int64_t load_offset) override;
    // Mixes, then draws the output texture into the 128 x 128 preview.
    void update_preview() override;

    // ---- Slots and layers ----

    static int slot_count() { return 8; }
    // The layer in slot i (from 0); empty outside the slots or for a free slot.
    qvl_ptr<qvl_layer> layer_at(int i) const;
    // The active slot, no_slot when there is none.
    int active_layer_index() const { return active_layer_; }
    // The layer of the active slot; empty when there is none.
    qvl_ptr<qvl_layer> active_layer() const;
    // no_slot when the track does not hold the layer.
    int slot_of(const qvl_layer* layer) const;
    // A slot that holds a layer becomes the active one (and the layer is
    // told); a free slot leaves the track without an active layer.
    void set_active_layer(int slot);

    // Puts a layer (the last spare of the layer pool, else a new one)
    // showing the clip (which may be empty) into the slot and makes it the
    // active layer. Slot no_slot takes the first free slot (none free: empty
    // result, nothing changes); any other slot is clamped to 0..7, and a
    // layer that it holds is deleted first.
    qvl_ptr<qvl_layer> add_layer(const qvl_ptr<qvl_clip>& clip, int slot);
    // Takes the layer out of its slot; it is deleted at a later draw. False
    // for an empty pointer or a layer the track does not hold.
    bool detach_layer(const qvl_ptr<qvl_layer>& layer);
    // Deletes the layer of the slot, if any, and frees the slot; false for a
    // slot outside 0..7.
    bool delete_layer_at(int slot);
    bool delete_layer(const qvl_ptr<qvl_layer>& layer);
    void swap_layers(int a, int b);
    void renumber_layers();
    // Detaches every layer and drops the mixing program.
    void clear();
    void draw_active_layer();
    size_t pooled_layer_count() const { return layer_pool_.size(); }
    size_t detached_layer_count() const { return detached_.size(); }

    // ---- Transform set ----

    void set_transform_member(const qvl_ptr<qvl_layer>& layer, bool member);
    bool is_transform_member(const qvl_layer* layer) const;

    // ---- Mixing ----

    // Mixes the layers into the output texture; a program to be built waits
    // for a frame step whose picture work admits it.
    void mix();
    void compile();
    // The slots that hold a layer.
    int layers_in_use() const;
    void mark_changed() { rebuild_ = true; }
    static wxString uniform_lines(int slot);
    // The formula of the blend mode (the last one past the table) with
    // BUFCOL, LAYCOL and OPACITY replaced for the slot.
    static wxString blend_statement(int mode, int slot, const wxString& prefix,
                                    const wxString& suffix, const wxString& buffer);
    static wxString vertex_source();
    wxString make_fragment_source() const;
    const wxString& fragment_source() const { return fragment_source_; }
    GLuint output_texture() const { return output_texture_; }
    GLuint program() const { return program_; }

    // ---- Values and documents ----

    // ---- Wipe mode ----

    // The selected item of the Mode drop-down: the wipe the output stage
    // composites the track with (0 without wipe modes).
    int wipe_mode() const;
    // Its name; empty without wipe modes.
    wxString wipe_mode_name() const;
    // Selects the item with exactly this text (nothing when none matches)
    // and lets the output stage rebuild its compositing shader.
    void set_wipe_mode_by_name(const wxString& name);

    // The value without passing it to the crossfade partner.
    void set_value_no_partner(float value);
    // Sets the Crossfade toggle without telling the track.
    void set_crossfade_silently(bool on);
    bool crossfade_on() const;
    // Every layer, in slot order, saves itself into the element.
    void save_layers(TiXmlElement& element) const;
    // The track's value under the prefix, then every layer's values under
    // prefix + "layer/" + its slot number + "/".
    void collect_values(const wxString& prefix, std::map<wxString, float>& values) const;
    // At every draw: the oldest detached layer goes, and the layer pool grows
    // by one layer every 25 frames while no mouse interaction is going on.
    // final deletes every detached layer.
    void housekeeping(bool final);

    // Sets the same slider (opacity, translation, scale, scale ratio or
    // rotation) of every other layer of the transform set that the layer
    // belongs to; nothing when the layer is not in it.
    void sync_transform_set(qvl_layerslider& slider, const qvl_ptr<qvl_layer>& layer);

    // ---- Patches ----

    // Replaces the track's content by a Track element of the patch: its
    // layers load with the offset and take the clips loaded with it before
    // (qvl_patch_play); with the patch's keep running on,
    // load_patch_keep_running does it.
    void load_patch_track(const qvl_ptr<qvl_patch>& patch, const TiXmlElement& track, int64_t load_offset);
    // Keeps every layer whose clip already plays the file (name without
    // folder and extension) that the patch asks of its slot; empties the
    // other slots and loads the rest's layers with the offset.
    void load_patch_keep_running(const qvl_ptr<qvl_patch>& patch, const TiXmlElement& track, int64_t load_offset);
    // Appends a "Track" element with the track's layers to the patch.
    void save_to_patch(const qvl_ptr<qvl_patch>& patch);
    // Draws the track's preview into strip i of n of the patch's preview.
    void draw_preview_strip(int n, int i, const qvl_ptr<qvl_patch>& patch);

private:
    int first_free_slot() const;
    qvl_ptr<qvl_layer> take_pooled_layer();
    void delete_program();
    // Through the track manager: the shader is rebuilt, the OSC manager told.
    void note_change();
    void bind_layer_textures();
    void render_quad(GLuint target);
    void draw_controls(const qvl_floatrect& inner);

    bool rebuild_ = true;
    qvl_ptr<qvl_slider> fader_;
    qvl_ptr<qvl_choice2> mode_;
    wxArrayString wipe_names_;
    qvl_ptr<qvl_choice> crossfade_;
    int active_layer_ = no_slot;
    std::vector<qvl_ptr<qvl_layer>> slots_;
    std::vector<qvl_ptr<qvl_layer>> layer_pool_;
    std::set<qvl_ptr<qvl_layer>> transform_set_;
    std::vector<qvl_ptr<qvl_layer>> detached_;
    std::unique_ptr<qvl_framebufferobject> framebuffer_;
    GLuint output_texture_ = 0;
    GLuint program_ = 0;
    GLuint fragment_shader_ = 0;
    GLuint vertex_shader_ = 0;
    wxString fragment_source_;
};
