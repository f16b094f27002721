/*
 * Checks one mixer track: saving it to XML and loading that into its neighbour, choosing a wipe by
 * name, moving its Fader with the mouse, and the pixels the Fader leaves on screen. The tests
 * build a mixer through the base fixture and then reach its tracks by index, so that two tracks of
 * one manager can be loaded from each other or coupled. The setting written in SetUp has to be in
 * place before the mixer is built, as it decides the values the tracks begin with. The global
 * starting_up changes what a load does, and TearDown lowers it again.
 */
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_globals.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

class track_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        // With this setting on, the first two tracks would start as a crossfade pair at 1 and 0,
        // and the start value of 1 that the load test expects of track 1 would not hold.
        set_setting("/windows/misc/", "crossfadeonstart", 0);
    }

    void TearDown() override
    {
        // The flag is global, so a test that ends early by an exception would otherwise leave it
        // raised for the tests after it.
        starting_up = false;
        qvl_mixer_test::TearDown();
    }

    // The pointer on a Fader whose screen box is 10 x 100 pixels, at a
    // height fraction of the box.
    static void fader_event(qvl_widget& fader, int state, float fraction)
    {
        qvl_mouseevent event;
        event.x2 = 10;
        event.y2 = 100;
        event.x = 5;
        // The height becomes a whole pixel of the 100: 0.4 gives 40 and 0.25 gives 25.
        event.y = static_cast<int32_t>(fraction * 100);
        event.state = state;
        fader.on_mouse(event);
    }

    static std::vector<std::string> child_names(const TiXmlElement& element)
    {
        std::vector<std::string> names;
        for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
            names.push_back(child->ValueStr());
        return names;
    }
};

} // namespace

TEST_F(track_test, a_saved_track_reloads_its_wipe_crossfade_and_value_but_keeps_its_own_id)
{
    build_mixer();
    track(0).set_wipe_mode_by_name("Smooth");
    track(0).set_crossfade_silently(true);
    track(0).set_value(0.25f);
    TiXmlElement parent("Patch");
    track(0).save_xml(parent);
    const TiXmlElement* element = parent.FirstChildElement("Track");
    ASSERT_TRUE(element);
    EXPECT_EQ(child_names(*element), (std::vector<std::string>{"Layermodes", "Crossfade", "InnerWidget"}));
    EXPECT_STREQ(element->FirstChildElement("Layermodes")->FirstChildElement()->Value(), "Choice2");
    EXPECT_STREQ(element->FirstChildElement("Crossfade")->FirstChildElement()->Value(), "Choice");
    // An ASSERT, as std::stod would otherwise build a string from a null pointer.
    ASSERT_TRUE(element->Attribute("Value"));
    EXPECT_DOUBLE_EQ(std::stod(element->Attribute("Value")), 0.25);

    // While the program starts, the value stays.
    starting_up = true;
    // The offset marks this one load; the lookup below has to use the same one to say anything
    // about it.
    const int64_t offset = qvl_widgetregistry::instance()->new_load_offset();
    track(1).load_xml(element, offset);
    EXPECT_EQ(track(1).wipe_mode_name(), "Smooth");
    EXPECT_TRUE(track(1).crossfade_on());
    EXPECT_FLOAT_EQ(track(1).get_value(), 1.0f);
    EXPECT_FALSE(qvl_widgetregistry::instance()->find_loaded(track(0).get_id(), offset))
        << "the saved id does not lead to the loading track";

    starting_up = false;
    // The same element once more, under a fresh offset: with the flag down the saved 0.25 replaces
    // the 1, in the track and in its Fader.
    track(1).load_xml(element, qvl_widgetregistry::instance()->new_load_offset());
    EXPECT_FLOAT_EQ(track(1).get_value(), 0.25f);
    EXPECT_FLOAT_EQ(track(1).find_child("Fader")->get_value(), 0.25f);
}

TEST_F(track_test, a_wipe_mode_is_chosen_by_its_exact_name)
{
    build_mixer();
    // The shipped wipes: Plain, Cut, Smooth, Zoom. A name that matches none
    // keeps the choice.
    const struct {
        const char* name;
        int index;
        const char* chosen;
    } cases[] = {{"Cut", 1, "Cut"}, {"smooth", 1, "Cut"}, {"Zoom", 3, "Zoom"}, {"", 3, "Zoom"}, {"Plain", 0, "Plain"}};
    // The cases build on one another on the same track: "smooth" differs from "Smooth" in case and
    // so leaves Cut from the case before, and the empty name leaves Zoom. Reordering them changes
    // what is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        track(0).set_wipe_mode_by_name(c.name);
        EXPECT_EQ(track(0).wipe_mode(), c.index);
        EXPECT_EQ(track(0).wipe_mode_name(), c.chosen);
    }
}

TEST_F(track_test, dragging_the_fader_sets_the_track_and_its_crossfade_partner)
{
    build_mixer();
    // The pair starts empty because of the setting in SetUp, so both tracks are entered by hand
    // and their own flags set to match.
    manager->set_crossfade_member(manager->tracks()[0], true);
    manager->set_crossfade_member(manager->tracks()[1], true);
    track(0).set_crossfade_silently(true);
    track(1).set_crossfade_silently(true);
    qvl_widget& fader = *track(1).find_child("Fader");
    fader_event(fader, qvl_mouse::release, 0.5f); // a click opens the Fader
    fader_event(fader, qvl_mouse::press, 0.5f);
    fader_event(fader, qvl_mouse::drag, 0.4f);
    fader_event(fader, qvl_mouse::drag, 0.25f);
    fader_event(fader, qvl_mouse::release, 0.25f);
    EXPECT_FLOAT_EQ(track(1).get_value(), 0.25f);
    // The partner takes the complement, 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(track(0).get_value(), 0.75f);
    EXPECT_FLOAT_EQ(track(0).find_child("Fader")->get_value(), 0.75f);
}

TEST_F(track_test, without_wipe_modes_a_track_has_no_mode_list)
{
    // The first line of a mode file is skipped, so this wipe file yields an empty table while the
    // layer modes stay as shipped.
    build_mixer(shipped_resource("layer-wipe-track/layermodes.txt"), "only a header line\n");
    EXPECT_FALSE(track(0).find_child("Mode"));
    EXPECT_TRUE(track(0).find_child("Fader"));
    EXPECT_EQ(track(0).wipe_mode_name(), "");
    track(0).set_wipe_mode_by_name("Cut");
    // With an empty table the index rests at 0, and asking for its name gives an empty string.
    EXPECT_EQ(track(0).wipe_mode(), 0);
}

TEST_F(track_test, the_fader_at_the_right_edge_shows_the_track_value)
{
    build_mixer();
    manager->set_bbox(0, 0, 2, 1);
    qvl_offscreen_target target(400, 200);
    const auto draw = [&] {
        target.bind();
        glClearColor(0, 0, 0, 1);
        // Cleared before every draw, so that the second picture can't show the full Fader of the
        // first.
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qvl_view_box(0, 2, 0, 1);
        glDisable(GL_DEPTH_TEST);
        manager->draw();
    };
    // Track 1's Fader: 0.925 to 0.975 of its width, 0.05 to 0.95 high.
    const int fader_x = 190;
    // At 200 pixels a unit the Fader spans 185 to 195 across and 10 to 190 up. A fill of 0.25 ends
    // near 10 + 0.25 * 180 = 55, which is above row 30 and below row 170.
    const int low = 30;
    const int high = 170;
    draw();
    const qvl_rgba full_low = target.pixel(fader_x, low);
    const qvl_rgba full_high = target.pixel(fader_x, high);
    EXPECT_EQ(full_low, full_high) << "at 1 the Fader is filled to the top";
    EXPECT_FALSE(colours_near(target.pixel(fader_x - 20, low), full_low)) << "the Fader stands out of the panel";

    track(0).set_value(0.25f);
    draw();
    EXPECT_EQ(target.pixel(fader_x, low), full_low);
    EXPECT_NE(target.pixel(fader_x, high), full_high) << "at 0.25 the upper part is empty";
}
