#pragma once
// The device map panel over the editor's preload tab: a picture of the
// keyboard, the MIDI controller or the DMX desk, picked in a drop-down, with
// its facets, which light up on input, play their keys when clicked and bind
// widgets dropped on them. A disclosure triangle folds the panel to a strip.
// It draws nothing (and so takes no mouse events) while the editor shows
// another tab.
//
// Main thread only; built with the GL context current, after the input
// devices (its facets register with them).
#include "io/qvl_iomapskin.h"
#include "widgets/qvl_widget.h"

#include <wx/arrstr.h>

#include <memory>
#include <vector>

class qvl_choice2;
class qvl_openpanelchoice;

class qvl_programmablemap : public qvl_widget {
public:
    // The pictures in the order of the drop-down's items.
    enum map_index : int { map_keyboard = 0, map_midi = 1, map_dmx = 2 };

    qvl_programmablemap();
    ~qvl_programmablemap() override;

    int get_type() const override { return qvl_kind_programmablemap; }
    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;
    // The panel draws its own outline in draw.
    void draw_outline() override {}
    // A row picked in the drop-down shows its picture.
    void on_linked_value(const qvl_linkmessage& message) override;

    int selected() const { return selected_; }
    bool is_open() const;
    qvl_choice2& map_choice() const { return *map_choice_; }
    qvl_openpanelchoice& open_toggle() const { return *open_toggle_; }
    const qvl_iomapskin& picture(int index) const { return *pictures_.at(static_cast<size_t>(index)); }

private:
    // The choice's link id at the map.
    enum { link_map_choice = 0 };

    // The box from the editor's box: a strip when folded.
    void follow_editor_box();
    void draw_header();
    void draw_picture();
    void draw_facets();

    qvl_ptr<qvl_choice2> map_choice_;
    qvl_ptr<qvl_openpanelchoice> open_toggle_;
    wxArrayString item_texts_;
    std::vector<std::unique_ptr<qvl_iomapskin>> pictures_;
    int selected_ = map_keyboard;
};
