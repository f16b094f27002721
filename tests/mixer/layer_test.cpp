/*
 * Exercises a layer through the track that holds it: slots and replacement, placement and undo,
 * fades, and saving to XML and back. Time moves by hand: set_clock changes the global clocks, and
 * update_widgets then brings a running fade up to that time. A layer taken out of its track lives
 * on until the registry's delete_queued, after which the test's pointer to it is empty. For XML, a
 * layer is saved and its text parsed again, and another layer loads it under a load offset, by
 * which it finds the clip.
 */
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_globals.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

using namespace qvl_test_colours;

namespace {


class layer_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        build_mixer();
    }

    qvl_widgetregistry& registry() const { return *qvl_widgetregistry::instance(); }
    static void frame_counter_step() { ++frame_counter; }
    // Both clocks are set together, so code that reads either one sees the same time.
    static void set_clock(int64_t milliseconds)
    {
        global_clock = milliseconds;
        global_clock_real = static_cast<double>(milliseconds);
    }

    // The element as text, read back as a document would be.
    static std::string text_of(const TiXmlElement& element)
    {
        TiXmlPrinter printer;
        element.Accept(&printer);
        return printer.CStr();
    }

    // What the layer saves, written out and parsed again.
    static TiXmlDocument saved(qvl_layer& layer)
    {
        // save_xml adds its Layer element to the parent it is given, and layer_element later looks
        // for it under this name.
        TiXmlElement parent("Show");
        layer.save_xml(parent);
        TiXmlDocument document;
        document.Parse(text_of(parent).c_str());
        return document;
    }

    // The element belongs to the document and must not outlive it. The result is null when the
    // layer saved nothing, but the Show element itself has to be there.
    static const TiXmlElement* layer_element(const TiXmlDocument& document)
    {
        return document.FirstChildElement("Show")->FirstChildElement("Layer");
    }

    // A Layer element's text with the ids of its widgets left out: a fresh
    // layer keeps its own.
    static std::string without_widget_ids(const TiXmlElement& element)
    {
        TiXmlElement copy(element);
        strip_widget_ids(copy);
        return text_of(copy);
    }

    static void strip_widget_ids(TiXmlElement& element)
    {
        // InnerWidget elements alone lose their id. Others, such as the layer's clipid, stay in
        // and are compared.
        if (element.ValueStr() == "InnerWidget")
            element.RemoveAttribute("id");
        for (TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
            strip_widget_ids(*child);
    }

    // The load of a document that also held the clip.
    int64_t load_offset_knowing(const qvl_clip& clip)
    {
        // Registering the clip under its own id for this offset is what lets load_xml find it by
        // the saved clipid.
        const int64_t offset = registry().new_load_offset();
        registry().add_loaded(clip, clip.get_id(), offset);
        return offset;
    }

    // A release on a control, as the registry hands it over.
    static void click(qvl_widget& control)
    {
        qvl_mouseevent release;
        release.state = qvl_mouse::release;
        control.on_mouse(release);
    }
};

} // namespace

TEST_F(layer_test, add_layer_chooses_its_slot)
{
    qvl_track& t = track(0);
    for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
        ASSERT_TRUE(t.add_layer(qvl_ptr<qvl_clip>(), slot));
    std::array<qvl_layer*, 8> before{};
    for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
        before[slot] = t.layer_at(slot).get();

    // A full track has no first free slot: nothing changes.
    EXPECT_FALSE(t.add_layer(qvl_ptr<qvl_clip>(), qvl_track::no_slot));
    for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
        EXPECT_EQ(t.layer_at(slot).get(), before[slot]);

    // A slot outside the track is brought to the nearest end: -5 to 0, and 12 to 7, the last of 8.
    const struct {
        int asked;
        int slot;
    } cases[] = {{-5, 0}, {12, 7}, {2, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        // This pointer does not keep the layer alive. The replaced layer is out of the track at
        // once but exists until delete_queued, which empties the pointer.
        qvl_ptr<qvl_layer> old = t.layer_at(c.slot);
        const qvl_ptr<qvl_layer> added = t.add_layer(solid_clip(grey), c.asked);
        ASSERT_TRUE(added);
        EXPECT_EQ(t.layer_at(c.slot), added);
        EXPECT_EQ(t.active_layer_index(), c.slot);
        EXPECT_EQ(added->stack_position(), c.slot);
        EXPECT_EQ(t.slot_of(old.get()), qvl_track::no_slot);
        registry().delete_queued();
        EXPECT_FALSE(old) << "the replaced layer is gone and every pointer to it empty";
    }
}

TEST_F(layer_test, added_layers_come_from_the_layer_pool)
{
    qvl_track& t = track(0);
    set_setting("/performance/layer/", "layer_pool_size", 2);
    // A hundred rounds are far more than two layers need, so a count of 2 afterwards also shows
    // that the pool stops at its set size.
    for (int frame = 0; frame < 100; ++frame) {
        frame_counter_step();
        t.housekeeping(false);
    }
    EXPECT_EQ(t.pooled_layer_count(), 2u);
    t.add_layer(solid_clip(grey), qvl_track::no_slot);
    EXPECT_EQ(t.pooled_layer_count(), 1u);
}

TEST_F(layer_test, a_position_preset_gives_exactly_four_numbers_or_none)
{
    // An entry is four numbers with commas between them, then a slash and a label. Blanks or a tab
    // before the slash are accepted, three or five numbers are not.
    const struct {
        const char* entry;
        bool read;
        std::array<int, 4> rectangle;
    } cases[] = {
        {"1024,0,1024,768/XGA 2", true, {1024, 0, 1024, 768}},
        {"0,0,1024,768 \t/XGA 1", true, {0, 0, 1024, 768}},
        {"1,2,3/three", false, {}},
        {"1,2,3,4,5/five", false, {}},
        {"no numbers", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        std::array<int, 4> rectangle{};
        EXPECT_EQ(qvl_layer::read_position_preset(c.entry, rectangle), c.read);
        if (c.read) {
            EXPECT_EQ(rectangle, c.rectangle);
        }
    }
    const std::vector<wxString>& names = qvl_layer::scale_mode_names();
    ASSERT_EQ(names.size(), 7u);
    // Index 5 is the entry that the next test picks with select_scale_mode(5), so both depend on
    // the order of this list.
    EXPECT_EQ(names[5], "1024,0,1024,768/XGA 2");
}

TEST_F(layer_test, a_preset_entry_places_the_clip_by_its_pixel_rectangle)
{
    // The fields reach as far as the render is wide and high (four times
    // that for the size): a narrow render holds the position back.
    const struct {
        int render_width;
        std::array<int, 4> rectangle;
    } cases[] = {{1280, {1024, 0, 1024, 768}}, {320, {320, 0, 1024, 768}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.render_width);
        set_setting("/windows/out/", "rendersizeX", c.render_width);
        set_setting("/windows/out/", "rendersizeY", 800);
        const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(grey), 0);
        update_clips();
        layer->select_scale_mode(5);
        ASSERT_TRUE(layer->bind_clip_texture());
        EXPECT_EQ(layer->pixel_rectangle(), c.rectangle);
    }
}

// The layer manager binds the texture in the middle of its drawing: the
// matrix its caller works with stays the current one.
TEST_F(layer_test, binding_the_clip_texture_keeps_the_callers_matrix_mode)
{
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(grey), 0);
    update_clips();
    // Two modes are tried, because code that ended by setting a fixed mode would still pass with
    // one of them.
    for (const GLenum mode : {GL_MODELVIEW, GL_PROJECTION}) {
        glMatrixMode(mode);
        ASSERT_TRUE(layer->bind_clip_texture());
        GLint current = 0;
        glGetIntegerv(GL_MATRIX_MODE, &current);
        EXPECT_EQ(static_cast<GLenum>(current), mode);
    }
    glMatrixMode(GL_MODELVIEW);
}

TEST_F(layer_test, eleven_pushes_keep_the_ten_newest_placements)
{
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(grey), 0);
    for (int i = 1; i <= 11; ++i) {
        // on_release stores the placement for undo. The eleven entries run from 0.01 to 0.11, and
        // with room for ten the 0.01 drops out.
        layer->set_effective(qvl_layer::row_translation_x, i / 100.0f);
        layer->on_release();
    }
    // Twelve undos are more than there are entries, so the last ones have to stop at the oldest
    // instead of running past it.
    for (int i = 0; i < 12; ++i)
        layer->undo();
    // The oldest kept entry is the second push; undo there applies it again.
    EXPECT_FLOAT_EQ(layer->effective(qvl_layer::row_translation_x), 0.02f);
    layer->redo();
    EXPECT_FLOAT_EQ(layer->effective(qvl_layer::row_translation_x), 0.03f);
}

TEST_F(layer_test, a_clip_knows_the_layers_that_show_it)
{
    const qvl_ptr<qvl_clip> first = solid_clip(grey);
    const qvl_ptr<qvl_clip> second = solid_clip(grey);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(first, 0);
    EXPECT_TRUE(first->is_used_by(layer.get()));
    layer->set_clip(second);
    EXPECT_FALSE(first->is_used_by(layer.get()));
    EXPECT_TRUE(second->is_used_by(layer.get()));
    track(0).delete_layer_at(0);
    registry().delete_queued();
    // The deleted layer left the clip's set as it went.
    const qvl_ptr<qvl_layer> other = track(0).add_layer(qvl_ptr<qvl_clip>(), 1);
    // The result is the number of layers that use the clip. An entry left behind by the deleted
    // layer would make it 2.
    EXPECT_EQ(second->set_used_by_layer(other, true), 1);
}

TEST_F(layer_test, a_deleted_layer_leaves_its_own_track_after_the_fade)
{
    set_setting("/windows/misc/", "layer_default_fadein", 500);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(grey), 2);
    const qvl_ptr<qvl_layer> other = track(1).add_layer(solid_clip(grey), 2);
    manager->activate(manager->tracks()[0]);
    // The fade starts at 1000 and lasts 500 ms. At 1400 the opacity is 1 - 400 / 500 = 0.2, and
    // 1501 is just past the end.
    set_clock(1000);
    click(*layer->find_child("Delete"));

    // Another track becomes active during the fade.
    manager->activate(manager->tracks()[1]);
    set_clock(1400);
    registry().update_widgets();
    EXPECT_EQ(track(0).layer_at(2), layer) << "still fading";
    EXPECT_NEAR(layer->opacity(), 0.2f, 0.01f);
    set_clock(1501);
    registry().update_widgets();
    EXPECT_FLOAT_EQ(layer->opacity(), 0.0f);
    EXPECT_FALSE(track(0).layer_at(2)) << "left its own track";
    EXPECT_EQ(track(1).layer_at(2), other) << "the active track keeps its layer";
    EXPECT_TRUE(layer) << "deleted only at a later draw";
    // The draw comes before delete_queued because it is what puts the detached layer up for
    // deletion; the registry then destroys it.
    track(0).draw();
    registry().delete_queued();
    EXPECT_FALSE(layer);
}

TEST_F(layer_test, a_short_fade_time_takes_the_layer_out_at_once)
{
    // 100 ms is too short for a fade: the layer leaves its slot within the click, with no step of
    // the clock, and is kept among the track's detached layers.
    set_setting("/windows/misc/", "layer_default_fadein", 100);
    const qvl_ptr<qvl_layer> layer = track(1).add_layer(solid_clip(grey), 0);
    manager->activate(manager->tracks()[0]);
    click(*layer->find_child("Delete"));
    EXPECT_FALSE(track(1).layer_at(0));
    EXPECT_EQ(track(1).detached_layer_count(), 1u);
}

TEST_F(layer_test, a_layer_without_clip_ignores_its_controls)
{
    // With this short time Delete would take out a layer with a clip at once, so checking right
    // after the click is enough.
    set_setting("/windows/misc/", "layer_default_fadein", 100);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(qvl_ptr<qvl_clip>(), 0);
    click(*layer->find_child("Delete"));
    EXPECT_EQ(track(0).layer_at(0), layer);
    EXPECT_FALSE(layer->bind_clip_texture());
}

TEST_F(layer_test, fading_in_needs_more_than_100_ms)
{
    set_setting("/windows/misc/", "layer_default_fadein", 300);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(grey), 0);
    // The fade runs up to the opacity set before it, not to 1: after 150 of 300 ms it is 0.8 * 150
    // / 300 = 0.4.
    layer->set_effective(qvl_layer::row_opacity, 0.8f);
    set_clock(5000);
    layer->fade_in(100);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.8f);
    layer->fade_in(qvl_layer::no_position); // the setting: 300 ms
    EXPECT_FLOAT_EQ(layer->opacity(), 0.0f);
    set_clock(5150);
    registry().update_widgets();
    EXPECT_NEAR(layer->opacity(), 0.4f, 0.01f);
    set_clock(5300);
    registry().update_widgets();
    EXPECT_FLOAT_EQ(layer->opacity(), 0.8f);
}

TEST_F(layer_test, a_saved_layer_loads_into_a_fresh_layer_that_mixes_and_saves_the_same)
{
    constexpr qvl_rgba orange{200, 100, 40, 255};
    const qvl_ptr<qvl_clip> clip = solid_clip(orange, 100, 50);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(clip, 3);
    // The values all differ, so two rows mixed up in saving or loading would show.
    const std::pair<qvl_layer::slider_row, float> placement[] = {
        {qvl_layer::row_opacity, 0.3f}, {qvl_layer::row_translation_x, 0.35f}, {qvl_layer::row_translation_y, 0.6f},
        {qvl_layer::row_scale, 0.15f},  {qvl_layer::row_scale_ratio, 0.7f},    {qvl_layer::row_rotation, 0.55f},
    };
    for (const auto& [row, value] : placement)
        layer->set_effective(row, value);
    layer->select_blend_mode(1);
    layer->select_repeat_mode(qvl_layer::repeat_xy);
    layer->select_scale_mode(qvl_layer::scale_pixelwise);
    layer->set_pixel_rectangle({-20, 10, 150, 90});
    layer->find_child("Chain")->set_value(1);
    const TiXmlDocument document = saved(*layer);
    const TiXmlElement* element = layer_element(document);
    ASSERT_TRUE(element);
    // The id is written with at least six digits, 42 as 000042.
    EXPECT_STREQ(element->Attribute("clipid"), wxString::Format("%.6d", int(clip->get_id())).utf8_str().data());

    const qvl_ptr<qvl_layer> fresh = track(1).add_layer(qvl_ptr<qvl_clip>(), 0);
    fresh->load_xml(element, load_offset_knowing(*clip));
    EXPECT_EQ(fresh->get_clip(), clip);
    EXPECT_TRUE(clip->is_used_by(fresh.get()));
    // The position comes from the document, although fresh was put into slot 0 of its track.
    EXPECT_EQ(fresh->stack_position(), 3);
    EXPECT_TRUE(track(1).is_transform_member(fresh.get()));
    EXPECT_EQ(without_widget_ids(*layer_element(saved(*fresh))), without_widget_ids(*element));

    // Both tracks show the picture the same way.
    update_clips();
    track(0).mix();
    track(1).mix();
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> original = texture_pixels(track(0).output_texture(), width, height);
    const std::vector<qvl_rgba> loaded = texture_pixels(track(1).output_texture(), width, height);
    // Two black mixes would be equal as well, so the comparison below means something only with a
    // picture in the first.
    EXPECT_NE(std::count(original.begin(), original.end(), qvl_rgba{0, 0, 0, 255}), long(original.size()))
        << "the picture is in the mix";
    EXPECT_TRUE(original == loaded);
}

TEST_F(layer_test, loading_a_layer_element_lets_the_old_clip_go)
{
    const qvl_ptr<qvl_clip> saved_clip = solid_clip(grey);
    const qvl_ptr<qvl_clip> old_clip = solid_clip(grey);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(saved_clip, 0);
    const TiXmlDocument document = saved(*layer);

    const qvl_ptr<qvl_layer> other = track(1).add_layer(old_clip, 0);
    // Loading has to sign the layer off at the old clip, as set_clip does, besides putting the new
    // clip on.
    other->load_xml(layer_element(document), load_offset_knowing(*saved_clip));
    EXPECT_EQ(other->get_clip(), saved_clip);
    EXPECT_FALSE(old_clip->is_used_by(other.get())) << "the old clip no longer counts the layer";
    EXPECT_TRUE(saved_clip->is_used_by(other.get()));
}

TEST_F(layer_test, a_layer_element_without_its_parts_keeps_or_defaults_them)
{
    const qvl_ptr<qvl_clip> kept = solid_clip(grey, 100, 50);
    // With both sides 0 the whole rectangle comes from the medium, and the given x of 7 is dropped
    // with it. With a width of 64 and no height the given values stand, and the height is 0.
    const struct {
        const char* text;
        int position;
        std::array<int, 4> rectangle;
        float opacity;
    } cases[] = {
        // No attributes: no stack position, the rectangle from the medium.
        {"<Layer/>", qvl_layer::no_position, {0, 0, 100, 50}, 0.4f},
        // A clip id naming nothing loaded keeps the clip; a size of 0 x 0 is
        // taken from the medium.
        {"<Layer clipid=\"999999\" positioninstack=\"5\" media_posx=\"7\" media_sizex=\"0\" media_sizey=\"0\"/>",
         5, {0, 0, 100, 50}, 0.4f},
        {"<Layer media_posx=\"7\" media_posy=\"-3\" media_sizex=\"64\"/>", qvl_layer::no_position, {7, -3, 64, 0}, 0.4f},
        // A slider holder without an element leaves the slider alone.
        {"<Layer><slider_opacity/></Layer>", qvl_layer::no_position, {0, 0, 100, 50}, 0.4f},
        {"<Layer><slider_opacity><Slider value=\"0.9\"/></slider_opacity></Layer>", qvl_layer::no_position,
         {0, 0, 100, 50}, 0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const qvl_ptr<qvl_layer> layer = track(0).add_layer(kept, 2);
        // 0.4 differs from the 0.9 in the last row, so it shows whether the slider was set or left
        // alone.
        layer->set_effective(qvl_layer::row_opacity, 0.4f);
        TiXmlDocument document;
        document.Parse(c.text);
        // The offset is new and no clip is registered under it, so the id 999999 finds nothing.
        layer->load_xml(document.FirstChildElement("Layer"), registry().new_load_offset());
        EXPECT_EQ(layer->get_clip(), kept);
        // The layer sits in slot 2, yet an element without a position leaves it with no_position:
        // the slot is not used as a default.
        EXPECT_EQ(layer->stack_position(), c.position);
        EXPECT_EQ(layer->pixel_rectangle(), c.rectangle);
        EXPECT_FLOAT_EQ(layer->opacity(), c.opacity);
    }
}

TEST_F(layer_test, a_layer_without_clip_saves_nothing)
{
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(qvl_ptr<qvl_clip>(), 0);
    TiXmlElement parent("Show");
    layer->save_xml(parent);
    // Not even an empty Layer element is written, so a later load finds nothing to read for this
    // slot.
    EXPECT_FALSE(parent.FirstChild());
}
