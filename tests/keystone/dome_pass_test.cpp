// The dome-projection correction pass: with the setting on, the keystone
// output shows the canvas through the warp, blend and black-level maps of
// the user's "domeprojection" folder; a missing map is reported once and
// stands back, so the show goes on; with the setting off no map is read.
#include "tests/keystone/qvl_keystone_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_boxing_log.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_window_pixels.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLSlaveCanvas.h"
#include "app/qvlSlaveframe.h"
#include "app/qvl_logwindow.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_domecorrection.h"
#include "mixer/qvl_layer.h"

#include <wx/filename.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The warp map's 16-bit numbers per render side, from -0.5 of it.
const double warp_steps = 32640;

// The render size a test starts with; also the parameter of the tests that run once for each size.
struct dome_size {
    int width;
    int height;
};

// Every pixel of the map the same bytes (blue, green, red, alpha).
std::vector<unsigned char> uniform_map(int width, int height, unsigned char value)
{
    // Alpha gets the value too, so as a warp map these bytes send all pixels to one single place.
    return std::vector<unsigned char>(static_cast<size_t>(width) * height * 4, value);
}

// Each pixel's source is its own middle: x from the left, y from the top,
// rows from the bottom as the picture keeps them.
std::vector<unsigned char> identity_warp(int width, int height)
{
    // A map pixel holds two 16-bit numbers split over its bytes: the high byte of the row number
    // in blue and its low byte in alpha, the high byte of the column number in red and its low
    // byte in green.
    std::vector<unsigned char> bytes(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The 0.5 added to x takes the pixel's middle, the second 0.5 moves the range so that
            // -0.5 would be 0. For x = 0 and a width of 320: (0.5 / 320 + 0.5) * 32640 = 16371,
            // stored as 63 (high) and 243 (low).
            const long across = std::lround(((x + 0.5) / width + 0.5) * warp_steps);
            // The rows run from the bottom but the number counts from the top, so y is turned
            // round: at a height of 240, y = 0 gives (239.5 / 240 + 0.5) * 32640 = 48892 and y =
            // 239 gives 16388.
            const long down = std::lround(((height - y - 0.5) / height + 0.5) * warp_steps);
            unsigned char* pixel = &bytes[(static_cast<size_t>(y) * width + x) * 4];
            pixel[0] = static_cast<unsigned char>(down >> 8);
            pixel[1] = static_cast<unsigned char>(across & 0xff);
            pixel[2] = static_cast<unsigned char>(across >> 8);
            pixel[3] = static_cast<unsigned char>(down & 0xff);
        }
    }
    return bytes;
}

// A test calls start_with() first, as it sets the render size and makes the folder that
// write_map() needs. Then it writes its maps, and both_outputs() takes the same composite without
// and with the pass for differing() to compare.
class dome_pass_test : public qvl_keystone_test {
protected:
    void start_with(const dome_size& size)
    {
        start(size.width, size.height);
        show_gradient();
        // The folder must be there before the first map is saved. The full flag makes missing
        // parent folders as well.
        ASSERT_TRUE(wxFileName::Mkdir(qvl_domecorrection::map_folder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    }

    // The composite: red rising to the right, green upwards.
    void show_gradient()
    {
        // show_colour() supplies a medium with a texture; the gradient is then painted over that
        // texture's content, so the medium has to come first.
        show_colour({0, 0, 0, 255});
        GLuint texture = 0;
        media.back()->get_texture(texture, nullptr, 0);
        // 64 steps of 4 end at 63 * 4 = 252, which still fits a byte. As red depends on x and
        // green on y alone, a picture that is shifted, mirrored or upside down differs from the
        // right one.
        const int side = 64;
        std::vector<unsigned char> pixels(side * side * 4);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                unsigned char* pixel = &pixels[(static_cast<size_t>(y) * side + x) * 4];
                pixel[0] = static_cast<unsigned char>(x * 4);
                pixel[1] = static_cast<unsigned char>(y * 4);
                pixel[2] = 128;
                pixel[3] = 255;
            }
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        // This call replaces the content of an existing texture and cannot enlarge it, so the
        // texture must be at least 64 x 64 already. OpenGL takes the first row as the lowest,
        // which makes green rise upwards.
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, side, side, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    void write_map(const char* name, const std::vector<unsigned char>& bytes)
    {
        // The map gets the fixture's present width and height, so it fits the render size only if
        // bytes were made for the same two numbers. Maps of another size are saved with save_png()
        // directly.
        ASSERT_TRUE(save_png(width, height, bytes.data(), qvl_domecorrection::map_folder() + name, 4));
    }

    void write_maps(unsigned char blend, unsigned char black)
    {
        write_map(qvl_domecorrection::warp_map_name, identity_warp(width, height));
        write_map(qvl_domecorrection::blend_map_name, uniform_map(width, height, blend));
        write_map(qvl_domecorrection::black_map_name, uniform_map(width, height, black));
    }

    static void switch_correction(bool on)
    {
        // Though the key speaks of the start, the tests change it between two frames and expect
        // the very next frame() to follow it.
        qvl_use<qvl_settings>()->set_bool("/windows/domeprojection/", "open_on_start", on);
    }

    // The pixels that differ from the expected ones by more than one step.
    static size_t differing(const std::vector<qvl_rgba>& expected, const std::vector<qvl_rgba>& shown)
    {
        // Only the length both pictures share is compared; a difference in length adds one, so a
        // picture cut short cannot pass as equal.
        size_t count = 0;
        for (size_t i = 0; i < expected.size() && i < shown.size(); ++i)
            count += colours_near(expected[i], shown[i]) ? 0 : 1;
        return count + (expected.size() != shown.size() ? 1 : 0);
    }

    // Frames until one shows what the one before showed: the composite
    // has settled.
    std::vector<qvl_rgba> settled_frame()
    {
        std::vector<qvl_rgba> last = frame();
        // The limit of 100 keeps a picture that does not settle from hanging the test. In that
        // case the failure is recorded and the last frame returned, so the caller still goes on.
        for (int i = 0; i < 100; ++i) {
            std::vector<qvl_rgba> next = frame();
            if (next == last)
                return next;
            last = next;
        }
        ADD_FAILURE() << "the output keeps changing";
        return last;
    }

    // The output without the correction, then with it.
    void both_outputs(std::vector<qvl_rgba>& plain, std::vector<qvl_rgba>& corrected)
    {
        switch_correction(false);
        // The plain picture has to be settled first: the corrected one is a single frame, and a
        // composite still changing between the two would look like an effect of the correction.
        plain = settled_frame();
        switch_correction(true);
        corrected = frame();
    }
};

class dome_pass_sizes_test : public dome_pass_test, public ::testing::WithParamInterface<dome_size> {};

} // namespace

TEST_P(dome_pass_sizes_test, an_identity_warp_and_a_half_blend_halve_every_pixel)
{
    start_with(GetParam());
    // Blend 128 with black level 0 multiplies by 128 / 255 and adds nothing, so only the halving
    // is left to see.
    write_maps(128, 0);
    std::vector<qvl_rgba> plain;
    std::vector<qvl_rgba> corrected;
    qvl_recorded_log log;
    both_outputs(plain, corrected);
    // The message part is evaluated only when the check fails, and then there is a line, so
    // front() is not called on an empty list.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    std::vector<qvl_rgba> halved = plain;
    for (qvl_rgba& pixel : halved) {
        // The expected value is rounded as well: 200 * 128 / 255 = 100.4 becomes 100. Alpha is not
        // halved but set to 255, as the pass makes its output opaque.
        for (size_t c = 0; c < 3; ++c)
            pixel[c] = static_cast<uint8_t>(std::lround(pixel[c] * 128 / 255.0));
        pixel[3] = 255;
    }
    EXPECT_EQ(differing(halved, corrected), 0u);
}

TEST_P(dome_pass_sizes_test, a_full_black_level_makes_the_output_white)
{
    start_with(GetParam());
    // The blend map alone would halve the picture; the black level of 255 still lifts all three
    // colours to full, whatever the picture holds.
    write_maps(128, 255);
    std::vector<qvl_rgba> plain;
    std::vector<qvl_rgba> corrected;
    both_outputs(plain, corrected);
    EXPECT_EQ(differing(std::vector<qvl_rgba>(plain.size(), qvl_test_colours::white), corrected), 0u);
}

TEST_P(dome_pass_sizes_test, without_a_blend_map_the_output_stays_as_it_is_and_one_error_says_so)
{
    // Two of the three maps are there and fit. One missing map is enough to leave the whole pass
    // out, the warp included.
    start_with(GetParam());
    write_map(qvl_domecorrection::warp_map_name, identity_warp(width, height));
    write_map(qvl_domecorrection::black_map_name, uniform_map(width, height, 0));
    std::vector<qvl_rgba> plain;
    std::vector<qvl_rgba> corrected;
    qvl_recorded_log log;
    both_outputs(plain, corrected);
    // A second frame with the pass switched on, so that an error written for each frame would be
    // counted twice.
    corrected = frame();
    ASSERT_EQ(log.lines.size(), 1u) << "once, not every frame";
    EXPECT_TRUE(log.lines[0].Contains(qvl_domecorrection::blend_map_name)) << log.lines[0];
    EXPECT_EQ(differing(plain, corrected), 0u) << "no black-out";
}

// One small size and one large, with different proportions (4:3 and 16:9), so that a mix-up of
// width and height or a fixed size shows.
INSTANTIATE_TEST_SUITE_P(sizes, dome_pass_sizes_test, ::testing::Values(dome_size{320, 240}, dome_size{1920, 1080}));

TEST_F(dome_pass_test, without_any_map_the_output_stays_as_it_is)
{
    start_with({320, 240});
    std::vector<qvl_rgba> plain;
    std::vector<qvl_rgba> corrected;
    qvl_recorded_log log;
    both_outputs(plain, corrected);
    // The three lines come from a single corrected frame: the search does not stop at the first
    // map that is missing.
    EXPECT_EQ(log.lines.size(), 3u) << "one error for each map";
    EXPECT_EQ(differing(plain, corrected), 0u);
}

TEST_F(dome_pass_test, maps_of_another_size_leave_the_output_as_it_is_and_each_is_named_with_both_sizes)
{
    start_with({320, 240});
    const int map_width = 64;
    const int map_height = 16;
    // If this warp map were used in spite of its size, each pixel would read 128 * 256 + 128 =
    // 32896, and 32896 / 32640 - 0.5 = 0.508, about the middle of the picture: one flat colour
    // over the whole output.
    for (const char* name :
         {qvl_domecorrection::warp_map_name, qvl_domecorrection::blend_map_name, qvl_domecorrection::black_map_name})
        ASSERT_TRUE(save_png(map_width, map_height, uniform_map(map_width, map_height, 128).data(),
                             qvl_domecorrection::map_folder() + name, 4));
    std::vector<qvl_rgba> plain;
    std::vector<qvl_rgba> corrected;
    qvl_dialog_counter boxes;
    qvl_boxing_log log;
    both_outputs(plain, corrected);
    corrected = frame();
    // A wxWidgets log may hold its messages back until it is flushed and show a box only then, so
    // the flush has to come before the boxes are counted.
    wxLog::FlushActive();
    EXPECT_EQ(boxes.count, 0) << "met while drawing: the log, no box";
    EXPECT_EQ(differing(plain, corrected), 0u) << "no flat colour";
    ASSERT_EQ(log.lines().size(), 3u) << "one line a map, not one a frame";
    for (const char* name :
         {qvl_domecorrection::warp_map_name, qvl_domecorrection::blend_map_name, qvl_domecorrection::black_map_name}) {
        const std::string path = (qvl_domecorrection::map_folder() + name).utf8_string();
        // The line is looked up by the map's full path, so the order in which the maps are
        // reported does not matter.
        const auto line = std::find_if(log.lines().begin(), log.lines().end(),
                                       [&](const std::string& text) { return text.find(path) != std::string::npos; });
        ASSERT_NE(line, log.lines().end()) << name;
        EXPECT_TRUE(line->find("64 x 16") != std::string::npos && line->find("320 x 240") != std::string::npos)
            << *line;
    }
}

TEST_F(dome_pass_test, a_render_size_the_maps_were_not_made_for_leaves_the_output_as_it_is)
{
    start_with({320, 240});
    write_maps(128, 0);
    switch_correction(true);
    // One frame with maps that fit comes before the size changes, so the pass has already worked
    // with them when they stop fitting.
    frame();
    // The fixture's own numbers change together with the settings; the maps on disk stay at 320 x
    // 240.
    width = 160;
    height = 120;
    set_setting("/windows/out/", "rendersizeX", width);
    set_setting("/windows/out/", "rendersizeY", height);
    qvl_recorded_log log;
    std::vector<qvl_rgba> plain;
    std::vector<qvl_rgba> corrected;
    both_outputs(plain, corrected);
    corrected = frame();
    EXPECT_EQ(differing(plain, corrected), 0u);
    // A change of the render size gives one line for the maps together, not one for each as when
    // their files have the wrong size from the start.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains("320 x 240") && log.lines[0].Contains("160 x 120")) << log.lines[0];
}

TEST_F(dome_pass_test, switched_off_the_pass_reads_no_map)
{
    start_with({320, 240});
    qvl_recorded_log log;
    switch_correction(false);
    // The folder holds no map, and a frame with the pass on would log three errors, as the test
    // without any map shows. An empty log therefore means that no map was looked for.
    frame();
    frame();
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(dome_pass_test, the_warp_map_is_read_at_each_pixel_itself)
{
    start(320, 240);
    // A checker board takes the place of the gradient: next to a sharp edge even a shift of half a
    // pixel changes the colour by far more than the one step differing() allows.
    qvl_keystone2element& surface = *keystone().elements().at(0);
    surface.helper_texture = "checker";
    surface.helper_texture_size = "256";
    ASSERT_TRUE(wxFileName::Mkdir(qvl_domecorrection::map_folder(), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    // Blend 255 multiplies by 1 and black level 0 adds nothing, so a difference can come from the
    // warp alone.
    write_maps(255, 0);
    switch_correction(false);
    frame_with_pictures();
    std::vector<qvl_rgba> board = settled_frame();
    switch_correction(true);
    std::vector<qvl_rgba> corrected = frame();
    // The correction makes every pixel opaque: the board's own soft rim is
    // left out.
    size_t compared = 0;
    for (size_t i = 0; i < board.size(); ++i) {
        if (board[i][3] == 255) {
            ++compared;
        } else {
            // Both pictures get the same empty pixel here, so differing() counts nothing at this
            // place.
            board[i] = corrected[i] = qvl_rgba{};
        }
    }
    // Guards against a board that is mostly transparent, for which the comparison would prove
    // little: of 320 x 240 = 76800 pixels more than 69120 must be opaque.
    EXPECT_GT(compared, board.size() * 9 / 10);
    EXPECT_EQ(differing(board, corrected), 0u) << "the board's sharp edges stay where they are";
}

namespace {

// The size stands beside the bytes because the program tests also write maps that do not match the
// render size.
struct dome_map_file {
    const char* name;
    int width;
    int height;
    std::vector<unsigned char> bytes;
};

// Resources of the program rendering at 320 x 240 with the dome correction
// on and the maps in its "domeprojection" folder; the folder.
std::string dome_program_resources(qvl_temp_resources& resources, const std::vector<dome_map_file>& maps)
{
    // The mixing files, the settings and the maps have to be in place before qvl_run_app() starts
    // the program, so a test calls this first.
    resources.copy_shipped_mixing();
    resources.write_settings("config.xml",
                             "<QuorvelleConfiguration20><Configuration0><windows>"
                             "<out posX=\"1250\" posY=\"700\" use_different_rendersize=\"1\" rendersizeX=\"320\" "
                             "rendersizeY=\"240\"/><domeprojection open_on_start=\"1\"/>"
                             "</windows></Configuration0></QuorvelleConfiguration20>");
    const std::string folder = resources.folder() + "/domeprojection/";
    // EXPECT is used here because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(folder), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    for (const dome_map_file& map : maps)
        EXPECT_TRUE(save_png(map.width, map.height, map.bytes.data(), wxString::FromUTF8(folder + map.name), 4));
    return folder;
}

// In the program: a clip of (200, 100, 40) over the output until the output
// window's middle shows the colour expected.
void expect_the_clip_shown_as(const std::array<uint8_t, 3>& expected)
{
    qvl_solid_media media(64, 64, {200, 100, 40, 255});
    const qvl_ptr<qvl_layer> layer = put_clip_on_first_layer(media);
    ASSERT_TRUE(layer);
    layer->select_scale_mode(qvl_layer::scale_fill);
    qvlGLSlaveCanvas* output = the_app()->output_frame()->canvas();
    const wxSize size = output->GetClientSize();
    std::array<uint8_t, 3> shown{};
    // The window follows the clip only after some frames, so the colour is polled: refresh, let
    // two frames pass, read the middle pixel, and accept a distance of 2 in each channel. shown
    // keeps the last colour read for the failure message.
    const bool as_expected = qvl_run_events_until([&] {
        output->Refresh();
        qvl_run_frames(2);
        shown = window_pixel(output, size.x / 2, size.y / 2);
        return std::abs(shown[0] - expected[0]) <= 2 && std::abs(shown[1] - expected[1]) <= 2 &&
               std::abs(shown[2] - expected[2]) <= 2;
    });
    EXPECT_TRUE(as_expected) << int(shown[0]) << ", " << int(shown[1]) << ", " << int(shown[2]);
    // media is a local object and goes at the end of this function, so the layer and the clip that
    // use it are removed before.
    remove_layer_and_clip(layer);
}

} // namespace

TEST(dome_program, the_output_window_shows_the_corrected_output_own_display)
{
    qvl_temp_resources resources;
    dome_program_resources(resources, {{qvl_domecorrection::warp_map_name, 320, 240, identity_warp(320, 240)},
                                       {qvl_domecorrection::blend_map_name, 320, 240, uniform_map(320, 240, 128)},
                                       {qvl_domecorrection::black_map_name, 320, 240, uniform_map(320, 240, 0)}});
    const int result = qvl_run_app([] {
        // Half of the clip's colour: 200, 100 and 40 times 128 / 255 are 100.4, 50.2 and 20.1.
        expect_the_clip_shown_as({100, 50, 20});
        // Closing the main frame asks a question; the answer Yes lets the program end, and only
        // then does qvl_run_app() return its result.
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}

// The whole program with maps of another size than its render size: the
// output window shows the clip uncorrected (not halved by the blend map, not
// one flat colour), and the log window names each map.
TEST(dome_program, maps_of_another_size_leave_the_output_uncorrected_and_are_named_in_the_log_own_display)
{
    qvl_temp_resources resources;
    const std::string folder =
        dome_program_resources(resources, {{qvl_domecorrection::warp_map_name, 64, 16, identity_warp(64, 16)},
                                           {qvl_domecorrection::blend_map_name, 64, 16, uniform_map(64, 16, 128)}});
    const int result = qvl_run_app([folder] {
        expect_the_clip_shown_as({200, 100, 40});
        wxString logged;
        // The text is read from the text control inside the log window's frame, after the clip has
        // been seen, so the pass has run by then.
        for (wxWindow* child : the_app()->log_window()->GetFrame()->GetChildren())
            if (auto* text = wxDynamicCast(child, wxTextCtrl))
                logged = text->GetValue();
        for (const char* name : {qvl_domecorrection::warp_map_name, qvl_domecorrection::blend_map_name})
            EXPECT_TRUE(logged.Contains(wxString::FromUTF8(folder) + name + " is 64 x 16 pixels")) << logged;
        wxTEST_DIALOG(the_app()->main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    EXPECT_EQ(result, 0);
}
