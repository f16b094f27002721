/*
 * Plays, stores and reloads patches against a real mixer, editor and set, and checks the outcome
 * in the tracks, the clips in use, the log and the pixels. Patches come either from the tracks,
 * through fill_patch or the layer manager's button, or from XML text through patch_from;
 * load_patch then puts them on the tracks. Time is driven by hand: global_clock moves only through
 * start_clock_at and advance_to, and tests of decoding raise frame_counter themselves. Settings
 * that the mixer should start with are written before build_show.
 */
#include "tests/mixer/patch_fixture.h"

#include "core/qvl_fixed_frame_clock.h"
#include "core/qvl_globals.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_layermanager.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_recorded_log.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/base64.h>
#include <wx/testing.h>
#include "core/qvl_freeimage.h"

#include <string>
#include <vector>

using namespace qvl_test_colours;

namespace {


// Adds two known track pictures, a view of the occupied slots and a hand-driven clock to the patch
// fixture. The clock helpers write the program's global clock, so a test calls start_clock_at
// before it relies on absolute times.
class patch_test : public qvl_patch_test {
protected:
    // Track 1 shows red, track 2 blue and is active; both mixed.
    void red_and_blue_tracks()
    {
        build_show(2);
        show_colour(0, 0, red);
        show_colour(1, 0, blue);
        manager->set_active_track_index(1);
        // Mixing comes last, when both layers are in place, so that the track pictures show them.
        mix_tracks();
    }

    // The layer slots of a track that hold a layer.
    std::vector<int> filled_slots(int t)
    {
        // Slots come out in ascending order, so a test can compare the result with a plain list;
        // an empty track gives an empty list.
        std::vector<int> slots;
        for (int slot = 0; slot < qvl_track::slot_count(); ++slot)
            if (track(t).layer_at(slot))
                slots.push_back(slot);
        return slots;
    }

    // Frames at 25 per second with fixed frame times up to the time.
    void advance_to(int64_t milliseconds)
    {
        // Runs one widget update per frame, 40 ms apart: from 10000 to 11000 that is 25 updates.
        // If the clock already stands at the time asked for, no frame runs at all, so a test can
        // also read the state straight after a load.
        while (global_clock < milliseconds) {
            global_clock = clock_.advance(global_clock, 25);
            global_clock_real = static_cast<double>(global_clock);
            qvl_widgetregistry::instance()->update_widgets();
        }
    }

    void start_clock_at(int64_t milliseconds)
    {
        // Only the clock jumps here; no widget update runs, so the caller decides when the widgets
        // first see the new time. Both global clocks are set together, as in advance_to, to keep
        // them equal.
        clock_.stop();
        global_clock = milliseconds;
        global_clock_real = static_cast<double>(milliseconds);
    }

    qvl_fixed_frame_clock clock_;
};

qvl_rgba pixel_at(const std::vector<qvl_rgba>& pixels, int width, int x, int y)
{
    // Rows follow one another without gaps: x 40, y 128 at width 256 is index 128 * 256 + 40 =
    // 32808. The caller keeps x and y inside the picture.
    return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
}

// A Track element with one layer in each of the slots.
std::string track_with_layers(std::initializer_list<int> slots)
{
    // The layers name no clip, which is enough where a test asks only which slots are filled or
    // how the track value moves.
    std::string text = "<Track>";
    for (int slot : slots)
        text += "<Layer positioninstack=\"" + std::to_string(slot) + "\"/>";
    return text + "</Track>";
}

} // namespace

TEST_F(patch_test, a_patch_of_two_tracks_holds_the_active_track_first_and_shows_it_on_the_left)
{
    red_and_blue_tracks();
    auto* layers = new qvl_layermanager;
    bring_to_front(layers);
    // Selections count from 0, so 1 is the entry for two tracks.
    layers->track_count_choice()->set_selection(1);
    EXPECT_EQ(layers->track_count_choice()->get_selection_text(), "2 Tracks");
    wxString offered;
    qvl_mouseevent release;
    release.state = qvl_mouse::release;
    // Releasing the button opens a modal text dialog. wxTEST_DIALOG answers it with "both" and
    // puts the text the dialog offered first into offered, so the test needs no user.
    wxTEST_DIALOG(layers->create_patch_button()->on_mouse(release),
                  wxExpectModal<wxTextEntryDialog>(offered, "both"));
    EXPECT_EQ(offered, "0");
    ASSERT_EQ(set->patch_count(), 1u);
    const qvl_ptr<qvl_patch> patch = set->patch_at(0);
    EXPECT_EQ(patch->title(), "both");

    const TiXmlElement* first = patch->element().FirstChildElement("Track");
    ASSERT_TRUE(first);
    ASSERT_TRUE(first->NextSiblingElement("Track"));
    // Track index 1 is active and so comes first in the patch, then index 0. What is expected is
    // written by the live tracks themselves through save_layers, so the comparison does not depend
    // on the details of the layer format.
    for (int t : {1, 0}) {
        // The preview is taken out of a copy, because save_layers writes none; the patch's own
        // element stays whole.
        TiXmlElement without_preview = *first;
        if (TiXmlElement* picture = without_preview.FirstChildElement("PreviewPic"))
            without_preview.RemoveChild(picture);
        TiXmlElement expected("Track");
        track(t).save_layers(expected);
        EXPECT_EQ(text_of(without_preview), text_of(expected)) << "track " << t + 1;
        first = first->NextSiblingElement("Track");
    }

    int width = 0, height = 0;
    // The two tracks share the 256 texels of the width, so the seam lies at 128. Columns 126 and
    // 129 test close to it on either side, and blue, the active track, has to fill the left half.
    const std::vector<qvl_rgba> pixels = texture_pixels(patch->preview_texture(), width, height);
    ASSERT_EQ(width, 256);
    ASSERT_EQ(height, 256);
    // The outermost texels of the track previews border the unused part of
    // the render texture.
    for (int y : {0, 128, 250})
        for (int x : {0, 64, 126, 129, 200, 250})
            EXPECT_TRUE(colours_near(x < 128 ? blue : red, pixel_at(pixels, width, x, y), 2)) << x << ", " << y;
}

TEST_F(patch_test, stored_settings_are_read_as_far_as_they_go)
{
    build_show(2);
    // Without attributes a patch has 2000 ms and "Plain". A time counts only beside a
    // fade_in_mode, so 500 alone stays 2000. Times are held between 0 and 30000: 45000 gives 30000
    // and -5 gives 0. Modes are matched by case, so "smooth" falls back to "Plain" while its 750
    // is still taken. A keep_running of 2 reads as 1.
    const struct {
        const char* element;
        int fade_time;
        const char* fade_mode;
        float keep_running;
    } cases[] = {
        {"<QuorvellePatch_V2_0 fade_in_time=\"500\"/>", 2000, "Plain", 0},
        {"<QuorvellePatch_V2_0 fade_in_mode=\"Smooth\" fade_in_time=\"45000\"/>", 30000, "Smooth", 0},
        {"<QuorvellePatch_V2_0 fade_in_mode=\"Smooth\" fade_in_time=\"-5\"/>", 0, "Smooth", 0},
        {"<QuorvellePatch_V2_0 fade_in_mode=\"smooth\" fade_in_time=\"750\"/>", 750, "Plain", 0},
        {"<QuorvellePatch_V2_0 keep_running=\"2\"/>", 2000, "Plain", 1},
        {"<QuorvellePatch_V2_0 keep_running=\"0\"/>", 2000, "Plain", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        const qvl_ptr<qvl_patch> patch = patch_from(c.element);
        EXPECT_EQ(patch->fade_in_time(), c.fade_time);
        EXPECT_EQ(patch->fade_in_mode(), c.fade_mode);
        EXPECT_EQ(patch->keep_running(), c.keep_running);
    }
}

TEST_F(patch_test, numbering_names_untitled_and_numbered_patches_by_their_position)
{
    build_show(2);
    // An empty title or one made of digits alone gives way to the index, so "007" becomes "4". A
    // single other character keeps the title, and a leading space counts as one: " 7" stays.
    const struct {
        const char* title;
        const char* shown;
    } cases[] = {{"intro", "intro"}, {"", "4"}, {"007", "4"}, {"7a", "7a"}, {" 7", " 7"}};
    for (const auto& c : cases) {
        const qvl_ptr<qvl_patch> patch = new_patch();
        patch->set_title(c.title);
        patch->set_index(4);
        EXPECT_EQ(patch->title(), c.shown) << '"' << c.title << '"';
    }
}

TEST_F(patch_test, the_preview_is_stored_once_as_a_jpeg_with_red_and_blue_exchanged_and_reads_back)
{
    red_and_blue_tracks();
    const qvl_ptr<qvl_patch> patch = new_patch();
    // Takes two tracks starting from the active one, so blue is the first Track element and the
    // left half of the preview.
    manager->fill_patch(patch, 2);

    std::vector<std::string> stored;
    // Saved twice, because a second save has to repeat the stored picture character for character
    // rather than alter it or add to it.
    for (int save = 0; save < 2; ++save) {
        TiXmlDocument document;
        // save_into puts the patch below the document's root element, so a root has to exist
        // first.
        document.LinkEndChild(new TiXmlElement(qvl_set::root_name));
        patch->save_into(document);
        const TiXmlElement* copy = document.RootElement()->FirstChildElement(qvl_patch::element_name);
        ASSERT_TRUE(copy);
        const TiXmlElement* picture = copy->FirstChildElement("Track")->FirstChildElement("PreviewPic");
        ASSERT_TRUE(picture);
        stored.push_back(picture->Attribute("data"));
    }
    EXPECT_EQ(stored[0], stored[1]);
    // The strict Base64 decoding below accepts no line breaks, so the text has to be a single run.
    EXPECT_EQ(stored[0].find_first_of("\r\n"), std::string::npos);

    // Any JPEG reader sees the left half, blue in the texture, as red.
    wxMemoryBuffer jpeg = wxBase64Decode(stored[0].c_str(), wxNO_LEN, wxBase64DecodeMode_Strict);
    // The stream reads the bytes in place and does not copy them, so jpeg has to outlive it.
    FIMEMORY* memory = FreeImage_OpenMemory(static_cast<BYTE*>(jpeg.GetData()), static_cast<DWORD>(jpeg.GetDataLen()));
    EXPECT_EQ(FreeImage_GetFileTypeFromMemory(memory, 0), FIF_JPEG);
    FIBITMAP* picture = FreeImage_LoadFromMemory(FIF_JPEG, memory, 0);
    ASSERT_TRUE(picture);
    RGBQUAD left{}, right{};
    // FreeImage counts rows from the bottom. At the middle row of two plain halves this makes no
    // difference, and columns 40 and 210 lie well away from the seam, where JPEG blurs the
    // colours.
    FreeImage_GetPixelColor(picture, 40, 128, &left);
    FreeImage_GetPixelColor(picture, 210, 128, &right);
    // JPEG is lossy, so the channels are held to bounds instead of exact values.
    EXPECT_GT(left.rgbRed, 240);
    EXPECT_LT(left.rgbBlue, 15);
    EXPECT_GT(right.rgbBlue, 240);
    EXPECT_LT(right.rgbRed, 15);
    FreeImage_Unload(picture);
    FreeImage_CloseMemory(memory);

    TiXmlDocument document;
    document.LinkEndChild(new TiXmlElement(qvl_set::root_name));
    patch->save_into(document);
    qvl_recorded_log log;
    // Loading has to undo the exchange of red and blue: the texture is blue on the left again,
    // although the stored file shows red there. The log stays empty because a preview written by
    // save_into is a valid one.
    const qvl_ptr<qvl_patch> again = patch_from(text_of(*document.RootElement()->FirstChildElement()));
    EXPECT_TRUE(log.lines.empty());
    int width = 0, height = 0;
    const std::vector<qvl_rgba> pixels = texture_pixels(again->preview_texture(), width, height);
    // The tolerance of 8 is wider than the 2 used for a fresh preview, since these pixels have
    // been through JPEG.
    EXPECT_TRUE(colours_near(blue, pixel_at(pixels, width, 40, 128), 8));
    EXPECT_TRUE(colours_near(red, pixel_at(pixels, width, 210, 128), 8));
}

TEST_F(patch_test, a_missing_preview_or_data_that_is_no_picture_is_skipped_and_a_broken_one_is_named)
{
    build_show(2);
    // Data that is not taken for a picture, text that is not Base64 and absent elements or
    // attributes are passed over in silence. A line is logged only when data taken for a picture
    // fails to decode, or when a number is not one; it names the patch by its title.
    const struct {
        const char* element;
        std::vector<std::string> lines;
        bool preview;
    } cases[] = {
        {"<QuorvellePatch_V2_0><Track><PreviewPic data=\"bm90IGEgcGljdHVyZQ==\"/></Track></QuorvellePatch_V2_0>", {},
         false},
        {"<QuorvellePatch_V2_0><Track><PreviewPic data=\"**not base64**\"/></Track></QuorvellePatch_V2_0>", {}, false},
        {"<QuorvellePatch_V2_0><Track/></QuorvellePatch_V2_0>", {}, false},
        {"<QuorvellePatch_V2_0><Track><PreviewPic/></Track></QuorvellePatch_V2_0>", {}, false},
        {"<QuorvellePatch_V2_0 title=\"no tracks\"/>", {}, false},
        {"<QuorvellePatch_V2_0 title=\"Broken\"><Track><PreviewPic data=\"iVBORw0KGgpnYXJiYWdlLCBub3QgYSBwaWN0dXJl\"/>"
         "</Track></QuorvellePatch_V2_0>",
         {"Cannot load patch \"Broken\": its preview picture cannot be decoded"}, false},
        {"<QuorvellePatch_V2_0 title=\"Slow\" fade_in_mode=\"x\" fade_in_time=\"slow\"/>",
         {"Cannot load patch \"Slow\": its fade_in_time is not a whole number"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        // The recorder is made before the patch, so that it catches the lines logged during the
        // load.
        qvl_recorded_log log;
        const qvl_ptr<qvl_patch> patch = patch_from(c.element);
        EXPECT_EQ(log.texts(), c.lines);
        EXPECT_EQ(patch->has_preview(), c.preview);
    }
}

// A PNG of one colour, of the size given, in Base64 as a set stores it.
std::string stored_png(int width, int height)
{
    // FreeImage clears the pixels it allocates, so the picture is plain black; only its size
    // matters to the callers.
    FIBITMAP* picture = FreeImage_Allocate(width, height, 24);
    FIMEMORY* memory = FreeImage_OpenMemory();
    FreeImage_SaveToMemory(FIF_PNG, picture, memory, 0);
    BYTE* bytes = nullptr;
    DWORD length = 0;
    // The pointer leads into the stream's own memory and holds only until the stream is closed, so
    // the Base64 text is made before FreeImage_CloseMemory.
    FreeImage_AcquireMemory(memory, &bytes, &length);
    const std::string text = wxBase64Encode(bytes, length).utf8_string();
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(picture);
    return text;
}

// A set's stored previews are decoded as they are first shown, not as the
// patches load (a thousand patches with previews held the main thread for
// seconds): the previews decoded in one frame step hold at most as many
// pixels as one picture decoded while a frame is drawn, and a preview
// beyond that is refused by its header as its patch loads, which then
// shows none.
TEST_F(patch_test, stored_previews_are_decoded_when_shown_a_frame_steps_picture_of_them_at_a_time)
{
    build_show(2);
    // One preview has 1024 * 1024 = 1,048,576 pixels. A frame step's 4,194,304 pixels hold exactly
    // four, so six patches need two steps.
    const std::string preview = "<Track><PreviewPic data=\"" + stored_png(1024, 1024) + "\"/></Track>";
    std::vector<qvl_ptr<qvl_patch>> patches;
    for (int i = 0; i < 6; ++i)
        patches.push_back(patch_from("<QuorvellePatch_V2_0>" + preview + "</QuorvellePatch_V2_0>"));
    for (const qvl_ptr<qvl_patch>& patch : patches)
        EXPECT_FALSE(patch->has_preview()) << "nothing decoded as the patches load";
    // Asking for the texture is what sets off the decoding; has_preview then tells whether it has
    // taken place. Each call asks all six patches again.
    const auto shown = [&patches] {
        size_t count = 0;
        for (const qvl_ptr<qvl_patch>& patch : patches) {
            patch->preview_texture();
            count += patch->has_preview() ? 1 : 0;
        }
        return count;
    };
    // A new frame number opens a new allowance of pixels.
    ++frame_counter;
    EXPECT_EQ(shown(), 4u) << "4,194,304 pixels: four previews of 1024 x 1024";
    // Asking again within the same frame decodes nothing more, as the allowance is used up.
    EXPECT_EQ(shown(), 4u);
    ++frame_counter;
    // The four decoded before cost nothing now, so the remaining two fit into this step.
    EXPECT_EQ(shown(), 6u);

    qvl_recorded_log log;
    // 2049 * 2048 = 4,196,352 pixels, one column of 2048 above the limit. The line is logged
    // during the load, before anyone asks for the texture.
    const qvl_ptr<qvl_patch> large = patch_from("<QuorvellePatch_V2_0 title=\"Large\"><Track><PreviewPic data=\"" +
                                                stored_png(2049, 2048) + "\"/></Track></QuorvellePatch_V2_0>");
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Cannot load patch \"Large\": its preview picture states 2049 x "
                                                    "2048 pixels; a preview, decoded while a frame is drawn, may "
                                                    "have at most 4194304 pixels (2048 x 2048): the patch shows "
                                                    "none"});
    // A fresh frame has its whole allowance, so a preview that is still absent was refused and is
    // not merely waiting for its turn.
    ++frame_counter;
    large->preview_texture();
    EXPECT_FALSE(large->has_preview());
}

TEST_F(patch_test, every_track_element_lands_n_tracks_to_the_left_and_the_patch_becomes_current)
{
    build_show(2);
    // Element n puts its layer into slot n, so the filled slot tells which element a track took.
    // From track index 0, going left wraps round at two tracks: elements 0 and 2 land on index 0,
    // elements 1 and 3 on index 1. The last to land wins, so three elements leave slot 2 on the
    // first track and slot 1 on the second.
    const struct {
        int tracks_in_patch;
        std::vector<int> first_track;
        std::vector<int> second_track;
    } cases[] = {
        {1, {0}, {}},
        {3, {2}, {1}},
        {4, {2}, {3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tracks_in_patch);
        // Cleared before each case, or the second track, which a patch of one element does not
        // reach, would still show layers of an earlier load.
        track(0).clear();
        track(1).clear();
        std::string text = "<QuorvellePatch_V2_0 fade_in_time=\"0\" fade_in_mode=\"Plain\">";
        for (int n = 0; n < c.tracks_in_patch; ++n)
            text += track_with_layers({n});
        const qvl_ptr<qvl_patch> patch = patch_from(text + "</QuorvellePatch_V2_0>");
        qvl_recorded_log log;
        manager->load_patch(patch, manager->tracks()[0]);
        EXPECT_TRUE(log.lines.empty());
        EXPECT_EQ(filled_slots(0), c.first_track);
        EXPECT_EQ(filled_slots(1), c.second_track);
        EXPECT_EQ(set->current_patch(), patch);
    }
}

// Of the Track elements that land on one track only the last is made: the
// clips of those before stayed in the editor for good, none of them shown.
TEST_F(patch_test, only_the_last_track_element_that_lands_on_a_track_makes_its_clips)
{
    build_show(2);
    const size_t clips_before = editor->clips_in_use().size();
    std::string text = "<QuorvellePatch_V2_0 fade_in_time=\"0\" fade_in_mode=\"Plain\">";
    for (int n = 0; n < 6; ++n) {
        // Each element has an id of its own, 10 to 15, by which the surviving clips can be told
        // apart afterwards.
        const std::string id = std::to_string(10 + n);
        text += "<Track><Clip movie=\"/a/" + std::to_string(n) + ".mov\"><InnerWidget id=\"" + id +
                "\"/></Clip><Layer positioninstack=\"0\" clipid=\"" + id + "\"/></Track>";
    }
    manager->load_patch(patch_from(text + "</QuorvellePatch_V2_0>"), manager->tracks()[0]);
    // Six elements each name a clip, but only two tracks receive one.
    EXPECT_EQ(editor->clips_in_use().size(), clips_before + 2);
    // Track 1 takes the elements 0, 2 and 4, track 2 the others.
    for (const auto& [t, id] : {std::pair<int, int>{0, 14}, {1, 15}}) {
        const qvl_ptr<qvl_layer> layer = track(t).layer_at(0);
        ASSERT_TRUE(layer && layer->get_clip()) << t;
        const qvl_ptr<qvl_clip> clip = layer->get_clip();
        // The id from the text and the clip's load offset together lead back to the widget. This
        // proves that the clip came from element 4 or 5 and not from an earlier element for the
        // same track.
        EXPECT_EQ(qvl_widgetregistry::instance()->find_loaded(id, clip->get_load_offset()).get(), clip.get()) << t;
    }
}

TEST_F(patch_test, a_fade_in_drives_the_receiving_tracks_from_0_to_1)
{
    set_setting("/windows/misc/", "crossfadeonstart", 0);
    build_show(2);
    // A fade of 2000 ms is linear: 0 at the start, 0.5 after 1000 ms, 1 at the end. A fade of 10
    // ms, shorter than one 40 ms frame, is at 1 straight away, and so is a patch that keeps layers
    // running, whatever its fade time.
    const struct {
        const char* settings;
        std::vector<float> at_0_1000_2000;
    } cases[] = {
        {"fade_in_mode=\"Cut\" fade_in_time=\"2000\" keep_running=\"0\"", {0, 0.5f, 1}},
        {"fade_in_mode=\"Cut\" fade_in_time=\"10\" keep_running=\"0\"", {1, 1, 1}},
        {"fade_in_mode=\"Cut\" fade_in_time=\"2000\" keep_running=\"1\"", {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings);
        // Both tracks start at full value, so a 0 at the first step can only come from loading the
        // patch.
        for (int t : {0, 1})
            track(t).set_value(1);
        const qvl_ptr<qvl_patch> patch = patch_from(std::string("<QuorvellePatch_V2_0 ") + c.settings + ">" +
                                                    track_with_layers({0}) + track_with_layers({1}) +
                                                    "</QuorvellePatch_V2_0>");
        start_clock_at(10000);
        // Loaded at index 1, the two elements land on index 1 and index 0, so both tracks receive
        // one and both values have to follow the fade.
        manager->load_patch(patch, manager->tracks()[1]);
        for (size_t step = 0; step < 3; ++step) {
            // At step 0 the clock already stands at 10000, so no frame runs and the value is the
            // one load_patch left. The tolerance of 0.02 is one frame's share of the fade, 40 /
            // 2000.
            advance_to(10000 + 1000 * static_cast<int64_t>(step));
            for (int t : {0, 1})
                EXPECT_NEAR(track(t).get_value(), c.at_0_1000_2000[step], 0.02) << "track " << t << " step " << step;
        }
    }
}

// A time master's clock request sets the clock back in the middle of a
// patch's fade-in: the tracks keep the picture they had faded to, where
// they went back to black until the clock came back to the fade's start.
TEST_F(patch_test, a_fade_in_under_way_keeps_its_place_when_the_clock_is_set_back)
{
    set_setting("/windows/misc/", "crossfadeonstart", 0);
    build_show(2);
    const qvl_ptr<qvl_patch> patch =
        patch_from("<QuorvellePatch_V2_0 fade_in_mode=\"Cut\" fade_in_time=\"2000\" keep_running=\"0\">" +
                   track_with_layers({0}) + "</QuorvellePatch_V2_0>");
    start_clock_at(3600000);
    manager->load_patch(patch, manager->tracks()[0]);
    advance_to(3601000);
    EXPECT_NEAR(track(0).get_value(), 0.5f, 0.02);
    // The clock jumps from 3601000 to 250, and a single update lets the fade see it. Halfway
    // through before, the fade counts on from there: 500 ms later, at 750, it is at 0.5 + 500 /
    // 2000 = 0.75, and at 1250 it is complete.
    start_clock_at(250);
    qvl_widgetregistry::instance()->update_widgets();
    EXPECT_NEAR(track(0).get_value(), 0.5f, 0.02) << "the clock set back";
    advance_to(750);
    EXPECT_NEAR(track(0).get_value(), 0.75f, 0.02);
    advance_to(1250);
    EXPECT_NEAR(track(0).get_value(), 1, 0.001);
}

TEST_F(patch_test, keep_running_keeps_the_layers_that_already_play_the_asked_file)
{
    build_show(2);
    // Slot 1 plays /b/clip.mp4 and the patch asks for /a/clip.mov: folder and extension differ,
    // yet the layer is kept, so only the bare file name decides. Slot 2 plays another name and
    // gets a new layer.
    const qvl_ptr<qvl_layer> kept = show_colour(0, 1, red);
    kept->get_clip()->get_media()->file_name = "/b/clip.mp4";
    const qvl_ptr<qvl_layer> other_file = show_colour(0, 2, blue);
    other_file->get_clip()->get_media()->file_name = "/b/other.mp4";
    show_colour(0, 3, blue);
    const size_t clips_before = editor->clips_in_use().size();
    const qvl_ptr<qvl_patch> patch = patch_from(
        "<QuorvellePatch_V2_0 keep_running=\"1\"><Track>"
        "<Clip movie=\"/a/clip.mov\"><InnerWidget id=\"5\"/></Clip>"
        "<Clip movie=\"/a/clip.mov\"><InnerWidget id=\"6\"/></Clip>"
        "<Layer positioninstack=\"1\" clipid=\"5\"/><Layer positioninstack=\"2\" clipid=\"6\"/>"
        "</Track></QuorvellePatch_V2_0>");
    manager->load_patch(patch, manager->tracks()[0]);
    // The very same layer object has to remain, and its clip still plays its old path: the patch's
    // path is not loaded over it.
    ASSERT_EQ(track(0).layer_at(1), kept);
    EXPECT_EQ(track(0).layer_at(1)->get_clip()->get_media()->file_name, "/b/clip.mp4");
    ASSERT_TRUE(track(0).layer_at(2));
    EXPECT_NE(track(0).layer_at(2), other_file);
    EXPECT_FALSE(track(0).layer_at(3)) << "slots the patch does not name are emptied";
    EXPECT_FALSE(track(0).layer_at(0));
    EXPECT_EQ(editor->clips_in_use().size(), clips_before + 1) << "a new clip for id 6 only";
}

TEST_F(patch_test, every_play_loads_its_clips_with_an_offset_of_its_own)
{
    build_show(2);
    // Both ways of loading are tried, as keep_running looks at the layers in place before it
    // replaces them.
    for (const char* keep : {"0", "1"}) {
        SCOPED_TRACE(keep);
        std::vector<int64_t> offsets;
        // Another file each play, which a layer kept running does not keep;
        // a clip no layer takes goes back to the editor.
        for (const char* movie : {"/a/x.mov", "/a/y.mov"}) {
            const qvl_ptr<qvl_patch> patch = patch_from(
                std::string("<QuorvellePatch_V2_0 keep_running=\"") + keep + "\"><Track><Clip movie=\"" + movie +
                "\"><InnerWidget id=\"5\"/></Clip><Layer positioninstack=\"0\" clipid=\"5\"/></Track>"
                "</QuorvellePatch_V2_0>");
            manager->load_patch(patch, manager->tracks()[0]);
            ASSERT_TRUE(track(0).layer_at(0) && track(0).layer_at(0)->get_clip());
            offsets.push_back(track(0).layer_at(0)->get_clip()->get_load_offset());
        }
        // Both plays load a clip with id 5 from their text. The differing offsets keep the two
        // apart when a widget is looked up by the id it had there.
        EXPECT_NE(offsets[0], 0);
        EXPECT_NE(offsets[0], offsets[1]);
    }
}

TEST_F(patch_test, a_clip_that_the_next_play_replaces_goes_back_to_the_editor)
{
    // Set before build_show. With both pools empty, the widget count below changes only through
    // the plays themselves.
    set_setting("/performance/clips/", "clip_pool_size", 0); // no clips or layers made ahead
    set_setting("/performance/layer/", "layer_pool_size", 0);
    build_show(1);
    show_colour(0, 0, red);
    const qvl_ptr<qvl_patch> patch = new_patch();
    manager->fill_patch(patch, 1);
    qvl_widgetregistry* registry = qvl_widgetregistry::instance();
    // One frame after each play: the track deletes the layer it let go, the
    // editor the clips given back.
    const auto play = [&] {
        manager->load_patch(patch, manager->tracks()[0]);
        manager->tracks()[0]->housekeeping(false);
        editor->update_clip_pool();
        registry->delete_queued();
    };
    play();
    // A copy of the pointers, not of the clips: a qvl_ptr turns empty once its widget is deleted,
    // which the check on first_in_use relies on.
    const std::vector<qvl_ptr<qvl_clip>> first_in_use = editor->clips_in_use();
    ASSERT_EQ(first_in_use.size(), 1u);
    play(); // from now on one clip given back waits for the next frame
    // Counted after the second play, when the number has settled. One widget left behind per play
    // would add 200 by the end of the loop.
    const size_t widgets = registry->widget_count();
    for (int n = 0; n < 200; ++n)
        play();
    EXPECT_EQ(editor->clips_in_use().size(), 1u);
    EXPECT_EQ(registry->widget_count(), widgets);
    EXPECT_FALSE(first_in_use[0]) << "the first play's clip is gone";
    const qvl_ptr<qvl_layer> layer = manager->tracks()[0]->layer_at(0);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->get_clip(), editor->clips_in_use().back());
}
