// The layer's OSC input, its values, its motor-fader addresses and its panel.
#include "tests/mixer/qvl_mixer_test.h"

#include "core/qvl_globals.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_settings.h"
#include "io/qvl_osc.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_preloadbank.h"
#include "mixer/qvl_track.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_udp_receiver.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include "core/qvl_freeimage.h"
#include <wx/filename.h>

#include <limits>
#include <string>
#include <vector>

using namespace qvl_test_colours;

namespace {


// Gives the tests a built mixer and the two waits they need: osc runs the loads that a message
// asked for, and mixed_centre_when waits for a picture to arrive.
class layer_osc_test : public qvl_mixer_test {
protected:
    void SetUp() override
    {
        qvl_mixer_test::SetUp();
        build_mixer();
    }

    // A message id goes in twice, as the first argument and as the separate parameter. The result
    // is taken before the pending loads run, so it tells whether the message was understood, not
    // whether a load worked.
    bool osc(qvl_layer& layer, std::vector<qvl_oscargument> arguments, const std::string& message_id = "")
    {
        if (!message_id.empty())
            arguments.insert(arguments.begin(), message_id);
        const bool handled = layer.on_osc(qvl_oscmessage{"/qvl/track/1/layer/1", std::move(arguments)},
                                          wxString::FromUTF8(message_id));
        // The load it asked for, as the next frame step runs it.
        while (qvl_pending_loads::run_next()) {
        }
        return handled;
    }

    qvl_editor& make_editor()
    {
        qvl_editor* editor = new qvl_editor;
        bring_to_front(editor);
        return *editor;
    }

    // A picture file of one colour in the resources folder.
    std::string picture_file(qvl_rgba colour)
    {
        const std::string path = resources->folder() + "/picture.png";
        FIBITMAP* bitmap = FreeImage_Allocate(32, 32, 24);
        // RGBQUAD takes blue first, and a 24 bit picture has no alpha, so colour[3] is left out.
        RGBQUAD fill{colour[2], colour[1], colour[0], 0};
        FreeImage_FillBackground(bitmap, &fill);
        FreeImage_Save(FIF_PNG, bitmap, path.c_str());
        FreeImage_Unload(bitmap);
        return path;
    }

    // The centre of track 1's mix once it shows the colour (its loader
    // thread may take long on a loaded machine), or when the wait is up.
    qvl_rgba mixed_centre_when(qvl_rgba wanted)
    {
        qvl_rgba centre{};
        // The lambda is run again until the colour matches or time is up. It writes centre by
        // reference, so after a timeout the caller gets the last colour seen and its own check
        // fails on it.
        qvl_run_events_until([&] {
            ++frame_counter; // a clip renders once a frame
            update_clips();
            track(0).mix();
            int width = 0;
            int height = 0;
            const std::vector<qvl_rgba> pixels = texture_pixels(track(0).output_texture(), width, height);
            // Column 160 of row 120, the middle of a 320 x 240 mix.
            centre = pixels[static_cast<size_t>(120 * width + 160)];
            return colours_near(wanted, centre, 2);
        });
        return centre;
    }
};

} // namespace

TEST_F(layer_osc_test, words_and_values_reach_the_layer_as_the_dispatcher_hands_them_over)
{
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(orange), 0);
    // The qualified call goes straight to qvl_widget's set_value, whatever the layer overrides,
    // and leaves a 0.7 for the empty message to replace.
    layer->qvl_widget::set_value(0.7f);
    EXPECT_TRUE(osc(*layer, {}));
    EXPECT_FLOAT_EQ(layer->get_value(), 0.0f) << "no argument sets the layer's own value to 0";

    EXPECT_FALSE(osc(*layer, {std::string("LOAD")})) << "load is a word of small letters only";
    EXPECT_EQ(layer->get_clip(), clips.back());
    EXPECT_FALSE(osc(*layer, {std::string("unknown")}));
    EXPECT_TRUE(osc(*layer, {0.4f}));
    EXPECT_FLOAT_EQ(layer->get_value(), 0.4f);
}

TEST_F(layer_osc_test, a_preview_request_in_capitals_is_answered_over_udp)
{
    qvl_udp_receiver receiver;
    qvl_osc sender;
    // The reply goes to the address and port in the settings. The receiver has to exist first
    // because its port is entered here.
    set_setting("/osc/", "sendingreply", 1);
    set_setting("/osc/sendingreply/", "port", receiver.port());
    {
        qvl_use<qvl_settings> settings;
        settings->set_string("/osc/sendingreply/", "address", "127.0.0.1");
    }
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(orange), 0);
    update_clips();
    EXPECT_TRUE(osc(*layer, {std::string("PREVIEW")}, "MSGID3"));
    const std::vector<char> packet = receiver.receive(2000);
    ASSERT_FALSE(packet.empty());
    // Built from the whole packet, because OSC ends and pads its strings with zero bytes, and a C
    // string would stop at the first one.
    const std::string text(packet.begin(), packet.end());
    EXPECT_NE(text.find("/qvl/reply"), std::string::npos);
    EXPECT_NE(text.find("MSGID3"), std::string::npos);
    EXPECT_NE(text.find("/qvl/track/1/layer/1"), std::string::npos);
}

TEST_F(layer_osc_test, load_drops_the_clip_and_puts_on_what_its_argument_names)
{
    qvl_editor& editor = make_editor();
    editor.preload_bank().create_places(2, 2);
    const std::string picture = picture_file(orange);
    // A number is a preload place counted from 1. The bank has 2 x 2 = 4 places, so 0, 5 and -1
    // leave the layer empty. Floats are cut to whole numbers: 4.9 means place 4, and 0.9 means 0.
    // The huge ones, infinity and NaN do not fit an int, where C++ leaves the conversion
    // undefined; they end like place 0. The word null empties the layer too.
    const struct {
        qvl_oscargument argument;
        bool loaded;
        // A file that does not open leaves the layer as it was.
        bool kept = false;
    } cases[] = {
        {0, false}, {5, false}, {-1, false}, {1, true}, {4.9f, true}, {0.9f, false}, {std::string("null"), false},
        {std::string("/no/such/file.png"), false, true},
        // Floats beyond the whole numbers and no number at all.
        {4294967297.0f, false}, {-3e9f, false}, {std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };
    for (const auto& c : cases) {
        // The index tells the argument's type: 0 is int32_t, 1 is float and 2 is a string.
        SCOPED_TRACE(c.argument.index() == 2 ? std::get<std::string>(c.argument)
                                             : std::to_string(c.argument.index() == 0 ? float(std::get<int32_t>(c.argument))
                                                                                      : std::get<float>(c.argument)));
        const qvl_ptr<qvl_clip> old = solid_clip(orange);
        const qvl_ptr<qvl_layer> layer = track(0).add_layer(old, 0);
        // A mode other than repeat_none makes it visible whether the layer was reset along with
        // the dropped clip or left alone.
        layer->select_repeat_mode(qvl_layer::repeat_xy);
        // True in each row: load counts as handled even when nothing could be loaded.
        EXPECT_TRUE(osc(*layer, {std::string("load"), c.argument}));
        EXPECT_EQ(old->is_used_by(layer.get()), c.kept);
        EXPECT_EQ(layer->get_repeat_mode(), c.kept ? qvl_layer::repeat_xy : qvl_layer::repeat_none);
        EXPECT_EQ(bool(layer->get_clip()), c.loaded || c.kept);
        if (layer->get_clip()) {
            EXPECT_TRUE(layer->get_clip()->is_used_by(layer.get()));
            for (int place = 0; place < 4; ++place)
                EXPECT_NE(layer->get_clip(), editor.preload_clip(place)) << "a copy, not the preload clip";
        }
    }

    // A file name: the picture shows in the track's mix.
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(qvl_ptr<qvl_clip>(), 0);
    // The clip is on the layer once osc has run the load, but its picture comes from a loader
    // thread, hence the wait below.
    EXPECT_TRUE(osc(*layer, {std::string("load"), picture}, "MSGID9"));
    ASSERT_TRUE(layer->get_clip());
    EXPECT_TRUE(colours_near(orange, mixed_centre_when(orange), 2));
}

TEST_F(layer_osc_test, collected_values_include_the_reset_button_and_the_clips_values)
{
    const qvl_ptr<qvl_clip> clip = solid_clip(orange);
    const qvl_ptr<qvl_layer> layer = track(0).add_layer(clip, 0);
    layer->set_effective(qvl_layer::row_rotation, 0.25f);
    clip->find_child("KeyIn")->set_value(0.5f);
    std::map<wxString, float> values;
    layer->collect_values("/qvl/track/1/layer/1/", values);
    std::vector<std::string> keys;
    // The map sorts its keys, so the expected list is alphabetical whatever the order of
    // collecting. Names come out in small letters, KeyIn as keyin.
    for (const auto& [key, value] : values)
        keys.push_back(key.utf8_string());
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "/qvl/track/1/layer/1/clip/keyin", "/qvl/track/1/layer/1/clip/keyout",
                        "/qvl/track/1/layer/1/clip/mode", "/qvl/track/1/layer/1/clip/position",
                        "/qvl/track/1/layer/1/clip/reset", "/qvl/track/1/layer/1/clip/speed",
                        "/qvl/track/1/layer/1/opacity", "/qvl/track/1/layer/1/reset", "/qvl/track/1/layer/1/rotation",
                        "/qvl/track/1/layer/1/scale", "/qvl/track/1/layer/1/scalexy",
                        "/qvl/track/1/layer/1/translationx", "/qvl/track/1/layer/1/translationy"}));
    // Indexing a map adds a 0 for an absent key, so the reset check proves something only together
    // with the key list above.
    EXPECT_FLOAT_EQ(values["/qvl/track/1/layer/1/rotation"], 0.25f);
    EXPECT_FLOAT_EQ(values["/qvl/track/1/layer/1/reset"], 0.0f);
    EXPECT_FLOAT_EQ(values["/qvl/track/1/layer/1/clip/keyin"], 0.5f);
}

TEST(layer_motorfader, one_digit_track_and_layer_numbers_become_active)
{
    // Track and layer are replaced independently: with track 12 and layer 3 the track stays and
    // the layer becomes active. The rest of the address is kept.
    const struct {
        const char* address;
        const char* sent;
    } cases[] = {
        {"/qvl/track/2/layer/7/Opacity", "/qvl/track/active/layer/active/Opacity"},
        {"/qvl/track/12/layer/3/Scale", "/qvl/track/12/layer/active/Scale"},
        {"/qvl/track/1/layer/1/", "/qvl/track/active/layer/active/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qvl_layer::motorfader_address(c.address), c.sent) << c.address;
}

TEST_F(layer_osc_test, the_panel_shows_the_clip_as_placed_in_the_preview_box)
{
    // Without a layer manager the panel is one unit high, its top left
    // corner at the origin: 6 units of panel rows, the 4 x 3 box 0.625 below
    // the top.
    qvl_offscreen_target target(300, 300);
    // Widgets size their frames in canvas pixels: one unit is 300 of them.
    const int64_t saved_width = canvas_width;
    canvas_width = static_cast<int64_t>(300 * qvl_gui_space::units_wide);
    // Clears to blue, so a pixel that the panel did not paint reads as blue. The hit list is
    // emptied first, so entries of an earlier draw do not stay in it.
    const auto draw = [&target](qvl_layer& layer) {
        target.bind();
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qvl_view_box(0, 1, -1, 0);
        glDisable(GL_DEPTH_TEST);
        // As in a frame: the widgets record where they are drawn.
        clear_hit_list();
        save_frame_matrices();
        hit_list().set_recording(true);
        layer.draw();
        hit_list().set_recording(false);
    };
    // A point in the box's upper part: 2 of 6 units across, 0.8 units down.
    const int box_centre_x = 100;
    // 300 pixels show 6 units, so 2 units are 100 pixels and 0.8 units are 40. OpenGL counts rows
    // from the bottom, hence 300 - 40.
    const int box_centre_y = 300 - 40;

    const qvl_ptr<qvl_layer> empty = track(0).add_layer(qvl_ptr<qvl_clip>(), 1);
    draw(*empty);
    EXPECT_TRUE(colours_near(blue, target.pixel(box_centre_x, box_centre_y))) << "nothing without a clip";

    const qvl_ptr<qvl_layer> layer = track(0).add_layer(solid_clip(orange), 0);
    draw(*layer);
    EXPECT_TRUE(colours_near({0, 0, 0, 255}, target.pixel(box_centre_x, box_centre_y)))
        << "black until the clip has a picture";
    update_clips();
    draw(*layer);
    EXPECT_TRUE(colours_near(orange, target.pixel(box_centre_x, box_centre_y)));
    layer->set_effective(qvl_layer::row_opacity, 0.5f);
    draw(*layer);
    qvl_rgba half = target.pixel(box_centre_x, box_centre_y);
    // Just the colour matters here, so alpha is evened out. A blue value of 20 shows that the clip
    // lies on black: over the blue clear colour, half opacity would add about 128.
    half[3] = 255;
    EXPECT_TRUE(colours_near({100, 50, 20, 255}, half));
    // Column 295 lies at 295 / 300 * 6 = 5.9 units, past the box's edge at 4.
    EXPECT_TRUE(colours_near(blue, target.pixel(295, box_centre_y))) << "the box is 4 of 6 units wide";
    // canvas_width is global and has to be put back for later tests. The checks above are EXPECT
    // for that reason too: a failing ASSERT would leave the test before this line.
    canvas_width = saved_width;
}
