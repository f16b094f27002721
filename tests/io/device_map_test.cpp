/*
 * Checks the picture maps of the MIDI, keyboard and DMX devices, from the description on disk to
 * the pixels on screen. A test writes a description, builds a map from it, and then inspects its
 * facets, plays them with mouse events and dropped widgets, or renders them and reads pixels back.
 * A map is given only a name, so the fixture puts its devices into the global device pointers
 * before a test builds one. Device events travel through a queue: post_event stores them,
 * process_pending delivers them, and the next draw shows the result.
 */
#include "core/qvl_freeimage.h"
#include "core/qvl_globals.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomapskin.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_gl_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_hitlist.h"
#include "widgets/qvl_slider.h"
#include "widgets/qvl_widgetregistry.h"

#include <clocale>
#include <cmath>
#include <map>
#include <string>

namespace {

// Side of both the test picture and the render target. Because the two are equal, a face's
// coordinate in a test description is also its pixel in the target: an x1 of 16 becomes 16 / 64 =
// 0.25 of the unit square and is drawn from column 16.
constexpr int map_picture_side = 64;

// The three devices a map can show, a picture of 64 x 64 pixels in the
// resources' skin folder, and an offscreen target showing the unit square.
class device_map_test : public qvl_gl_test {
protected:
    void SetUp() override
    {
        qvl_gl_test::SetUp();
        qvl_widgetregistry::create();
        // The globals only borrow the devices. The fixture goes on owning them, so TearDown has to
        // clear the pointers again.
        the_midi_device = midi_.get();
        the_keyboard_device = keyboard_.get();
        the_dmx_device = dmx_.get();
        midi_->add_listener(&listener_);
        // FreeImage_Save creates no folders, so skin has to exist before the picture is saved. The
        // description itself is replaced by map_with.
        resources_.write("skin/testmap.xml", "");
        write_picture(resources_.folder() + "/skin/testmap.png");
    }
    void TearDown() override
    {
        // The listener is declared after the devices and therefore destroyed before them, so it is
        // taken off while both still exist. The globals are cleared here too, since the devices
        // are freed with the fixture after TearDown.
        midi_->remove_listener(&listener_);
        the_midi_device = nullptr;
        the_keyboard_device = nullptr;
        the_dmx_device = nullptr;
        qvl_widgetregistry::destroy();
    }

    // Saves a 32 bit picture of the map's size. Its pixels stay as allocated, since the tests look
    // at the facets drawn over the unit square. ASSERT_TRUE leaves the function it stands in,
    // which is why this one must return void.
    static void write_picture(const std::string& path)
    {
        FIBITMAP* picture = FreeImage_Allocate(map_picture_side, map_picture_side, 32);
        ASSERT_TRUE(FreeImage_Save(FIF_PNG, picture, path.c_str()));
        FreeImage_Unload(picture);
    }

    // A picture of the test map with the description given.
    std::unique_ptr<qvl_iomapskin> map_with(const std::string& description)
    {
        // Each call overwrites the same description file, so a map holds the faces that were in it
        // when the map was built. The picture beside it stays the one written in SetUp.
        resources_.write("skin/testmap.xml", description);
        return std::make_unique<qvl_iomapskin>("testmap");
    }

    // Draws the facets over the unit square into the target, recording
    // their screen rectangles as a frame does.
    void draw(qvl_iomapskin& map)
    {
        target_.bind();
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        // Blue marks the pixels that no facet has drawn on; a facet that draws transparent black
        // can thus be told from one that draws nothing.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qvl_view_box(0, 1, 0, 1);
        // The matrices are saved after the view is set, so that the rectangles recorded belong to
        // the unit square. Recording is on only while the facets draw.
        hit_list().save_matrices();
        hit_list().set_recording(true);
        map.draw_facets();
        hit_list().set_recording(false);
        glFinish();
    }

    qvl_temp_resources resources_;
    qvl_use<qvl_settings> settings_;
    std::unique_ptr<qvl_recording_midi> midi_ = std::make_unique<qvl_recording_midi>();
    std::unique_ptr<qvl_iokeyboard> keyboard_ = std::make_unique<qvl_iokeyboard>();
    std::unique_ptr<qvl_iodmx> dmx_ = std::make_unique<qvl_iodmx>();
    qvl_recording_listener listener_;
    qvl_offscreen_target target_{map_picture_side, map_picture_side};
};

} // namespace

// The kind of map, the claviature attribute and the proportions of the face together decide the
// style; the second half checks how the attributes of a face are read.
TEST_F(device_map_test, faces_become_facets_whose_style_follows_the_map_and_the_shape)
{
    struct map_case {
        const char* iotype;
        const char* face;
        int style;
    };
    // On a midi map the tall 10 x 120 face is a fader, the 40 x 40 square a knob and the 40 x 30
    // face a pad. A claviature attribute outweighs the shape: the same square becomes a white key,
    // the same tall face a black one. On the other two maps these shapes mean something else, a
    // square being a level on dmx and a tall face a pad on keyboard.
    const map_case cases[] = {
        {"midi", R"(x1="0" y1="0" x2="10" y2="120")", qvl_mapfacet::style_fader},
        {"midi", R"(x1="0" y1="0" x2="40" y2="40")", qvl_mapfacet::style_knob},
        {"midi", R"(x1="0" y1="0" x2="40" y2="30")", qvl_mapfacet::style_pad},
        {"midi", R"(x1="0" y1="0" x2="40" y2="40" claviature="white")", qvl_mapfacet::style_white_key},
        {"midi", R"(x1="0" y1="0" x2="10" y2="120" claviature="black")", qvl_mapfacet::style_black_key},
        {"dmx", R"(x1="0" y1="0" x2="40" y2="40")", qvl_mapfacet::style_level},
        {"keyboard", R"(x1="0" y1="0" x2="10" y2="120")", qvl_mapfacet::style_pad},
    };
    for (const map_case& c : cases) {
        const auto map = map_with(std::string("<map iotype=\"") + c.iotype + "\"><face " + c.face +
                                  " keyA=\"1\" keyB=\"2\"/></map>");
        // An assertion rather than an expectation, because the next line indexes the first facet.
        ASSERT_EQ(map->facets().size(), 1u) << c.face;
        EXPECT_EQ(map->facets()[0]->style(), c.style) << c.iotype << " " << c.face;
    }

    const auto map = map_with(R"(<map iotype="midi">
        <face x1="16" y1="8" x2="32" y2="48" keyA="3" keyB="7x" comment="Pad"/>
        <face x1="0" y1="0" x2="8" y2="8" keyA="3"/>
        <face x1="0" y1="0" x2="8" y2="8" keyA="4" keyB="none"/></map>)");
    // Facets keep the order of their faces. With the second face skipped, facets()[1] is the third
    // face, the one with key 4.
    ASSERT_EQ(map->facets().size(), 2u) << "the face without keyB is skipped";
    const qvl_mapfacet& pad = *map->facets()[0];
    EXPECT_EQ(pad.key_a(), 3);
    EXPECT_EQ(pad.key_b(), 7) << "the leading number";
    EXPECT_EQ(map->facets()[1]->key_b(), 0) << "no leading number reads as 0";
    EXPECT_EQ(pad.get_label(), "Pad");
    EXPECT_EQ(map->facets()[1]->get_label(), "Drag patch/slider/button here to connect");
    // The box is the face divided by the picture's side: 16 / 64 = 0.25, 8 / 64 = 0.125, 32 / 64 =
    // 0.5 and 48 / 64 = 0.75.
    EXPECT_FLOAT_EQ(pad.get_box().x1, 0.25f);
    EXPECT_FLOAT_EQ(pad.get_box().y1, 0.125f);
    EXPECT_FLOAT_EQ(pad.get_box().x2, 0.5f);
    EXPECT_FLOAT_EQ(pad.get_box().y2, 0.75f);
}

// The type of a map is matched with its case, so Keyboard is as unknown as a missing iotype. XML
// that breaks off in the middle is reported in the same way as a description that is not there.
TEST_F(device_map_test, a_broken_description_is_reported_and_builds_no_facets)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"(<map iotype="Keyboard"><face x1="0" y1="0" x2="8" y2="8" keyA="1" keyB="1"/></map>)",
         "please specify type of map"},
        {R"(<map><face x1="0" y1="0" x2="8" y2="8" keyA="1" keyB="1"/></map>)", "please specify type of map"},
        {R"(<map iotype="midi"><face)", "no keymap file"},
    };
    for (const auto& [description, message] : cases) {
        qvl_recorded_log log;
        const auto map = map_with(description);
        EXPECT_TRUE(map->facets().empty()) << description;
        // Kept in a variable so that begin and end below belong to the same vector.
        const auto texts = log.texts();
        EXPECT_NE(std::find(texts.begin(), texts.end(), message), texts.end()) << description;
    }
    // Without a picture the map stays empty and has texture 0. Here the whole log is compared, so
    // the two messages must come in this order and alone.
    qvl_recorded_log log;
    qvl_iomapskin missing("nomap");
    EXPECT_TRUE(missing.facets().empty());
    EXPECT_EQ(missing.texture(), 0u);
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"cannot load skin texture", "cannot init eventmap w/o bitmap"}));
}

TEST_F(device_map_test, a_description_in_a_folder_with_a_non_ascii_name_loads_under_the_c_locale)
{
    // The escapes are UTF-8 bytes of letters outside ASCII. A hex escape takes in every hex digit
    // that follows it, and the j between them is not one.
    const std::string folder = "skin/d\xC3\xA9j\xC3\xA0";
    resources_.write(folder + "/map.xml", R"(<map iotype="dmx"><face x1="0" y1="0" x2="8" y2="8" keyA="0" keyB="1"/></map>)");
    // This map starts without faces, so the single facet counted at the end can only come from
    // load_faces.
    const auto map = map_with(R"(<map iotype="dmx"/>)");
    // setlocale returns a pointer to storage that its next call may overwrite, so the name is
    // copied before the locale changes.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    map->load_faces(wxString::FromUTF8(resources_.folder() + "/" + folder + "/map.xml"));
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(map->facets().size(), 1u);
}

TEST_F(device_map_test, clicks_play_pads_and_drags_play_every_style_in_thousandths)
{
    const auto map = map_with(R"(<map iotype="midi">
        <face x1="0" y1="0" x2="32" y2="16" keyA="0" keyB="36"/>
        <face x1="48" y1="0" x2="52" y2="63" keyA="0" keyB="7"/></map>)");
    ASSERT_EQ(map->facets().size(), 2u);
    // A drag is given in pixel rows, so the facets must have been drawn once for their screen
    // rectangles to be known.
    draw(*map);
    qvl_mapfacet& pad = *map->facets()[0];
    qvl_mapfacet& fader = *map->facets()[1];
    ASSERT_EQ(fader.style(), qvl_mapfacet::style_fader);

    qvl_mouseevent press;
    press.state = qvl_mouse::press;
    qvl_mouseevent release;
    release.state = qvl_mouse::release;
    pad.on_mouse(press);
    pad.on_mouse(release);
    fader.on_mouse(press);
    fader.on_mouse(release);
    EXPECT_EQ(listener_.events, (std::vector<qvl_io_record>{{0, 36, 1.0f, qvl_iovalue::mode_set, source_facet},
                                                            {0, 36, 0.0f, qvl_iovalue::mode_set, source_facet}}))
        << "a pad plays on press and release, a fader not";

    // The fader spans the target's pixel rows 0 to 63.
    const std::pair<int32_t, float> drags[] = {{32, 0.507f}, {-5, 0.0f}, {100, 1.0f}, {63, 1.0f}};
    // Row 32 gives 32 / 63 = 0.5079, which is cut to 0.507, whereas rounding to thousandths would
    // give 0.508. Rows outside the fader are held at its ends: -5 plays 0 and 100 plays 1.
    for (const auto& [row, played] : drags) {
        listener_.events.clear();
        qvl_mouseevent drag;
        drag.state = qvl_mouse::drag;
        drag.y = row;
        fader.on_mouse(drag);
        EXPECT_EQ(listener_.events, (std::vector<qvl_io_record>{{0, 7, played, qvl_iovalue::mode_set, source_facet}}))
            << row;
    }
}

TEST_F(device_map_test, an_event_lights_its_facet_in_the_render_for_one_second)
{
    const auto map = map_with(R"(<map iotype="midi"><face x1="0" y1="0" x2="32" y2="16" keyA="0" keyB="36"/></map>)");
    // The clock is set by hand, so the age of the event at each draw is exact: 0 ms at the first
    // and 1000 ms at the second.
    global_clock = 50000;
    midi_->post_event(0, 36, {1.0f}, source_midi);
    midi_->process_pending();
    draw(*map);
    // Pixel (16, 8) is the middle of the 32 x 16 face. A fresh event of value 1 shows there as red
    // of 204, which is 0.8 of 255.
    EXPECT_EQ(target_.pixel(16, 8), (qvl_rgba{204, 0, 0, 255}));
    global_clock += 1000;
    draw(*map);
    // An unlit facet still writes its pixels, as transparent black over the blue background. That
    // is why the pixel outside is checked for blue separately.
    EXPECT_EQ(target_.pixel(16, 8), (qvl_rgba{0, 0, 0, 0})) << "gone 1000 ms later";
    EXPECT_EQ(target_.pixel(48, 48), qvl_test_colours::blue) << "outside the facet";
}

TEST_F(device_map_test, a_dropped_slider_becomes_a_mapping_line_with_the_defaults_of_the_map)
{
    qvl_slider slider;
    slider.set_name("/qvl/test/slider");
    const auto keyboard_map =
        map_with(R"(<map iotype="keyboard"><face x1="0" y1="0" x2="8" y2="8" keyA="0" keyB="97"/></map>)");
    // The line is added to the device of the map's type, not to the device that sent anything:
    // keyboard_ gets this one and dmx_ the next.
    keyboard_map->facets()[0]->bind_dropped_widget(qvl_ptr<qvl_widget>(&slider));
    const auto dmx_map = map_with(R"(<map iotype="dmx"><face x1="0" y1="0" x2="8" y2="8" keyA="0" keyB="5"/></map>)");
    dmx_map->facets()[0]->bind_dropped_widget(qvl_ptr<qvl_widget>(&slider));

    // Reads back the first line of the device's stored configuration, so the test covers what
    // would be saved. Without a line it returns a default one, and the comparisons below fail
    // instead of following a null pointer.
    const auto line_of = [](const qvl_iobase& device) {
        const TiXmlElement set = device.get_current_config_xml();
        const TiXmlElement* line = set.FirstChildElement("iomapline");
        return line ? qvl_iomapline::from_xml(*line) : qvl_iomapline{};
    };
    const qvl_iomapline keyboard_line = line_of(*keyboard_);
    EXPECT_EQ(keyboard_line.key_b, 97);
    EXPECT_EQ(keyboard_line.receiver, "/qvl/test/slider");
    // On a keyboard map a dropped slider moves back and forth in steps of 0.1 over 100 ms, while
    // on a DMX map it takes the value of the channel at once.
    EXPECT_DOUBLE_EQ(keyboard_line.delta, 0.1);
    EXPECT_DOUBLE_EQ(keyboard_line.time, 100);
    EXPECT_EQ(keyboard_line.type, qvl_iomapline::ping_pong);
    const qvl_iomapline dmx_line = line_of(*dmx_);
    EXPECT_EQ(dmx_line.key_b, 5);
    EXPECT_DOUBLE_EQ(dmx_line.delta, 0);
    EXPECT_DOUBLE_EQ(dmx_line.time, 0);
    EXPECT_EQ(dmx_line.type, qvl_iomapline::set_at_once);
    EXPECT_TRUE(keyboard_->has_lines(0, 97));
}

// A patch without a name cannot be addressed by one, so the line names the set as receiver and
// carries the patch's index in delta.
TEST_F(device_map_test, a_dropped_patch_without_a_name_drives_the_set_with_its_index)
{
    qvl_set* set = new qvl_set;
    bring_to_front(set);
    std::string patches;
    for (int i = 0; i < 4; ++i)
        patches += "<QuorvellePatch_V2_0><Track/></QuorvellePatch_V2_0>";
    resources_.write("four.qvs", "<QuorvelleSet_V2_0>" + patches + "</QuorvelleSet_V2_0>");
    ASSERT_TRUE(set->add_set_file(resources_.folder() + "/four.qvs"));
    ASSERT_EQ(set->patch_count(), 4u);
    // The last of the four patches is used, since an index of 3 cannot be confused with a delta
    // left at 0.
    qvl_patch& patch = *set->patch_at(3);
    ASSERT_EQ(patch.index(), 3);
    ASSERT_FALSE(patch.has_name());

    const auto map = map_with(R"(<map iotype="keyboard"><face x1="0" y1="0" x2="8" y2="8" keyA="0" keyB="98"/></map>)");
    map->facets()[0]->bind_dropped_widget(qvl_ptr<qvl_widget>(&patch));
    const TiXmlElement stored = keyboard_->get_current_config_xml();
    ASSERT_NE(stored.FirstChildElement("iomapline"), nullptr);
    const qvl_iomapline line = qvl_iomapline::from_xml(*stored.FirstChildElement("iomapline"));
    EXPECT_EQ(line.key_b, 98);
    EXPECT_EQ(line.receiver, "/qvl/set");
    EXPECT_DOUBLE_EQ(line.delta, 3);
    EXPECT_DOUBLE_EQ(line.time, 0);
    EXPECT_EQ(line.type, qvl_iomapline::linear);
}

TEST_F(device_map_test, the_shipped_pictures_load_with_a_facet_for_every_key_they_show)
{
    resources_.copy_shipped();
    struct shipped_case {
        const char* name;
        std::map<int, size_t> styles;
    };
    const shipped_case cases[] = {
        {"keyboardmap", {{qvl_mapfacet::style_pad, 36}}},
        {"midimap",
         {{qvl_mapfacet::style_knob, 8},
          {qvl_mapfacet::style_fader, 8},
          {qvl_mapfacet::style_pad, 8},
          {qvl_mapfacet::style_white_key, 14},
          {qvl_mapfacet::style_black_key, 10}}},
        {"dmxmap", {{qvl_mapfacet::style_level, 24}}},
    };
    for (const shipped_case& c : cases) {
        // A new recorder for each picture, so that a message is reported under the map that caused
        // it.
        qvl_recorded_log log;
        const qvl_iomapskin map(c.name);
        EXPECT_TRUE(log.lines.empty()) << c.name;
        EXPECT_NE(map.texture(), 0u) << c.name;
        std::map<int, size_t> styles;
        for (const auto& facet : map.facets()) {
            ++styles[facet->style()];
            const qvl_floatrect& box = facet->get_box();
            EXPECT_TRUE(box.x1 >= 0 && box.x2 <= 1 && box.y1 >= 0 && box.y2 <= 1) << c.name;
        }
        // Comparing the whole tables also catches a style that should not occur, since one that is
        // absent has no entry. The midi picture has 8 + 8 + 8 + 14 + 10 = 48 facets.
        EXPECT_EQ(styles, c.styles) << c.name;
    }
}

namespace {

constexpr qvl_rgba map_dark_red{153, 0, 0, 255};
constexpr qvl_rgba map_grey{64, 64, 64, 255};

// Compares red, green and blue with a tolerance of 2 steps for rounding in the render. Alpha is
// left out, so transparent black matches opaque black too.
bool map_colour_near(const qvl_rgba& seen, const qvl_rgba& expected)
{

    for (size_t i = 0; i < 3; ++i)
        if (std::abs(seen[i] - expected[i]) > 2)
            return false;
    return true;
}

// The target's pixel under a point of the unit square.
std::pair<int, int> map_pixel_of(float x, float y)
{
    // Cuts down to whole pixels: 0.5 becomes 32. A coordinate of 1 would give 64, one past the
    // last pixel, so callers stay below it.
    return {static_cast<int>(x * map_picture_side), static_cast<int>(y * map_picture_side)};
}

// The rows of the column that show the colour.
std::vector<int> map_rows_of_colour(qvl_offscreen_target& target, int column, const qvl_rgba& colour)
{
    std::vector<int> rows;
    for (int row = 0; row < map_picture_side; ++row)
        if (map_colour_near(target.pixel(column, row), colour))
            rows.push_back(row);
    return rows;
}

} // namespace

TEST_F(device_map_test, knob_fader_and_level_show_the_last_value_of_their_key)
{
    // The knob over the whole square points from its centre at 0.3 of the
    // side, a dark red point at the end.
    const auto knob = map_with(R"(<map iotype="midi"><face x1="0" y1="0" x2="64" y2="64" keyA="0" keyB="20"/></map>)");
    ASSERT_EQ(knob->facets()[0]->style(), qvl_mapfacet::style_knob);
    // The pointer turns clockwise through 1.8 pi, from 1.4 pi (4.398) at 0 over straight up at 0.5
    // to -0.4 pi (-1.2566) at 1. A value of 2.5 is held at the end for 1.
    const std::pair<float, float> knob_angles[] = {{0, 4.398f}, {0.5f, 1.5708f}, {1, -1.2566f}, {2.5f, -1.2566f}};
    for (const auto& [value, angle] : knob_angles) {
        midi_->post_event(0, 20, {value}, source_midi);
        midi_->process_pending();
        draw(*knob);
        // For the value 0 the end lies at (0.5 - 0.093, 0.5 - 0.285) = (0.407, 0.215), which is
        // pixel (26, 13).
        const auto [x, y] = map_pixel_of(0.5f + 0.3f * std::cos(angle), 0.5f + 0.3f * std::sin(angle));
        EXPECT_TRUE(map_colour_near(target_.pixel(x, y), map_dark_red)) << "knob at " << value;
        const auto [mx, my] = map_pixel_of(0.5f + 0.15f * std::cos(angle), 0.5f + 0.15f * std::sin(angle));
        EXPECT_TRUE(map_colour_near(target_.pixel(mx, my), qvl_test_colours::black)) << "pointer at " << value;
        // The point opposite the end must not be dark red, or a line through the centre in both
        // directions would pass as well.
        const auto [ox, oy] = map_pixel_of(0.5f - 0.3f * std::cos(angle), 0.5f - 0.3f * std::sin(angle));
        EXPECT_FALSE(map_colour_near(target_.pixel(ox, oy), map_dark_red)) << "opposite at " << value;
    }

    // The fader, rows 8 to 57, draws grey with a white line at its value.
    const auto fader = map_with(R"(<map iotype="midi"><face x1="28" y1="8" x2="32" y2="57" keyA="0" keyB="7"/></map>)");
    ASSERT_EQ(fader->facets()[0]->style(), qvl_mapfacet::style_fader);
    // The line stands at 8 + value * 49: 0.5 gives 32.5 and 0.2 gives 17.8. Values outside 0 to 1
    // rest on the ends, rows 57 and 8.
    const std::pair<float, float> fader_rows[] = {{0.5f, 32.5f}, {0.2f, 17.8f}, {1, 57}, {1.7f, 57}, {-0.4f, 8}};
    for (const auto& [value, row] : fader_rows) {
        midi_->post_event(0, 7, {value}, source_midi);
        midi_->process_pending();
        draw(*fader);
        const std::vector<int> white = map_rows_of_colour(target_, 30, qvl_test_colours::white);
        ASSERT_EQ(white.size(), 1u) << "fader at " << value;
        EXPECT_NEAR(white[0], row, 1.0) << "fader at " << value;
        // A row inside the fader but well away from the white line, on the other side of the
        // middle, where the grey body must show.
        const int away = row > 32 ? 12 : 52;
        EXPECT_TRUE(map_colour_near(target_.pixel(30, away), map_grey)) << "fader at " << value;
    }

    // The level of a DMX channel: a white bar over the full height, centred,
    // as wide as the value's share of the facet.
    const auto level = map_with(R"(<map iotype="dmx"><face x1="0" y1="0" x2="64" y2="64" keyA="0" keyB="3"/></map>)");
    // The face is as wide as the target, so the expected width is the value times 64: 0.25 gives
    // 16 columns, about 24 to 39. Column 32 lies inside each bar that has a width, which the
    // centring check below uses.
    const std::pair<float, int> level_widths[] = {{0.5f, 32}, {0.25f, 16}, {0, 0}, {1, 64}};
    for (const auto& [value, width] : level_widths) {
        dmx_->post_event(0, 3, {value}, source_dmx);
        dmx_->process_pending();
        draw(*level);
        int white = 0;
        for (int x = 0; x < map_picture_side; ++x)
            white += map_colour_near(target_.pixel(x, 5), qvl_test_colours::white) ? 1 : 0;
        EXPECT_NEAR(white, width, 1) << "level at " << value;
        if (width > 0) {
            EXPECT_TRUE(map_colour_near(target_.pixel(32, 60), qvl_test_colours::white)) << "centred at " << value;
        }
    }
}

TEST_F(device_map_test, keys_with_lines_are_marked_and_show_the_previews_of_the_patches_they_drive)
{
    qvl_set* set = new qvl_set;
    bring_to_front(set);
    resources_.write("two.qvs", "<QuorvelleSet_V2_0><QuorvellePatch_V2_0><Track/></QuorvellePatch_V2_0>"
                                "<QuorvellePatch_V2_0><Track/></QuorvellePatch_V2_0></QuorvelleSet_V2_0>");
    ASSERT_TRUE(set->add_set_file(resources_.folder() + "/two.qvs"));
    ASSERT_EQ(set->patch_count(), 2u);
    // Each patch's preview in a colour of its own.
    const qvl_rgba preview_colours[] = {qvl_test_colours::green, qvl_test_colours::orange};
    for (size_t i = 0; i < 2; ++i) {
        // The texture has to exist before it can be painted over. Its size is asked from GL, so
        // the test does not depend on the size of a preview.
        const GLuint texture = set->patch_at(i)->preview_texture();
        ASSERT_NE(texture, 0u);
        glBindTexture(GL_TEXTURE_2D, texture);
        GLint width = 0;
        GLint height = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        const std::vector<qvl_rgba> texels(static_cast<size_t>(width * height), preview_colours[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    // A pad (rows 8 to 40) and a white piano key (rows 8 to 58) of one map.
    const auto map = map_with(R"(<map iotype="midi">
        <face x1="4" y1="8" x2="28" y2="40" keyA="0" keyB="36"/>
        <face x1="36" y1="8" x2="60" y2="58" keyA="0" keyB="48" claviature="white"/></map>)");
    ASSERT_EQ(map->facets().size(), 2u);
    global_clock = 100000; // long after any event: nothing glows
    struct preview_case {
        const char* lines;
        std::vector<std::pair<const char*, double>> lines_to; // receiver, delta
        bool marked;
        std::vector<qvl_rgba> previews; // oldest first: the newest is shown
    };
    // A line marks its key even if its receiver leads nowhere; a preview needs a receiver that
    // leads to a patch. With the set as receiver, delta picks the patch: 0 the green one, 1 the
    // orange one.
    const preview_case cases[] = {
        {"none", {}, false, {}},
        {"one elsewhere", {{"/qvl/nowhere", 0}}, true, {}},
        {"one on a patch", {{"/qvl/set", 0}}, true, {qvl_test_colours::green}},
        {"two on patches", {{"/qvl/set", 0}, {"/qvl/set", 1}}, true, {qvl_test_colours::green, qvl_test_colours::orange}},
    };
    for (const preview_case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::vector<qvl_iomapline> lines;
        // Both keys get the same lines, so that one draw shows how the pad and the white key each
        // present them.
        for (const int key : {36, 48})
            for (const auto& [receiver, delta] : c.lines_to)
                lines.push_back(qvl_line(0, key, receiver, qvl_iomapline::linear, delta));
        // As a stored set holds them: one line per receiver and delta.
        midi_->load_mapping_lines(qvl_lines(lines));
        // Set again for each case, so that no case is drawn with the previews of the one before.
        frame_counter = 52 * 1000; // a frame on which the previews are refreshed
        draw(*map);

        const bool shows = !c.previews.empty();
        const qvl_rgba shown = shows ? c.previews.back() : qvl_rgba{0, 0, 0, 0};
        // Pad: the preview over its full height; without one, a dark red
        // outline; with two or more, a cross in its lower left quarter,
        // yellow towards (0.1, 0.4) of the box.
        EXPECT_TRUE(map_colour_near(target_.pixel(24, 36), shown));
        if (!shows) {
            // The outline runs along x = 4, the border between two pixel columns, and may be drawn
            // in either of them.
            const bool outlined = map_colour_near(target_.pixel(4, 30), map_dark_red) ||
                                  map_colour_near(target_.pixel(3, 30), map_dark_red);
            EXPECT_EQ(outlined, c.marked) << "the pad's outline";
        }
        // Pixel (7, 18) lies about 0.15 across and 0.33 up the pad, on the cross. Wide limits on
        // the three channels allow for its blended edge.
        const qvl_rgba cross = target_.pixel(7, 18);
        const bool yellowish = cross[0] > 180 && cross[1] > 150 && cross[2] < 60;
        EXPECT_EQ(yellowish, c.previews.size() >= 2) << "the pad's cross";

        // White key: the preview over the lowest 0.3 of its height (rows 8
        // to 23), a thick dark red line along its lower edge, none at its
        // sides.
        EXPECT_TRUE(map_colour_near(target_.pixel(54, 18), shown));
        EXPECT_TRUE(map_colour_near(target_.pixel(54, 40), qvl_rgba{0, 0, 0, 0})) << "above 0.3 of the key";
        EXPECT_EQ(map_colour_near(target_.pixel(48, 7), map_dark_red), c.marked) << "the key's mark";
        EXPECT_FALSE(map_colour_near(target_.pixel(36, 40), map_dark_red)) << "no mark at the key's sides";
    }
}
