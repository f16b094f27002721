/*
 * Tests the output stage: how it composites the tracks through their wipe modes, runs a final
 * effect, keeps past frames, and hands its picture on as screenshots, virtual output and shared
 * frames. Most tests fill two tracks with solid clips, call frame() to draw into an off-screen
 * target, and compare pixels read back from a texture with values worked out by hand. The fixture
 * writes and scans its effect packs before it makes the stage, and deletes the stage before the
 * managers it draws from. One test runs inside the whole program instead, for its capture menu.
 */
#include "tests/mixer/qvl_effects_test.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "io/qvl_addressresolver.h"
#include "media/qvl_cached_pic.h"
#include "media/qvl_clip.h"
#include "media/qvl_effectsmanager.h"
#include "media/qvl_mediamanager.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_render.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "platform/qvl_framesharing.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_gui_space.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"
#include "video/qvl_livecapture.h"
#include "widgets/qvl_choice2.h"
#include "widgets/qvl_openpanelchoice.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_slider_ext.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/dir.h>
#include <wx/menu.h>
#include <wx/regex.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

using namespace qvl_test_colours;

namespace {

// With faders at 1 and 0.4 the two colours add up to 100 + 40, 50 + 80 and 0 + 16. This is the
// 140, 130, 16 that many tests expect.
constexpr qvl_rgba first_colour{100, 50, 0, 255};
constexpr qvl_rgba second_colour{100, 200, 40, 255};
const int render_width = 320;
const int render_height = 240;

double unit(uint8_t c)
{
    return c / 255.0;
}

// Adds the output stage under test to the effects fixture, with one working final effect, one
// pass-through and one that cannot compile.
class render_test : public qvl_effects_test {
protected:
    void SetUp() override
    {
        qvl_effects_test::SetUp();
        write_pack("x.fxpack", final_effect_source, {{"p.png", two_colour_png(64, 32, red, blue)}});
        write_pack("0-No-Effect.fxpack", pass_through_source);
        // The shader uses an undeclared name, so the pack can be listed and chosen but its
        // compilation fails.
        write_pack("broken.fxpack", "void main(void) { gl_FragColor = nonsense; }\n");
        scan();
        render = new qvl_render;
        bring_to_front(render);
    }

    void TearDown() override
    {
        // The stage goes before the base teardown takes the effects manager, the registry and the
        // media manager away. A test that has set the pointer to null is fine here, as deleting
        // null does nothing.
        delete render;
        qvl_effects_test::TearDown();
    }

    // The packs scanned again by a new effects manager, as the next start
    // scans them: the output stage lists the effect names of the manager it
    // was made under, so it is made again under the new one.
    void rescan()
    {
        delete render;
        scan();
        render = new qvl_render;
        bring_to_front(render);
    }

    // Two tracks of solid clips, faders 1 and 0.4.
    void two_tracks()
    {
        track(0).add_layer(solid_clip(first_colour), qvl_track::no_slot);
        track(1).add_layer(solid_clip(second_colour), qvl_track::no_slot);
        track(0).set_value_no_partner(1.0f);
        track(1).set_value_no_partner(0.4f);
    }

    // Draws one frame as a window would, but into a temporary target of the render size. The
    // counter goes up after the drawing, so a test that needs the number of the coming frame reads
    // it before this call.
    void frame()
    {
        media_manager->update();
        qvl_offscreen_target window(render_width, render_height);
        window.bind();
        render->draw();
        qvl_framebufferobject::unbind();
        ++frame_counter;
    }

    std::vector<qvl_rgba> composite(int& width, int& height) const
    {
        return texture_pixels(render->output_texture(true), width, height);
    }

    static qvl_rgba at(const std::vector<qvl_rgba>& pixels, int width, int x, int y)
    {
        // Row 0 is the bottom row, as the texture is read back. In a picture 320 wide, the point
        // 10, 10 is element 3210.
        return pixels[static_cast<size_t>(y) * width + x];
    }

    // The expected screenshot pixel (x from the left) after the final effect.
    static qvl_rgba expected(int x, double gain, double opacity)
    {
        const qvl_rgba& picture = x < render_width / 2 ? red : blue;
        const double tint[3] = {1.0, 0.5, 0.0};
        qvl_rgba result{0, 0, 0, 255};
        for (int i = 0; i < 3; ++i) {
            // The sum is clamped before the gain and the tint are applied, and the result is
            // clamped again after a quarter of the picture is added. At gain and opacity 1, green
            // is 130 / 255 = 0.51, halved by the tint to 0.255, plus the picture's share. The tint
            // for blue is 0, so blue comes from the picture alone.
            const double mixed = std::min(1.0, (unit(first_colour[i]) + 0.4 * unit(second_colour[i])) * opacity);
            const double value = std::min(1.0, mixed * gain * tint[i] + 0.25 * unit(picture[i]));
            result[i] = static_cast<uint8_t>(std::lround(value * 255));
        }
        return result;
    }

    static void add_png_reader()
    {
        // wxImage keeps and owns its handlers for the whole process, so one is added only when an
        // earlier test has not done it.
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
    }

    void wait_for_pictures()
    {
        // A timeout fails the test but does not end it.
        EXPECT_TRUE(qvl_run_events_until([] { return pictures_loading == 0; }));
    }

    qvl_render* render = nullptr;
};

} // namespace

TEST_F(render_test, the_compositing_shader_applies_each_wipe_and_sums_the_tracks)
{
    render->compile();
    const wxString wipe_code = manager->wipe_code();
    // Each track's wipe acts twice: its coord_ function moves the point at which the track is
    // sampled, and its color_ function scales the colour found there. The sampler and the fader
    // value carry the track's index in their names.
    EXPECT_EQ(render->current_fragment_source(),
              wipe_code +
                  "uniform sampler2D TSAMP0;\nuniform float TSTAT0;\nuniform sampler2D TSAMP1;\nuniform float TSTAT1;\n"
                  "void main(void)\n{\n"
                  "\tvec4 c0 = texture2D(TSAMP0,coord_Plain(TSTAT0,gl_TexCoord[0].xy));\n"
                  "\tc0 *= color_Plain(TSTAT0, gl_TexCoord[0].xy,c0);\n"
                  "\tvec4 c1 = texture2D(TSAMP1,coord_Plain(TSTAT1,gl_TexCoord[0].xy));\n"
                  "\tc1 *= color_Plain(TSTAT1, gl_TexCoord[0].xy,c1);\n"
                  "\tvec4 outcol = gl_Color * (c0 + c1);\ngl_FragColor = outcol;\n}\n");
    // The source follows the list of names it is given: one name yields one term without a plus
    // sign, three names yield three terms.
    EXPECT_TRUE(render->fragment_source({"Plain"}).Contains("gl_Color * (c0);"));
    EXPECT_TRUE(render->fragment_source({"Plain", "Cut", "Zoom"}).Contains("gl_Color * (c0 + c1 + c2);"));
}

TEST_F(render_test, without_wipe_modes_the_stage_composites_with_a_built_in_pair)
{
    // The fixture's manager already read the shipped wipe modes, so manager and stage are both
    // made anew after the file is replaced. The stage goes first and comes back last.
    delete render;
    delete manager;
    resources->write("layer-wipe-track/wipemodes.txt", "");
    manager = new qvl_trackmanager;
    bring_to_front(manager);
    render = new qvl_render;
    two_tracks();
    frame();
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = composite(width, height);
    // The expected value is the plain faded sum, so the built-in pair has to act as Plain does.
    EXPECT_TRUE(colours_near({140, 130, 16, 255}, at(pixels, width, 100, 100), 2));
}

TEST_F(render_test, the_composite_sums_faded_tracks_and_translation_moves_it_by_half_its_width)
{
    two_tracks();
    frame();
    int width = 0;
    int height = 0;
    std::vector<qvl_rgba> pixels = composite(width, height);
    // Two opposite corners are sampled to show that the composite fills the whole frame.
    EXPECT_TRUE(colours_near({140, 130, 16, 255}, at(pixels, width, 10, 10), 2));
    EXPECT_TRUE(colours_near({140, 130, 16, 255}, at(pixels, width, 310, 230), 2));
    qvl_use<qvl_addressresolver> resolver;
    // The value 0.75 moves the picture right by 160 of its 320 pixels. The point at x 150 is then
    // empty, alpha included, while x 170 still shows the composite.
    resolver->resolve("/qvl/render/translationx")->set_value(0.75f);
    frame();
    pixels = composite(width, height);
    EXPECT_TRUE(colours_near({0, 0, 0, 0}, at(pixels, width, 150, 120), 2));
    EXPECT_TRUE(colours_near({140, 130, 16, 255}, at(pixels, width, 170, 120), 2));
}

TEST_F(render_test, the_live_device_quorvelle_01_shows_the_programs_own_output_to_every_consumer)
{
    // These clips lie on no track; they only stand for two users of the live device, each of which
    // has to be given the stage's own texture.
    const qvl_ptr<qvl_clip> consumers[] = {solid_clip(first_colour), solid_clip(second_colour)};
    two_tracks();
    frame();
    for (const char* name : {"Quorvelle_01", "devices/Quorvelle_01"}) {
        SCOPED_TRACE(name);
        qvl_livecapture live;
        ASSERT_TRUE(live.open(name));
        // The device reports a picture of 640 x 480, but the texture behind it may be larger. That
        // is why the size checks below ask for at least this much and the sampled points stay
        // within it.
        EXPECT_EQ(live.picture_width(), 640u);
        EXPECT_EQ(live.picture_height(), 480u);
        EXPECT_EQ(live.frame_count, 50u);
        EXPECT_EQ(live.default_effect(), "0-No-Effect");
        for (const qvl_ptr<qvl_clip>& consumer : consumers) {
            GLuint texture = 0;
            live.get_texture(texture, consumer.get(), 0);
            ASSERT_NE(texture, 0u);
            EXPECT_EQ(texture, render->virtual_output_texture());
            int width = 0;
            int height = 0;
            const std::vector<qvl_rgba> pixels = texture_pixels(texture, width, height);
            EXPECT_GE(width, 640);
            EXPECT_GE(height, 480);
            for (const auto& [x, y] : {std::pair{5, 5}, {634, 5}, {5, 474}, {320, 240}})
                EXPECT_TRUE(colours_near({140, 130, 16, 255}, at(pixels, width, x, y), 2)) << x << ", " << y;
        }
    }
    qvl_livecapture camera;
    // A device name with another number is not the program's own output, so opening it fails.
    EXPECT_FALSE(camera.open("Quorvelle_02"));
}

TEST_F(render_test, each_track_is_composited_with_the_wipe_mode_it_selects)
{
    two_tracks();
    // The Smooth factor is 3 * 0.4² - 2 * 0.4³ = 0.48 - 0.128 = 0.352. It gives red 100 + 35.2,
    // green 50 + 70.4 and blue 14.1, hence 135, 120, 14. Cut at 0.4 gives 0, so only the first
    // colour is left, while Cut at fader 1 lets the first track through whole.
    const struct {
        const char* first;
        const char* second;
        qvl_rgba expected; // second track at 0.4: Plain 0.4, Cut 0, Smooth 0.352
    } cases[] = {
        {"Plain", "Plain", {140, 130, 16, 255}},
        {"Plain", "Cut", {100, 50, 0, 255}},
        {"Cut", "Smooth", {135, 120, 14, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        track(0).set_wipe_mode_by_name(c.first);
        track(1).set_wipe_mode_by_name(c.second);
        frame();
        // The modes change between frames, so the shader source has to change with them; checking
        // it tells a stale shader from wrong arithmetic.
        EXPECT_TRUE(render->current_fragment_source().Contains(wxString("coord_") + c.second + "(TSTAT1"));
        int width = 0;
        int height = 0;
        const std::vector<qvl_rgba> pixels = composite(width, height);
        EXPECT_TRUE(colours_near(c.expected, at(pixels, width, 160, 120), 2));
    }
}

TEST_F(render_test, screenshots_follow_the_final_effect_its_parameter_and_the_opacity)
{
    two_tracks();
    const wxString folder = wxFileName::CreateTempFileName("qvl_shots");
    // CreateTempFileName makes a file to reserve the name; it is removed so that a folder can take
    // its place.
    wxRemoveFile(folder);
    ASSERT_TRUE(wxMkdir(folder));
    render->set_screenshot_folder(folder + "/");
    add_png_reader();
    TiXmlElement saved("Render");
    render->save_xml(saved);
    TiXmlElement* element = saved.FirstChildElement("RenderOutput");
    element->FirstChildElement("FinalFX")->SetAttribute("name", "x");
    render->load_xml(element, 0);
    ASSERT_EQ(render->final_effect(), "x");
    // One frame is drawn before the wait and one after it, so the effect's picture is loaded and
    // in use before the first screenshot.
    frame();
    wait_for_pictures();
    frame();
    const auto check = [&](double gain, double opacity) {
        // An unnamed screenshot is named after the frame that is drawn, so the number is read
        // before frame() raises it.
        const int64_t n = frame_counter;
        render->request_screenshot("");
        frame();
        const wxString file = folder + wxString::Format("/Quorvelle_Frame_%lld.png", static_cast<long long>(n));
        wxImage shot;
        ASSERT_TRUE(shot.LoadFile(file, wxBITMAP_TYPE_PNG));
        ASSERT_EQ(shot.GetWidth(), render_width);
        ASSERT_EQ(shot.GetHeight(), render_height);
        // Two points lie left of the middle at x 160 and two right of it, so both halves of the
        // effect's picture are checked.
        for (const auto& [x, y] : {std::pair{20, 20}, {140, 200}, {180, 40}, {300, 220}}) {
            // The rows of the image count from the top and those of the render from the bottom: y
            // 20 is row 219.
            const int row = render_height - 1 - y; // the picture's top row is the render's top
            const qvl_rgba seen{shot.GetRed(x, row), shot.GetGreen(x, row), shot.GetBlue(x, row), 255};
            EXPECT_TRUE(colours_near(expected(x, gain, opacity), seen, 2)) << "at " << x << ", " << y;
        }
        wxRemoveFile(file);
    };
    check(1.0, 1.0);
    qvl_use<qvl_addressresolver> resolver;
    const qvl_ptr<qvl_widget> gain = resolver->resolve("/qvl/render/effect/1/param/1");
    ASSERT_TRUE(gain);
    // The slider value 0.25 stands for a gain of 0.5, as the parameter runs from 0 to 2. With the
    // opacity at 0.5 too, red is 140 / 255 * 0.5 * 0.5 = 0.137 before the picture is added.
    gain->set_value(0.25f);
    resolver->resolve("/qvl/render/opacity")->set_value(0.5f);
    ASSERT_TRUE(resolver->resolve("/qvl/render/effect/1/color/1"));
    check(0.5, 0.5);
    // wxRmdir removes only an empty folder, which is why each check deletes its own file.
    wxRmdir(folder);
}

TEST_F(render_test, an_effect_that_cannot_load_leaves_the_composite_unprocessed)
{
    two_tracks();
    const qvl_recorded_log log;
    // The first name is a listed pack that does not compile, the second is in no pack. Asking for
    // the second leaves the first chosen.
    for (const char* name : {"broken", "gone"}) {
        TiXmlElement saved("Render");
        render->save_xml(saved);
        saved.FirstChildElement("RenderOutput")->FirstChildElement("FinalFX")->SetAttribute("name", name);
        render->load_xml(saved.FirstChildElement("RenderOutput"), 0);
    }
    EXPECT_EQ(render->final_effect(), "broken");
    frame();
    frame();
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = composite(width, height);
    EXPECT_TRUE(colours_near({140, 130, 16, 255}, at(pixels, width, 50, 50), 2));
    // Two frames were drawn with the failed effect, yet the error may appear only once and not
    // with each frame.
    EXPECT_EQ(logged(log.texts(), "Shader Load Error"), 1u);
}

TEST_F(render_test, the_history_grows_to_the_deepest_request_up_to_its_cap)
{
    two_tracks();
    frame();
    const GLuint current = render->output_texture(true);
    // Three frames back needs four entries, the current one included, so the depth becomes 4. Only
    // one composite exists so far, and it answers in place of the missing ones.
    EXPECT_EQ(render->history_texture(-3), current);
    EXPECT_EQ(render->history_depth(), 4);
    // A positive offset asks for the future; it gets the current composite and does not deepen the
    // history.
    EXPECT_EQ(render->history_texture(5), current);
    EXPECT_EQ(render->history_depth(), 4);
    std::vector<GLuint> composites;
    for (int i = 0; i < 4; ++i) {
        frame();
        composites.push_back(render->output_texture(true));
    }
    EXPECT_EQ(render->history_size(), 4u);
    // After four more frames the history is full: -3 is the oldest of them and 0 the newest.
    EXPECT_EQ(render->history_texture(-3), composites.front());
    EXPECT_EQ(render->history_texture(0), composites.back());
    const qvl_recorded_log log;
    render->history_texture(-100);
    render->history_texture(-100);
    // The cap is the current frame plus 24 past ones. The request is made twice to show that the
    // message is logged only once.
    EXPECT_EQ(render->history_depth(), 25);
    EXPECT_EQ(logged(log.texts(), "past frames"), 1u);
}

// Offsets that do not fit 32 bits, as a pack may name them, ask for the
// oldest frame the history keeps.
TEST_F(render_test, a_pack_asking_for_frames_further_back_than_a_whole_number_gets_the_oldest_kept)
{
    two_tracks();
    // The first number is 2^32 + 1, which cut down to 32 bits would turn into a harmless 1. The
    // second is the largest signed 64-bit value.
    const char* const offsets[] = {"4294967297", "9223372036854775807"};
    for (const char* offset : offsets) {
        const std::string sampler = std::string("qvl_tex_render_minus_") + offset + "_qvl";
        write_pack(std::string("back") + offset + ".fxpack",
                   "uniform sampler2D " + sampler + ";\nvoid main(void)\n{\n    gl_FragColor = texture2D(" +
                       sampler + ", gl_TexCoord[0].xy);\n}\n");
    }
    // SetUp has already scanned the folder, so the packs written here are found only by a new
    // scan.
    rescan();
    const qvl_recorded_log log;
    for (const char* offset : offsets) {
        SCOPED_TRACE(offset);
        TiXmlElement saved("Render");
        render->save_xml(saved);
        TiXmlElement* element = saved.FirstChildElement("RenderOutput");
        element->FirstChildElement("FinalFX")->SetAttribute("name", std::string("back") + offset);
        render->load_xml(element, 0);
        frame();
        EXPECT_EQ(render->history_depth(), 25);
    }
    // The message counts past frames alone, 24, while history_depth counts the current frame as
    // well, 25.
    EXPECT_EQ(logged(log.texts(), "an effect asks for 4294967297 past frames; the history keeps at most 24"), 1u);
}

TEST_F(render_test, the_luminance_is_measured_on_request_and_averaged_over_the_configured_count)
{
    track(0).add_layer(solid_clip({128, 128, 128, 255}), qvl_track::no_slot);
    track(0).set_value_no_partner(1.0f);
    track(1).set_value_no_partner(0.0f);
    frame();
    // The tolerance of 1/255 also covers 128/255, which differs from 128/256 by about 0.002. The
    // second track's fader is at 0, so only the grey is measured.
    EXPECT_NEAR(render->averaged_luminance(), 128.0 / 256.0, 1.0 / 255);
    // Together with the call above this makes six measurements, of which five are kept; one more
    // leaves the count at 5.
    for (int i = 0; i < 5; ++i)
        render->averaged_luminance();
    EXPECT_EQ(render->luminance_count(), 5u);
    render->averaged_luminance();
    EXPECT_EQ(render->luminance_count(), 5u);
}

TEST_F(render_test, the_virtual_output_shows_the_composite)
{
    two_tracks();
    frame();
    int width = 0;
    int height = 0;
    const std::vector<qvl_rgba> pixels = texture_pixels(render->virtual_output_texture(), width, height);
    ASSERT_EQ(width, 1024);
    // The texture is 1024 wide, but the points stay within 640 x 480 from its lower left corner
    // and lie close to the edges of that area.
    for (const auto& [x, y] : {std::pair{5, 5}, {634, 5}, {5, 474}, {320, 240}})
        EXPECT_TRUE(colours_near({140, 130, 16, 255}, at(pixels, width, x, y), 2)) << x << ", " << y;
}

TEST_F(render_test, render_output_saves_loads_and_saves_again_byte_identical_and_ignores_unknown_effects)
{
    // Saves into a fresh parent each time and prints it, so two states of the stage can be
    // compared as text.
    const auto text_of = [this] {
        TiXmlElement parent("Render");
        render->save_xml(parent);
        TiXmlPrinter printer;
        parent.Accept(&printer);
        return std::string(printer.CStr());
    };
    qvl_use<qvl_addressresolver> resolver;
    resolver->resolve("/qvl/render/rotation")->set_value(0.125f);
    TiXmlElement chosen("Render");
    render->save_xml(chosen);
    chosen.FirstChildElement("RenderOutput")->FirstChildElement("FinalFX")->SetAttribute("name", "x");
    render->load_xml(chosen.FirstChildElement("RenderOutput"), 0);
    resolver->resolve("/qvl/render/effect/1/param/1")->set_value(0.75f);
    const std::string first = text_of();
    TiXmlDocument document;
    document.Parse(first.c_str());
    // Both values are moved away from the saved ones, so the comparison can hold only if loading
    // brings them back.
    resolver->resolve("/qvl/render/rotation")->set_value(0.5f);
    resolver->resolve("/qvl/render/effect/1/param/1")->set_value(0.1f);
    render->load_xml(document.RootElement()->FirstChildElement("RenderOutput"), 0);
    EXPECT_EQ(text_of(), first);
    // The slider's 0.75 is 1.5 on the parameter's range from 0 to 2.
    EXPECT_FLOAT_EQ(render->final_effect_param(0)->get_value(), 1.5f);

    TiXmlElement unknown("Render");
    render->save_xml(unknown);
    // The capital X differs from the known pack x in case alone. It counts as unknown and the
    // chosen effect stays.
    unknown.FirstChildElement("RenderOutput")->FirstChildElement("FinalFX")->SetAttribute("name", "X");
    render->load_xml(unknown.FirstChildElement("RenderOutput"), 0);
    EXPECT_EQ(render->final_effect(), "x");
}

TEST_F(render_test, an_osc_preview_word_sends_and_a_number_sets_the_opacity)
{
    qvl_oscmessage message;
    message.address = "/qvl/render";
    message.arguments.emplace_back(0.5f);
    EXPECT_TRUE(render->on_osc(message, ""));
    EXPECT_FLOAT_EQ(render->opacity(), 0.5f);
    // The word replaces the number, so the message carries a single argument; on_osc returns true
    // for this form too.
    message.arguments = {std::string("PREVIEW")};
    EXPECT_TRUE(render->on_osc(message, ""));
}

TEST_F(render_test, frame_sharing_publishes_each_frame_to_another_process_in_private_files)
{
    two_tracks();
    // The stage is made again after the setting is changed, because it decides on its sharing
    // server when it is constructed.
    delete render;
    set_setting("/media/virtual/", "start_syphon_server", 1);
    render = new qvl_render;
    ASSERT_TRUE(render->sharing_server() && render->sharing_server()->is_open());
    const std::string path = render->sharing_server()->path();
    struct stat info {};
    // lstat looks at the path itself, so a symbolic link could not pass with the mode of its
    // target. The file has to be readable and writable by its owner only, and the folder open to
    // its owner only.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(qvl_framesharing_server::folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (int i = 0; i < 3; ++i)
        frame();
    // The checks in the child run in its own process; the parent learns of them through the
    // returned value, which is 0 on success.
    const int child = qvl_run_in_child([path] {
        const std::vector<qvl_frameserver_info> servers = list_frame_servers();
        // Servers of other programs may be listed too, so this one is found by its path.
        const auto found = std::find_if(servers.begin(), servers.end(),
                                        [&](const qvl_frameserver_info& s) { return s.path == path; });
        ASSERT_NE(found, servers.end());
        EXPECT_EQ(found->application, "Quorvelle");
        EXPECT_EQ(found->server, "Quorvelle");
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
        uint64_t sequence = 0;
        ASSERT_TRUE(read_shared_frame(path, pixels, width, height, sequence));
        EXPECT_EQ(width, render_width);
        EXPECT_EQ(height, render_height);
        EXPECT_EQ(sequence % 2, 0u);
        // The pixel at 100, 100 starts at byte (100 * 320 + 100) * 4 = 128400. The shared bytes
        // run blue, green, red, alpha, so they are put back in order for the comparison.
        const uint8_t* p = &pixels[(static_cast<size_t>(100) * width + 100) * 4];
        EXPECT_TRUE(colours_near({140, 130, 16, 255}, {p[2], p[1], p[0], p[3]}, 2));
    });
    EXPECT_EQ(child, 0);
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    uint64_t before = 0;
    uint64_t after = 0;
    ASSERT_TRUE(read_shared_frame(path, pixels, width, height, before));
    frame();
    ASSERT_TRUE(read_shared_frame(path, pixels, width, height, after));
    EXPECT_GT(after, before);
    delete render;
    render = nullptr;
    // Deleting the stage also removes the shared file, which frees the path for the next step.
    EXPECT_FALSE(wxFileExists(path));

    // A link now stands where the server would put its file. A server of the same names has to
    // refuse to open and not write through the link.
    ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
    {
        const qvl_framesharing_server planted("Quorvelle", "Quorvelle");
        EXPECT_FALSE(planted.is_open());
    }
    unlink(path.c_str());
    render = new qvl_render;
    set_setting("/media/virtual/", "start_syphon_server", 0);
}

TEST_F(render_test, a_screenshot_that_cannot_be_written_is_reported_and_leaves_no_partial_file)
{
    two_tracks();
    const wxString folder = wxFileName::CreateTempFileName("qvl_shots");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxMkdir(folder));
    // A folder that bears the name of the screenshot keeps the file from being written, although
    // the screenshot folder itself exists.
    ASSERT_TRUE(wxMkdir(folder + "/taken.png"));
    resources->write("plain-file", "not a folder");
    const struct {
        const char* what;
        wxString folder;
        wxString name;
    } cases[] = {
        {"missing folder", folder + "/missing/", ""},
        {"a file where the folder should be", wxString::FromUTF8(resources->folder()) + "/plain-file/", ""},
        {"a folder where the file should be", folder + "/", "taken.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        render->set_screenshot_folder(c.folder);
        // A new log for each case lets the count of 1 apply to that case alone.
        const qvl_recorded_log log;
        render->request_screenshot(c.name);
        frame();
        // A failed request is dropped, so it is not tried again with the next frame.
        EXPECT_FALSE(render->screenshot_requested());
        EXPECT_EQ(logged(log.texts(), "The screenshot could not be written to " + (c.folder + c.name).utf8_string()),
                  1u);
        wxArrayString left;
        // GetAllFiles lists files in subfolders too but not the folders themselves, so taken.png
        // does not count, while a half-written file would.
        wxDir::GetAllFiles(folder, &left);
        EXPECT_TRUE(left.empty()) << left[0];
        EXPECT_TRUE(wxDirExists(folder + "/taken.png"));
    }
    // The inner folder goes first, because wxRmdir removes only empty folders.
    wxRmdir(folder + "/taken.png");
    wxRmdir(folder);
}

// A named screenshot goes into the screenshot folder, the default one (made
// in the user's data folder) while none is chosen; a name that would write
// outside the folder is refused and reported.
TEST_F(render_test, a_named_screenshot_is_written_only_into_the_screenshot_folder)
{
    two_tracks();
    const wxString data = wxFileName::CreateTempFileName("qvl_data");
    wxRemoveFile(data);
    ASSERT_TRUE(wxMkdir(data));
    wxString previous_data;
    // Whether the variable was set is kept apart from its value, so that it can be unset again at
    // the end and not merely left empty.
    const bool had_data = wxGetEnv("XDG_DATA_HOME", &previous_data);
    wxSetEnv("XDG_DATA_HOME", data);
    const wxString shots = data + "/quorvelle/screenshots/";
    const wxString outside = data + "/outside.png";
    // From the default folder, "../" leads to data/quorvelle and "../../" to data itself. A file
    // that escaped either way would still lie under data, where the search after the loop finds
    // it.
    const wxString refused[] = {"../escape.png", "../../escape.png", outside, "sub/shot.png", "..", "."};
    for (const wxString& name : refused) {
        SCOPED_TRACE(name.utf8_string());
        const qvl_recorded_log log;
        render->request_screenshot(name);
        // The name is refused at the request and not at the drawing; the frame that follows shows
        // that nothing is written later either.
        EXPECT_FALSE(render->screenshot_requested());
        frame();
        EXPECT_EQ(logged(log.texts(), "The screenshot " + name.utf8_string() +
                                          " is refused: screenshots are written only into the screenshot folder " +
                                          shots.utf8_string() + ", under a file name without folders"),
                  1u);
    }
    wxArrayString written;
    wxDir::GetAllFiles(data, &written);
    EXPECT_TRUE(written.empty()) << written[0];

    render->request_screenshot("shot.png");
    frame();
    EXPECT_TRUE(wxFileExists(shots + "shot.png"));
    // Once a folder is chosen, a named screenshot goes there and no longer into the default one.
    render->set_screenshot_folder(data + "/");
    render->request_screenshot("chosen.png");
    frame();
    EXPECT_TRUE(wxFileExists(data + "/chosen.png"));

    // The checks made since the variable was changed are EXPECTs, which do not return, so the old
    // value is restored even when one of them fails.
    if (had_data)
        wxSetEnv("XDG_DATA_HOME", previous_data);
    else
        wxUnsetEnv("XDG_DATA_HOME");
    wxFileName::Rmdir(data, wxPATH_RMDIR_RECURSIVE);
}

// In the running program the capture menu's "Record before keystone" picks
// what screenshots show: the composite when ticked, the keystoned output
// when not. One track at half its fader gives a composite of partial alpha,
// which the keystone pass blends into its canvas (colour times alpha, alpha
// squared) and the canvas into the output (times alpha squared once more).
TEST(render_output, record_before_keystone_switches_screenshots_between_composite_and_keystoned_output)
{
    qvl_temp_resources resources;
    write_program_mixer_resources(resources);
    const wxString folder = wxString::FromUTF8(resources.folder()) + "/";
    ASSERT_EQ(qvl_run_app([folder] {
                  ASSERT_TRUE(qvl_run_frames(3));
                  qvl_render* render = qvl_render::instance();
                  qvl_trackmanager* manager = qvl_trackmanager::instance();
                  ASSERT_TRUE(render && manager);
                  qvl_solid_media media(64, 64, {200, 100, 40, 255});
                  const qvl_ptr<qvl_layer> layer = put_clip_on_first_layer(media);
                  ASSERT_TRUE(layer);
                  // The other tracks are faded to 0, so the partial alpha of the composite comes
                  // from the first track alone.
                  manager->tracks()[0]->set_value_no_partner(0.5f);
                  for (size_t i = 1; i < manager->tracks().size(); ++i)
                      manager->tracks()[i]->set_value_no_partner(0.0f);
                  render->set_screenshot_folder(folder);
                  if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
                      wxImage::AddHandler(new wxPNGHandler);
                  const auto centre_of_screenshot = [&](bool ticked, const wxString& name) {
                      // Check sets the tick without sending a menu event. The events run next let
                      // the program take up the new state before the screenshot is asked for.
                      the_app()->capture_menu()->FindItem(6034)->Check(ticked);
                      qvl_run_events(100);
                      render->request_screenshot(name);
                      // The request is cleared once the screenshot has been handled, so the file
                      // can be read after this.
                      EXPECT_TRUE(qvl_run_events_until([&] { return !render->screenshot_requested(); }));
                      wxImage shot;
                      EXPECT_TRUE(shot.LoadFile(folder + name, wxBITMAP_TYPE_PNG));
                      // An image that is missing or has no alpha yields an all-zero pixel, which
                      // the brightness check on the composite then rejects.
                      if (!shot.IsOk() || !shot.HasAlpha())
                          return qvl_rgba{0, 0, 0, 0};
                      const int x = shot.GetWidth() / 2;
                      const int y = shot.GetHeight() / 2;
                      return qvl_rgba{shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y), shot.GetAlpha(x, y)};
                  };
                  const qvl_rgba composite = centre_of_screenshot(true, "composite.png");
                  const qvl_rgba keystoned = centre_of_screenshot(false, "keystoned.png");
                  // These two conditions give the comparison below its meaning: a black picture
                  // would match at any alpha, and at full alpha both screenshots would be the
                  // same.
                  ASSERT_GT(composite[0], 20) << "the clip shows in the composite";
                  ASSERT_LT(composite[3], 200) << "the composite is partly transparent";
                  EXPECT_NEAR(composite[0] / 200.0, composite[1] / 100.0, 0.02);
                  const double alpha = composite[3] / 255.0;
                  // Alpha enters three times, once in the canvas colour and twice in the blend
                  // into the output. At alpha 128 the factor is 0.502³ = 0.126, so a red of 100
                  // becomes about 13.
                  for (int i = 0; i < 3; ++i)
                      EXPECT_NEAR(keystoned[i], composite[i] * alpha * alpha * alpha, 2) << "channel " << i;
                  remove_layer_and_clip(layer);
                  wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

// The stage's panel on a 640 x 480 canvas (17 units wide): the openers at
// the lower left corner, the clock row beside them in equal cells, the
// preview in the middle; the Final Transforms panel, which wins when both
// openers are set, stacks the six sliders and Reset from its top; the Final
// Effects panel shows the effect list under the Preview FinalFX row.
TEST_F(render_test, the_panel_lays_out_openers_clocks_preview_and_the_open_fold_out_panel)
{
    two_tracks();
    qvl_gui_space space(640, 480);
    // One unit is 640 / 17 = 37.6 pixels. The stage's box is 8 units wide, so it should measure
    // about 301 pixels.
    const float pixels_per_unit = 640.0f / qvl_gui_space::units_wide;
    render->set_bbox(1, 1, 9, 6);
    frame_counter = 50; // the clock labels are set every 25th frame
    space.draw_frame();
    // A widget that was not drawn has an all-zero screen rectangle, which is how the test tells
    // that a panel is closed.
    const auto zero = [](const qvl_floatrect& r) { return r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0; };
    const qvl_floatrect stage = render->get_screen_rect();
    EXPECT_NEAR(stage.x2 - stage.x1, 8 * pixels_per_unit, 1);
    const qvl_floatrect transforms = render->final_transforms_opener().get_screen_rect();
    const qvl_floatrect effects = render->final_effects_opener().get_screen_rect();
    EXPECT_NEAR(transforms.x1, stage.x1, 1);
    EXPECT_NEAR(transforms.y1, stage.y1, 1);
    EXPECT_NEAR(effects.y1, transforms.y2, 1);
    const qvl_floatrect time_of_day = render->time_of_day_label().get_screen_rect();
    const qvl_floatrect clock = render->running_clock_label().get_screen_rect();
    // The stage is 32 quarter units wide; less 5.5 and shared by three cells, that leaves 8.83
    // each, or 2.21 units, about 83 pixels.
    const float cell = (8 / 0.25f - 5.5f) / 3 * 0.25f * pixels_per_unit;
    EXPECT_NEAR(time_of_day.x1, transforms.x2, 1);
    EXPECT_NEAR(time_of_day.x2 - time_of_day.x1, cell, 1);
    EXPECT_NEAR(clock.x1, time_of_day.x2, 1);
    EXPECT_NEAR(clock.y1, stage.y1, 1);
    // The time itself changes from run to run, so only its form is checked.
    EXPECT_TRUE(wxRegEx("^[0-9]{2}:[0-9]{2}:[0-9]{2}$").Matches(render->time_of_day_label().get_text()))
        << render->time_of_day_label().get_text();
    const int centre_x = static_cast<int>((stage.x1 + stage.x2) / 2);
    const int centre_y = static_cast<int>((stage.y1 + stage.y2) / 2);
    EXPECT_TRUE(colours_near({140, 130, 16, 255}, space.pixel(centre_x, centre_y), 2)) << "the preview";
    EXPECT_TRUE(zero(render->transform_list().front()->get_screen_rect()));

    render->final_transforms_opener().set_value(1);
    render->final_effects_opener().set_value(1);
    space.draw_frame();
    // Screen y grows upwards here. The variable starts at the top of the stage and then holds the
    // lower edge of the row just checked, from which the next row hangs.
    float previous_top = stage.y2;
    for (const qvl_ptr<qvl_slider_ext>& slider : render->transform_list()) {
        const qvl_floatrect row = slider->get_screen_rect();
        EXPECT_GT(row.x1, stage.x1) << slider->get_label();
        EXPECT_LT(row.x2, stage.x2) << slider->get_label();
        // Rows are spaced 1.3 times their height of a quarter unit, so the gap between two of them
        // is 0.3 * 0.25 units, about 2.8 pixels.
        EXPECT_NEAR(previous_top - row.y2, (1.3f - 1) * 0.25f * pixels_per_unit, 1) << slider->get_label();
        previous_top = row.y1;
    }
    // Reset lies below the last slider and still inside the stage.
    EXPECT_LT(render->reset_button().get_screen_rect().y2, previous_top);
    EXPECT_GT(render->reset_button().get_screen_rect().y1, stage.y1);
    EXPECT_TRUE(zero(render->effect_list().get_screen_rect())) << "the transforms panel wins";

    // With the transforms opener off, the effects opener that was set before takes effect without
    // being touched again.
    render->final_transforms_opener().set_value(0);
    space.draw_frame();
    const qvl_floatrect list = render->effect_list().get_screen_rect();
    EXPECT_NEAR(list.x1, stage.x1, 1);
    // The lower edge of the list is two rows of 1.3 quarter units, about 24.5 pixels, below the
    // top of the stage.
    EXPECT_NEAR(list.y1, stage.y2 - 2 * 1.3f * 0.25f * pixels_per_unit, 1);
}
