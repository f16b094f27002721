#pragma once
// The layer manager: the editor panel that shows the eight layer slots of the
// active track as a column of small previews. A click on a preview makes its
// layer active, a drag onto another preview exchanges the two layers, a drag
// onto the beat panel deletes the layer. Above the previews it shows the
// active layer's panel, or, without an active layer, the "Create Patch"
// button with the drop-down of how many tracks a patch takes. Dragging the
// panel onto the set or a patch makes a patch too. One instance, a top-level
// widget built after the track manager; instance() is none until then.
// Main thread only.
#include "widgets/qvl_widget.h"

#include <wx/arrstr.h>

#include <array>

class qvl_choice2;
class qvl_layerpreviewbutton;
class qvl_textbutton;

class qvl_layermanager : public qvl_widget {
public:
    // Link ids: the Create Patch button, then preview i links with
    // link_first_preview + i.
    enum control_link { link_create_patch = 0, link_first_preview = 3 };

    // The room the active layer's panel may fill, in units from its top left
    // corner: its body (the layer's box and the rows below it) left of the
    // column of previews, the rows above its box across the manager but
    // above the top preview.
    struct panel_room {
        float height;
        float body_width;
        float top_width;
        float top_height;
    };

    // Needs the track manager (its track count names the drop-down's items).
    qvl_layermanager();
    ~qvl_layermanager() override;

    static qvl_layermanager* instance() { return instance_; }
    // The layer slots of every track.
    static int max_layers() { return 8; }

    int get_type() const override { return qvl_kind_layermanager; }
    void draw() override;
    // A release over the set or a patch makes a patch of as many tracks as
    // the modifier keys ask for.
    void on_mouse(qvl_mouseevent& event) override;
    // Create Patch, and the previews: the released one becomes the active
    // layer, then a drop on another preview exchanges, on the beat panel
    // deletes.
    void on_linked_value(const qvl_linkmessage& message) override;
    // Below 1 a fraction of the eight slots, from 1 on a slot number from 1;
    // the slot becomes the active track's active layer.
    void set_value(float x) override;
    // The Create Patch button and the track-count drop-down beside it.
    void draw_create_patch();
    float create_patch_row_width() const;
    panel_room active_panel_room() const;

    const qvl_ptr<qvl_layerpreviewbutton>& preview(int slot) const { return previews_.at(static_cast<size_t>(slot)); }
    const qvl_ptr<qvl_choice2>& track_count_choice() const { return track_count_; }
    const qvl_ptr<qvl_textbutton>& create_patch_button() const { return create_patch_; }

private:
    // The slot that a value selects.
    static int slot_of_value(float x);
    void drop_preview(int slot);
    void draw_previews();
    // The previews' rows: r apart, each preview p high (box units).
    float preview_row_height() const { return get_height() / 10; }
    float preview_height() const { return (preview_row_height() - 0.1f) * 0.9f; }

    static inline qvl_layermanager* instance_ = nullptr;

    std::array<qvl_ptr<qvl_layerpreviewbutton>, 8> previews_;
    qvl_ptr<qvl_choice2> track_count_;
    wxArrayString track_count_names_;
    qvl_ptr<qvl_textbutton> create_patch_;
};
