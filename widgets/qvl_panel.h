#pragma once
// The framed, semi-transparent background on which an owner lays out a group
// of controls: a vertical scroll bar on its right edge, a resize grip in its
// lower right corner (unless a size is locked), a scissor clip for the
// owner's content and the scroll offset by which the owner shifts it. The
// owner draws the panel, opens the clip, translates by the offset, draws its
// rows and closes the clip.
#include "widgets/qvl_panelresizerpivot.h"
#include "widgets/qvl_scrollbar.h"

#include <set>
#include <utility>

class qvl_panel : public qvl_widget {
public:
    qvl_panel();
    ~qvl_panel() override;

    int get_type() const override { return qvl_kind_panel; }
    // The edge, then reset_resizer.
    void set_x2(float x2) override;
    void set_y2(float y2) override;
    // A double click restores the size of the last reset.
    void on_mouse(qvl_mouseevent& event) override;
    void draw() override;
    // Drags of the grip resize the panel to the right and downwards.
    void on_linked_value(const qvl_linkmessage& message) override;

    // Takes the current box as the size to restore and the smallest width.
    void reset_resizer();
    // The content's offset (1 at the top of the scroll bar's range down to 0)
    // and the width of the range.
    std::pair<float, float> get_scroll_position() const;
    // Clips to the panel, 1 pixel inside its left and bottom edges and clear
    // of the scroll bar; end_clip brings back the scissor state before it.
    bool begin_clip();
    void end_clip();
    void store_screen_rect();
    // For every panel; the main canvas calls it when it is resized.
    static void store_all_screen_rects();

    qvl_scrollbar& scroll_bar() { return scrollbar; }
    qvl_panelresizerpivot& grip() { return resizer; }

    bool show_scrollbar = true;
    bool lock_width = false;
    bool lock_height = false;

private:
    static std::set<qvl_panel*>& all_panels();

    float saved_screen_rect[4] = {0, 0, 0, 0};
    qvl_scrollbar scrollbar;
    int saved_scissor[4] = {0, 0, 0, 0}; // x, y, width, height
    bool saved_scissor_on = false;
    qvl_panelresizerpivot resizer;
    double restore_x2 = -1;
    double restore_y1 = -1;
    double min_x2 = -1;
};
