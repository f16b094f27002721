/*
 * Drives the layer manager with pointer events and direct values, then checks which slot each
 * layer is in, where widgets land on screen, what is drawn and which patches the set receives.
 * build_panel creates the widgets and fills the slots of the first track; lay_out sizes them for
 * one canvas and draws a frame. Widgets report screen rectangles with y from the bottom, which
 * centre flips for the dispatched events. A layout has to come before a click or a drag, as both
 * use the canvas height and the GUI space it sets.
 */
#include "tests/mixer/patch_fixture.h"

#include "app/qvl_neighbour_services.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_gui_space.h"
#include "video/qvl_linksunten.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_layerpreviewbutton.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// A canvas and the height of the GUI space on it (17 units wide) and of the
// strip of 30 pixels at its bottom, as the main canvas lays out its widgets.
struct canvas_layout {
    int width;
    int height;
    float gui_height;
    float strip_height;
};

// 340 pixels over 17 units make 20 pixels a unit, so 240 pixels are 12 units and the strip of 30
// pixels is 1.5.
const canvas_layout small_canvas{340, 240, 12, 1.5f};

// The top-level widgets laid out as the main canvas does (the layer manager
// from 8.5 to 15 units, from the bottom to half the height), the beat panel in
// the strip at the bottom left, the active track with a layer in every slot.
class layermanager_test : public qvl_patch_test {
protected:
    void build_panel(const canvas_layout& canvas = small_canvas)
    {
        build_show(2);
        layers = new qvl_layermanager;
        bring_to_front(layers);
        beat_panel = new qvl_linksunten;
        bring_to_front(beat_panel);
        for (int slot = 0; slot < qvl_layermanager::max_layers(); ++slot)
            originals[static_cast<size_t>(slot)] = show_colour(0, slot, slot_colour(slot));
        // Comes last, since it places the beat panel and draws a frame, for which the widgets and
        // layers must exist.
        lay_out(canvas);
    }

    // A canvas of that size, its widgets laid out, its first frame drawn.
    void lay_out(const canvas_layout& canvas)
    {
        canvas_height = canvas.height;
        lay_out_top_level_widgets(canvas.gui_height, canvas.strip_height);
        beat_panel->set_bbox(0, 0, 8.5f, canvas.strip_height);
        // Destroys the old GUI space first; the assignment alone would construct the new one while
        // the old still existed.
        space.reset();
        space = std::make_unique<qvl_gui_space>(canvas.width, canvas.height);
        space->draw_frame();
    }

    // Red tells the slots apart, from 0 to 210 for slot 7; from slot 9 on (270) it would wrap in a
    // byte.
    static qvl_rgba slot_colour(int slot) { return {static_cast<uint8_t>(30 * slot), 100, 0, 255}; }

    void TearDown() override
    {
        space.reset();
        qvl_patch_test::TearDown();
    }

    // The centre pixel of a widget's screen rectangle, y from the top.
    std::array<int, 2> centre(const qvl_widget& widget) const
    {
        const qvl_floatrect rect = widget.get_screen_rect();
        // On a canvas 240 high, a widget from y 20 to 40 is hit at 240 - 30 = 210.
        return {static_cast<int>((rect.x1 + rect.x2) / 2), canvas_height - static_cast<int>((rect.y1 + rect.y2) / 2)};
    }

    // A press and a release at the centre of a widget.
    void click(const qvl_widget& widget)
    {
        qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
        const std::array<int, 2> at = centre(widget);
        registry.dispatch_mouse(0, qvl_mouse::press, at[0], at[1]);
        registry.dispatch_mouse(0, qvl_mouse::release, at[0], at[1]);
        space->draw_frame();
    }

    // Press on one widget, drag to the other and release there.
    void drag(const qvl_widget& from, const qvl_widget& to)
    {
        qvl_widgetregistry& registry = *qvl_widgetregistry::instance();
        const std::array<int, 2> a = centre(from);
        const std::array<int, 2> b = centre(to);
        registry.dispatch_mouse(0, qvl_mouse::press, a[0], a[1]);
        // Drag events carry -1 in place of a button. The halfway point adds a step between the
        // widgets; if both are the same widget, all four events fall on one pixel.
        registry.dispatch_mouse(-1, qvl_mouse::drag, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2);
        registry.dispatch_mouse(-1, qvl_mouse::drag, b[0], b[1]);
        registry.dispatch_mouse(0, qvl_mouse::release, b[0], b[1]);
        space->draw_frame();
    }

    qvl_layerpreviewbutton& preview(int slot) { return *layers->preview(slot); }
    // Searches the layer that started in the slot, not the one there now. The label has to exist,
    // as the result is dereferenced.
    qvl_widget& part_of_layer(int slot, const char* label) { return *originals.at(static_cast<size_t>(slot))->find_child(label); }

    int canvas_height = 0;
    qvl_layermanager* layers = nullptr;
    qvl_linksunten* beat_panel = nullptr;
    std::unique_ptr<qvl_gui_space> space;
    // Indexed by starting slot and not reordered by drops, so an entry follows its layer; it reads
    // as null once that layer is deleted. The size has to cover max_layers.
    std::array<qvl_ptr<qvl_layer>, 8> originals;
};

} // namespace

TEST_F(layermanager_test, pointer_drops_of_a_preview_exchange_delete_or_only_select_layers)
{
    build_panel();
    // The cases share one panel and build on each other, so their order matters. Entry i is the
    // slot now holding the layer that began in slot i: after 5 onto 2, entry 2 is 5 and entry 5 is
    // 2. A deleted layer is listed as -33.
    const struct {
        int from;
        int to; // -1: the beat panel
        std::vector<int> slots_of_originals;
    } cases[] = {
        {5, 2, {0, 1, 5, 3, 4, 2, 6, 7}},
        {4, 4, {0, 1, 5, 3, 4, 2, 6, 7}},
        {1, 0, {1, 0, 5, 3, 4, 2, 6, 7}},
        {3, -1, {1, 0, 5, -33, 4, 2, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " onto " << c.to);
        if (c.to < 0)
            drag(preview(c.from), *beat_panel);
        else
            drag(preview(c.from), preview(c.to));
        std::vector<int> slots;
        for (const qvl_ptr<qvl_layer>& layer : originals)
            slots.push_back(layer ? track(0).slot_of(layer.get()) : -33);
        EXPECT_EQ(slots, c.slots_of_originals);
        // Being active stays with the slot number, not the layer: after 5 onto 2, slot 5 is active
        // though it now holds the layer from slot 2.
        if (c.to >= 0) {
            EXPECT_EQ(track(0).active_layer_index(), c.from) << "the dragged slot became active before the exchange";
        }
    }
}

// Canvases of the smallest window, of 1280 x 720 and 1920 x 1080, and of the
// tests above, laid out as the main canvas lays them out.
const canvas_layout layout_cases[] = {
    {340, 240, 12, 1.5f},
    {900, 600, 17.0f * 600 / 900, 17.0f / 900 * 30},
    {1280, 720, 17.0f * 720 / 1280, 17.0f / 1280 * 30},
    {1920, 1080, 17.0f * 1080 / 1920, 17.0f / 1920 * 30},
};

// The panel's box and the rows below it stay left of the previews, the rows
// above its box (the pixel rectangle shown too) above them, all inside the
// manager; the panel grows until one of them meets its limit (on the canvas's
// layout the rows above the box, which reach across the manager).
TEST_F(layermanager_test, the_active_layers_panel_fills_the_room_beside_and_above_the_previews)
{
    build_panel();
    const int slot = 3;
    track(0).set_active_layer(slot);
    originals[slot]->select_scale_mode(qvl_layer::scale_pixelwise);
    for (const canvas_layout& canvas : layout_cases) {
        SCOPED_TRACE(testing::Message() << canvas.width << " x " << canvas.height);
        lay_out(canvas);
        // 0.05 units in pixels: 1 on the canvas 340 wide, about 3.8 on the one of 1280.
        const float inset = 0.05f * canvas.width / qvl_gui_space::units_wide;
        float previews_left = canvas.width;
        float previews_top = 0;
        for (int i = 0; i < qvl_layermanager::max_layers(); ++i) {
            previews_left = std::min(previews_left, preview(i).get_screen_rect().x1);
            previews_top = std::max(previews_top, preview(i).get_screen_rect().y2);
        }
        const qvl_floatrect manager = layers->get_screen_rect();
        const auto inside_manager = [&](const qvl_floatrect& r) {
            return r.x1 >= manager.x1 && r.x2 <= manager.x2 && r.y1 >= manager.y1 && r.y2 <= manager.y2;
        };
        // Starts at the manager's top and sinks to the lowest row; rows_top rises from the
        // manager's bottom in the same way, and their difference is the height in use.
        float body_bottom = manager.y2;
        for (const char* label : {"Reset", "Mode", "Opacity", "TranslationX", "TranslationY", "Scale", "ScaleXY",
                                  "Rotation", "Delete"}) {
            const qvl_floatrect r = part_of_layer(slot, label).get_screen_rect();
            EXPECT_TRUE(inside_manager(r)) << label;
            EXPECT_LT(r.x2, previews_left) << label;
            body_bottom = std::min(body_bottom, r.y1);
        }
        float rows_top = manager.y1;
        float rows_right = manager.x1;
        // The casts give the braced list one element type, without which the loop could not deduce
        // it.
        for (const qvl_widget* part :
             {&part_of_layer(slot, "RepeatMode"), &part_of_layer(slot, "ScaleMode"), &part_of_layer(slot, "PX"),
              &part_of_layer(slot, "PY"), &part_of_layer(slot, "SX"), &part_of_layer(slot, "SY"),
              static_cast<qvl_widget*>(layers->create_patch_button().get()),
              static_cast<qvl_widget*>(layers->track_count_choice().get())}) {
            const qvl_floatrect r = part->get_screen_rect();
            EXPECT_TRUE(inside_manager(r)) << part->get_label();
            EXPECT_GT(r.y1, previews_top) << part->get_label();
            rows_top = std::max(rows_top, r.y2);
            rows_right = std::max(rows_right, r.x2);
        }
        const qvl_floatrect panel = originals[slot]->get_screen_rect();
        EXPECT_LT(panel.x2, previews_left);
        // Shares of the room in use, insets taken off: the box's width up to the previews, the
        // upper rows' width across the manager, and the height from lowest to highest row.
        const float filled[] = {
            (panel.x2 - panel.x1) / (previews_left - 2 * inset - (manager.x1 + inset)),
            (rows_right - (manager.x1 + inset)) / (manager.x2 - manager.x1 - 2 * inset),
            (rows_top - body_bottom) / (manager.y2 - manager.y1 - 2 * inset),
        };
        // Only the largest share has to pass, because the panel stops growing at the first limit
        // it meets and the other two may stay well below.
        EXPECT_GT(*std::max_element(std::begin(filled), std::end(filled)), 0.85f)
            << "nearly as wide as the room left of the previews, its rows above nearly as wide as the "
               "manager, or the whole panel nearly as high";
        const qvl_floatrect reset = part_of_layer(slot, "Reset").get_screen_rect();
        // The ratio is the same on each canvas: a panel 240 pixels high has a Reset row of 20.
        EXPECT_NEAR((reset.y2 - reset.y1) / (panel.y2 - panel.y1), 0.25f / 3, 1e-3f) << "rows at quarter scale";
    }
}

TEST_F(layermanager_test, each_row_shows_its_layers_chain_toggle_which_a_click_turns_on_and_off)
{
    build_panel(layout_cases[2]);
    update_clips();
    // The frame from lay_out came before the clips were updated, so another is drawn before pixels
    // are read.
    space->draw_frame();
    for (int slot = 0; slot < qvl_layermanager::max_layers(); ++slot) {
        SCOPED_TRACE(slot);
        const qvl_floatrect p = preview(slot).get_screen_rect();
        const qvl_floatrect chain = part_of_layer(slot, "Chain").get_screen_rect();
        const float w = p.x2 - p.x1;
        const float h = p.y2 - p.y1;
        // On a preview of 100 x 50 pixels the toggle spans x 70 to 90 and y 5 to 15, counted from
        // the lower left corner.
        EXPECT_NEAR(chain.x1, p.x1 + 0.7f * w, 0.5f);
        EXPECT_NEAR(chain.x2, p.x1 + 0.9f * w, 0.5f);
        EXPECT_NEAR(chain.y1, p.y1 + 0.1f * h, 0.5f);
        EXPECT_NEAR(chain.y2, p.y1 + 0.3f * h, 0.5f);
        // The rectangle's y goes in as it is, without the flip that centre makes for pointer
        // events.
        const qvl_rgba grey = space->pixel(static_cast<int>((chain.x1 + chain.x2) / 2),
                                           static_cast<int>((chain.y1 + chain.y2) / 2));
        // Nearly equal channels rule out the clip, whose green is 100 and blue 0; the bounds also
        // rule out black and white.
        EXPECT_NEAR(grey[0], grey[1], 2) << "grey, not the clip's colour";
        EXPECT_NEAR(grey[1], grey[2], 2);
        EXPECT_GT(grey[1], 40);
        EXPECT_LT(grey[1], 120);
        const qvl_rgba clip = space->pixel(static_cast<int>(p.x1 + 0.3f * w), static_cast<int>(p.y1 + 0.5f * h));
        EXPECT_NEAR(clip[0], slot_colour(slot)[0], 2) << "the preview beside it shows the clip";
        EXPECT_NEAR(clip[1], slot_colour(slot)[1], 2);
    }
    // The clicked toggle is in slot 4, so a click that also reached its preview would show as a
    // changed active index.
    track(0).set_active_layer(2);
    space->draw_frame();
    for (const bool member : {true, false}) {
        click(part_of_layer(4, "Chain"));
        EXPECT_EQ(track(0).is_transform_member(originals[4].get()), member);
        EXPECT_EQ(track(0).active_layer_index(), 2) << "the click stays with the toggle";
    }
}

TEST_F(layermanager_test, a_value_selects_a_slot_of_the_active_track)
{
    build_panel();
    // Values from 0 to below 1 are a fraction of the eight slots: 0.3 * 8 = 2.4 gives slot 2. From
    // 1 on they count slots starting at one, so 3 is slot 2 as well. Values out of range end at
    // the first or last slot.
    const struct {
        float value;
        int slot;
    } cases[] = {{0.99f, 7}, {1, 0}, {8, 7}, {0.3f, 2}, {3, 2}, {0, 0}, {-4, 0}, {100, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Clears the previous case's choice; otherwise a value that did nothing could pass where
        // neighbouring cases expect the same slot, as 0 and -4 do.
        track(0).set_active_layer(-33);
        layers->set_value(c.value);
        EXPECT_EQ(track(0).active_layer_index(), c.slot);
        // Reads back as the middle of the slot's eighth: slot 2 gives 2.5 * 0.125 = 0.3125.
        EXPECT_FLOAT_EQ(layers->get_value(), (c.slot + 0.5f) * 0.125f);
    }
}

TEST_F(layermanager_test, a_pointer_drag_from_the_panel_onto_the_set_makes_a_patch_of_one_track)
{
    build_panel();
    track(0).set_active_layer(-33);
    space->draw_frame();
    wxString offered;
    // The drop opens a modal text dialog, which would wait for a user; wxTEST_DIALOG answers it
    // while the drag runs.
    wxTEST_DIALOG(drag(*layers, *set), wxExpectModal<wxTextEntryDialog>(offered, "dragged"));
    ASSERT_EQ(set->patch_count(), 1u);
    const TiXmlElement& element = set->patch_at(0)->element();
    // Has to stop the test on failure, since the next line dereferences the element.
    ASSERT_TRUE(element.FirstChildElement("Track"));
    EXPECT_FALSE(element.FirstChildElement("Track")->NextSiblingElement("Track"));
}

TEST_F(layermanager_test, create_patch_in_the_active_layers_panel_makes_a_patch)
{
    build_panel(layout_cases[2]);
    track(0).set_active_layer(3);
    space->draw_frame();
    const qvl_floatrect button = layers->create_patch_button()->get_screen_rect();
    const qvl_floatrect manager = layers->get_screen_rect();
    // click aims at the centre of this rectangle, so a button laid out elsewhere must end the test
    // before the press.
    ASSERT_TRUE(button.x1 > manager.x1 && button.x2 < manager.x2 && button.y1 > manager.y1 && button.y2 < manager.y2)
        << "drawn in the panel's top row";
    wxString offered;
    wxTEST_DIALOG(click(*layers->create_patch_button()), wxExpectModal<wxTextEntryDialog>(offered, "pressed"));
    EXPECT_EQ(set->patch_count(), 1u);
    EXPECT_EQ(track(0).active_layer_index(), 3);
}

TEST_F(layermanager_test, the_track_count_list_names_every_track)
{
    // Has to be stored before build_mixer runs, as the list is expected to reflect it.
    set_setting("/windows/misc/", "track_count", 3);
    build_mixer();
    // Made without build_panel, so the fixture's own widget pointers and GUI space stay null in
    // this test.
    qvl_ptr<qvl_layermanager> panel(new qvl_layermanager);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        panel->track_count_choice()->set_selection(i);
        names.push_back(panel->track_count_choice()->get_selection_text().utf8_string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"1 Track", "2 Tracks", "3 Tracks"}));
    qvl_widgetregistry::instance()->queue_delete(panel);
}
