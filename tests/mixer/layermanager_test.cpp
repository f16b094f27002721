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

const canvas_layout small_canvas{340, 240, 12, 1.5f};

// The top-level widgets laid out as the main canvas does (the layer manager
// from 8.5 to 12 units, from the strip to half the height), the beat panel in
// the strip at the bottom left, the active track with a layer in every slot.
class layermanager_test : public qvl_patch_test {
protected:
    void build_panel(const canvas_layout& canvas = small_canvas)
    {
        canvas_height = canvas.height;
        build_show(2);
        layers = new qvl_layermanager;
        bring_to_front(layers);
        lay_out_top_level_widgets(canvas.gui_height, canvas.strip_height);
        beat_panel = new qvl_linksunten;
        beat_panel->set_bbox(0, 0, 8.5f, canvas.strip_height);
        bring_to_front(beat_panel);
        for (int slot = 0; slot < qvl_layermanager::max_layers(); ++slot)
            originals[static_cast<size_t>(slot)] =
                show_colour(0, slot, {static_cast<uint8_t>(30 * slot), 100, 0, 255});
        space = std::make_unique<qvl_gui_space>(canvas.width, canvas.height);
        space->draw_frame();
    }

    void TearDown() override
    {
        space.reset();
        qvl_patch_test::TearDown();
    }

    // The centre pixel of a widget's screen rectangle, y from the top.
    std::array<int, 2> centre(const qvl_widget& widget) const
    {
        const qvl_floatrect rect = widget.get_screen_rect();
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
        registry.dispatch_mouse(-1, qvl_mouse::drag, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2);
        registry.dispatch_mouse(-1, qvl_mouse::drag, b[0], b[1]);
        registry.dispatch_mouse(0, qvl_mouse::release, b[0], b[1]);
        space->draw_frame();
    }

    qvl_layerpreviewbutton& preview(int slot) { return *layers->preview(slot); }

    int canvas_height = 0;
    qvl_layermanager* layers = nullptr;
    qvl_linksunten* beat_panel = nullptr;
    std::unique_ptr<qvl_gui_space> space;
    std::array<qvl_ptr<qvl_layer>, 8> originals;
};

} // namespace

TEST_F(layermanager_test, pointer_drops_of_a_preview_exchange_delete_or_only_select_layers)
{
    build_panel();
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
        if (c.to >= 0)
            EXPECT_EQ(track(0).active_layer_index(), c.from) << "the dragged slot became active before the exchange";
    }
}

TEST_F(layermanager_test, a_value_selects_a_slot_of_the_active_track)
{
    build_panel();
    const struct {
        float value;
        int slot;
    } cases[] = {{0.99f, 7}, {1, 0}, {8, 7}, {0.3f, 2}, {3, 2}, {0, 0}, {-4, 0}, {100, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        track(0).set_active_layer(-33);
        layers->set_value(c.value);
        EXPECT_EQ(track(0).active_layer_index(), c.slot);
        EXPECT_FLOAT_EQ(layers->get_value(), (c.slot + 0.5f) * 0.125f);
    }
}

TEST_F(layermanager_test, a_pointer_drag_from_the_panel_onto_the_set_makes_a_patch_of_one_track)
{
    build_panel();
    track(0).set_active_layer(-33);
    space->draw_frame();
    wxString offered;
    wxTEST_DIALOG(drag(*layers, *set), wxExpectModal<wxTextEntryDialog>(offered, "dragged"));
    ASSERT_EQ(set->patch_count(), 1u);
    const TiXmlElement& element = set->patch_at(0)->element();
    ASSERT_TRUE(element.FirstChildElement("Track"));
    EXPECT_FALSE(element.FirstChildElement("Track")->NextSiblingElement("Track"));
}

TEST_F(layermanager_test, the_track_count_list_names_every_track)
{
    set_setting("/windows/misc/", "track_count", 3);
    build_mixer();
    qvl_ptr<qvl_layermanager> panel(new qvl_layermanager);
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        panel->track_count_choice()->set_selection(i);
        names.push_back(panel->track_count_choice()->get_selection_text().utf8_string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"1 Track", "2 Tracks", "3 Tracks"}));
    qvl_widgetregistry::instance()->queue_delete(panel);
}
