/*
 * Checks the track manager: how it reads its two mode files into tables, turns a value into an
 * active track, couples tracks for crossfading, reports its values and colours its panels.
 * Settings are read when the mixer is built, so a test writes them first and builds afterwards.
 * The crossfade pair is kept by the manager while every track has a toggle of its own, and the
 * coupling test compares the two after each step, as they can differ.
 */
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_palette.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_recorded_log.h"

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

class trackmanager_test : public qvl_mixer_test {
protected:
    void build_tracks(int count)
    {
        set_setting("/windows/misc/", "track_count", count);
        build_mixer();
    }

    // A click on the track's Crossfade toggle.
    void click_crossfade(int index)
    {
        // A release alone works the toggle; no press has to come before it.
        qvl_mouseevent release;
        release.state = qvl_mouse::release;
        track(index).find_child("Crossfade")->on_mouse(release);
    }
};

uint8_t channel_byte(float value)
{
    // Rounds to the nearest byte, where a plain cast would cut off: 0.5 gives 127.5 and so 128,
    // not 127. The value has to lie in 0 to 1 to fit.
    return static_cast<uint8_t>(std::lround(value * 255));
}

std::vector<std::string> texts(const std::vector<wxString>& strings)
{
    std::vector<std::string> result;
    for (const wxString& s : strings)
        result.push_back(s.utf8_string());
    return result;
}

} // namespace

TEST_F(trackmanager_test, mode_files_skip_their_first_line_and_split_formula_and_name)
{
    // A line is split at its first semicolon: the formula keeps the semicolon, and the name starts
    // two characters after it, where the slashes usually stand. So "a;b" has an empty name, and "c
    // = 1.0; ;  Spaced " loses " ;" and keeps its other spaces. Without a semicolon the formula is
    // empty and the first two characters are dropped, which turns "no semicolon" into "
    // semicolon". Comment lines and empty lines give no entry.
    const struct {
        const char* layer_file;
        std::vector<std::string> formulas;
        std::vector<std::string> names;
    } layer_cases[] = {
        {"x;//OnlyOnLine1\n", {}, {}},
        {"head\na;b\n", {"a;"}, {""}},
        {"head\nx;//Add\n", {"x;"}, {"Add"}},
        {"head\n// comment\n\nno semicolon\nc = 1.0; ;  Spaced \n", {"", "c = 1.0;"}, {" semicolon", "  Spaced "}},
    };
    for (const auto& c : layer_cases) {
        SCOPED_TRACE(c.layer_file);
        // In the wipe file the lines that start with //-- give the names, spaces included; the
        // plain comment and the empty line vanish, and what is left is the code.
        build_mixer(c.layer_file, "//--FirstLineIgnored\n//--Cut\n//--  Cut\n// note\n\nvec2 f();\n");
        EXPECT_EQ(texts(manager->blend_formulas()), c.formulas);
        EXPECT_EQ(texts(manager->blend_names()), c.names);
        EXPECT_EQ(texts(manager->wipe_names()), (std::vector<std::string>{"Cut", "  Cut"}));
        EXPECT_EQ(manager->wipe_code(), "vec2 f();\n");
        // Run by hand so that the next case starts from a fresh fixture; the last SetUp is matched
        // by the TearDown that the framework calls.
        TearDown();
        SetUp();
    }
}

TEST_F(trackmanager_test, missing_mode_files_are_reported_and_leave_empty_tables)
{
    qvl_recorded_log log;
    media_manager = nullptr;
    manager = new qvl_trackmanager;
    // As a top-level widget the manager is deleted by the registry, so the test doesn't delete it.
    bring_to_front(manager);
    // The order counts: the wipe file is tried before the layer file.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"Wipe modes file corrupt, please re-install",
                                                     "Layer modes file corrupt, please re-install"}));
    EXPECT_TRUE(manager->blend_formulas().empty());
    EXPECT_TRUE(manager->wipe_names().empty());
}

TEST_F(trackmanager_test, set_value_selects_a_track_and_stores_its_middle)
{
    build_tracks(3);
    // Above 1 a value is a track number counted from 1, held to the last track: 2 gives index 1,
    // and 7 gives index 2. Below 1 it is a position across the three tracks: 0.9 * 3 = 2.7 gives
    // index 2. What is stored is the middle of the track, (index + 0.5) / 3, so index 2 stores
    // 0.8333.
    const struct {
        float x;
        int active;
        float stored;
    } cases[] = {
        {2.0f, 1, 0.5f},
        {0.9f, 2, 0.8333f},
        {7.0f, 2, 0.8333f},
        {0.1f, 0, 0.1667f},
        // Values that name no track take the first one, so an active
        // track always exists.
        {-0.5f, 0, 0.1667f},
        {-1e30f, 0, 0.1667f},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0.1667f},
        {1e30f, 2, 0.8333f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        manager->set_value(c.x);
        EXPECT_EQ(manager->active_track_index(), c.active);
        EXPECT_NEAR(manager->get_value(), c.stored, 1e-4);
        EXPECT_NO_THROW(manager->active_track_layer_count());
    }
}

TEST_F(trackmanager_test, collected_values_name_the_active_track_and_every_track)
{
    build_tracks(3);
    manager->set_value(2.0f);
    std::map<wxString, float> values;
    manager->collect_values("/qvl/", values);
    // The collected value is the index over the count, 1 / 3, and not the middle of 0.5 that
    // get_value() returns.
    EXPECT_NEAR(values["/qvl/trackmanager"], 0.3333f, 1e-4);
    // Asked with count(), as the [] of a map would add the missing key itself.
    EXPECT_EQ(values.count("/qvl/track/1/"), 1u);
    EXPECT_EQ(values.count("/qvl/track/3/"), 1u);
}

TEST_F(trackmanager_test, crossfade_on_start_couples_the_first_two_tracks)
{
    build_tracks(3);
    EXPECT_FLOAT_EQ(track(0).get_value(), 1.0f);
    EXPECT_FLOAT_EQ(track(1).get_value(), 0.0f);
    EXPECT_FLOAT_EQ(track(2).get_value(), 1.0f);
    EXPECT_TRUE(track(0).crossfade_on());
    EXPECT_TRUE(track(1).crossfade_on());
    ASSERT_EQ(manager->crossfade_pair().size(), 2u);

    track(1).set_value(0.25f);
    EXPECT_FLOAT_EQ(track(0).get_value(), 0.75f);

    // A third joiner pushes out the oldest member and switches its toggle off.
    const qvl_ptr<qvl_track> oldest = manager->crossfade_pair().front();
    click_crossfade(2);
    EXPECT_TRUE(track(2).crossfade_on());
    // The front is track 1, so track 0 stays and is now coupled with track 2.
    EXPECT_EQ(oldest, manager->tracks()[1]);
    EXPECT_FALSE(oldest->crossfade_on());
    EXPECT_EQ(manager->crossfade_pair().size(), 2u);
    EXPECT_EQ(manager->crossfade_pair().back(), manager->tracks()[2]);

    // A member of the full pair joining again empties the pair and switches
    // off every other toggle.
    manager->set_crossfade_member(manager->tracks()[2], true);
    EXPECT_TRUE(manager->crossfade_pair().empty());
    // The joiner's toggle stays on though the pair is empty: a toggle that is on does not prove
    // membership.
    EXPECT_TRUE(track(2).crossfade_on());
    EXPECT_FALSE(track(0).crossfade_on());
    EXPECT_FALSE(track(1).crossfade_on());
}

TEST_F(trackmanager_test, without_crossfade_on_start_every_track_stands_at_one)
{
    set_setting("/windows/misc/", "crossfadeonstart", 0);
    build_tracks(2);
    EXPECT_FLOAT_EQ(track(0).get_value(), 1.0f);
    EXPECT_FLOAT_EQ(track(1).get_value(), 1.0f);
    EXPECT_TRUE(manager->crossfade_pair().empty());
}

TEST_F(trackmanager_test, the_active_track_is_drawn_on_the_active_panel_colour)
{
    build_tracks(2);
    manager->set_bbox(0, 0, 2, 1);
    qvl_offscreen_target target(200, 100);
    target.bind();
    qvl_view_box(0, 2, 0, 1);
    glDisable(GL_DEPTH_TEST);
    const auto as_rgba = [](const qvl_color& c) {
        return qvl_rgba{channel_byte(c.r), channel_byte(c.g), channel_byte(c.b), 255};
    };
    manager->draw();
    // Each track is 100 pixels wide here, so columns 5 and 105 lie just inside the left edges of
    // the two panels. Track 0 is active without being selected.
    EXPECT_TRUE(colours_near(as_rgba(colour_panel_active), target.pixel(5, 50)));
    EXPECT_TRUE(colours_near(as_rgba(colour_panel), target.pixel(105, 50)));

    manager->set_value(2.0f);
    manager->draw();
    EXPECT_TRUE(colours_near(as_rgba(colour_panel), target.pixel(5, 50)));
    EXPECT_TRUE(colours_near(as_rgba(colour_panel_active), target.pixel(105, 50)));
}
