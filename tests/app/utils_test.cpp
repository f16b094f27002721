/*
 * Checks the helper functions for time texts, versions, colours, pixels, PNG files, dialogs and
 * the mouse, mostly by running tables of inputs and expected results. Tests whose functions read
 * settings use a fixture with a temporary resources folder; the others call the functions
 * directly. Tests that change the global canvas_width put the earlier value back, since later
 * tests in the same process share it. Tests that need windows or the pointer call qvl_test_gui()
 * first and let events run before they look at the outcome.
 */
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "core/qvl_utils.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>


#include "core/qvl_freeimage.h"

namespace {


// The settings the time texts and the error reporter read live in a
// temporary resources folder.
class utils_with_settings : public ::testing::Test {
protected:
    // The time functions read the rate at each call, so a test can change it midway.
    void set_framerate(int framerate)
    {
        qvl_use<qvl_settings> settings;
        settings->set_int("/performance/", "framerate", framerate);
    }

    // The folder is constructed before the settings and destroyed after them, so they are in use
    // only while it exists.
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
};

} // namespace

TEST_F(utils_with_settings, format_time_in_each_format)
{
    // Format 0 is plain milliseconds, 1 lists the units and leaves out those that are zero, 2 is
    // hours, minutes, seconds and frames, and other numbers give an empty text. Frames are cut,
    // not rounded, at 25 a second: 480 ms are 12 frames, while 999 ms are 24.975 and show as 24.
    const struct {
        int64_t milliseconds;
        int format;
        const char* text;
    } cases[] = {
        {0, 0, "0"},
        {-250, 0, "-250"},
        {1234567, 0, "1234567"},
        {0, 1, "0ms"},
        {1500, 1, "1s 500ms"},
        {3600000, 1, "1h"},
        {61000, 1, "1m 1s"},
        {59999, 1, "59s 999ms"},
        {3723004, 1, "1h 2m 3s 4ms"},
        {3600007, 1, "1h 7ms"},
        {90061001, 1, "25h 1m 1s 1ms"},
        {3723480, 2, "01:02:03:12"},
        {3600000, 2, "01:00:00:00"},
        {39, 2, "00:00:00:00"},
        {999, 2, "00:00:00:24"},
        {1000, 3, ""},
        {1000, -1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_time(c.milliseconds, c.format), c.text)
            << c.milliseconds << " in format " << c.format;
}

TEST_F(utils_with_settings, timecodes_follow_the_framerate_setting)
{
    // At 30 frames a second 500 ms are 15 frames, and one frame is 33.33 ms.
    set_framerate(30);
    EXPECT_EQ(format_time(1500, 2), "00:00:01:15");
    EXPECT_EQ(parse_time("00:00:00:15"), 500);
    EXPECT_EQ(parse_time("00:00:01:01"), 1033); // 1000 + 33.33, cut
    for (const int nonsense : {0, -5}) { // beyond the range: the default, 25 frames a second
        set_framerate(nonsense);
        EXPECT_EQ(format_time(1500, 2), "00:00:01:12") << nonsense;
        EXPECT_EQ(format_time(2999, 2), "00:00:02:24") << nonsense;
        EXPECT_EQ(parse_time("00:00:01:05"), 1200) << nonsense;
    }
}

TEST_F(utils_with_settings, parse_time_reads_timecodes_units_and_numbers)
{
    // Each number takes the unit that follows it, attached or as the next word, and counts as
    // milliseconds without one; the results add up, so "10 20" gives 30. A timecode needs four
    // fields, the last in frames: "1:2:3:4" is 3723000 ms plus 4 frames of 40 ms, 3723160.
    const struct {
        const char* text;
        int milliseconds;
    } cases[] = {
        {"2h 30m", 9000000},
        {"1 h 30 m", 5400000},
        {"1.5s", 1500},
        {"90", 90},
        {"500 ms", 500},
        {"500ms", 500},
        {"1h 2m 3s 4ms", 3723004},
        {"2m\t30s\r\n", 150000},
        {"1.5 h", 5400000},
        {"10 20", 30},
        {"00:01:00:05", 60200},
        {"1:2:3:4", 3723160},
        {"0:0:1:", 1000},    // an empty field counts 0
        {"x:0:1:y", 1000},   // so does an unreadable one
        {"1:2:3", 0},        // one word that is neither a number nor ends in a unit
        {"1:2:3:4:5", 0},
        {"", 0},
        {"abc", 0},
        {"nan", 0},
        {"inf s", 0},
        {"5 apples", 5},     // the word lets the pending number count as milliseconds
        {"2 x 3s", 3002},
        {"99999999h", INT_MAX}, // held in range, not wrapped
        {"-99999999h", INT_MIN},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_time(c.text), c.milliseconds) << '"' << c.text << '"';
}

TEST_F(utils_with_settings, parse_time_reads_back_every_format)
{
    // These are all multiples of 40 ms, one frame at 25 a second, so the timecode format loses
    // nothing. A time of 41 ms would come back from it as 40.
    const int64_t times[] = {0, 40, 1000, 59960, 61000, 3600000, 3723480, 86399960};
    for (int64_t t : times)
        for (int format : {0, 1, 2})
            EXPECT_EQ(parse_time(format_time(t, format)), t)
                << format_time(t, format) << " (format " << format << ")";
}

TEST(utils, parse_hms_reads_hours_minutes_seconds)
{
    // The first field is hours even when it stands alone, so "5" is five hours here but 5 ms to
    // parse_time. Signs count and trailing letters are ignored: " +1: -1:2abc" is 3600000 - 60000
    // + 2000 = 3542000. Hours beyond the int range are held at INT_MAX before the 64-bit
    // multiplication.
    const struct {
        const char* text;
        int64_t milliseconds;
    } cases[] = {
        {"1:2:3", 3723000},
        {"01:30", 5400000},
        {"5", 18000000},
        {"", 0},
        {"x:2:y", 120000},
        {" +1: -1:2abc", 3542000},
        {"1:2:3:4", 3723000}, // fields after the third are ignored
        {"::7", 7000},
        {"99999999999:0:0", int64_t(INT_MAX) * 3600000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse_hms(c.text), c.milliseconds) << '"' << c.text << '"';
}

TEST_F(utils_with_settings, compare_versions_reports_ill_formatted_texts)
{
    // The result is 1 when the second version is newer and -1 when the first is. Unreadable parts
    // compare as equal, so "4.x.1" and "4.y.2" are decided by 1 against 2, and an empty part still
    // counts as a part. A text without exactly three parts gives 0 and a log line, so 0 alone does
    // not mean equal versions.
    const struct {
        const char* first;
        const char* second;
        int result;
        bool ill_formatted;
    } cases[] = {
        {"4.4.8", "4.4.10", 1, false},
        {"4.5.0", "4.4.9", -1, false},
        {"4.4.8", "4.4.8", 0, false},
        {"4.x.1", "4.y.2", 1, false},
        {"10.0.0", "9.9.9", -1, false},
        {"4..8", "4..9", 1, false},
        {"4.4", "4.4.1", 0, true},
        {"4.4.8", "4.4.8.1", 0, true},
        {"", "4.4.8", 0, true},
    };
    for (const auto& c : cases) {
        // A new recorder for each case keeps the lines of one case out of the next.
        qvl_recorded_log log;
        EXPECT_EQ(compare_versions(c.first, c.second), c.result) << c.first << " / " << c.second;
        const std::vector<wxString> expected_lines =
            c.ill_formatted ? std::vector<wxString>{"Ill formatted tokens"} : std::vector<wxString>{};
        EXPECT_EQ(log.lines, expected_lines) << c.first << " / " << c.second;
    }
}

TEST(utils, rgb_and_hsv_convert_both_ways)
{
    // Hue is in degrees, the other values run from 0 to 1. For (0.2, 0.4, 0.8) the spread is 0.6:
    // saturation is 0.6 / 0.8 = 0.75 and hue 240 + 60 * (0.2 - 0.4) / 0.6 = 220. Greys have no hue
    // and report 0; black has saturation 0 too.
    const struct {
        double r, g, b, hue, saturation, value;
    } cases[] = {
        {1, 0, 0, 0, 1, 1},
        {0, 1, 0, 120, 1, 1},
        {0, 0, 1, 240, 1, 1},
        {1, 1, 0, 60, 1, 1},
        {1, 0, 0.5, 330, 1, 1},
        {0.2, 0.4, 0.8, 220, 0.75, 0.8},
        {0.5, 0.5, 0.5, 0, 0, 0.5},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        double hue, saturation, value;
        rgb_to_hsv(c.r, c.g, c.b, hue, saturation, value);
        EXPECT_NEAR(hue, c.hue, 1e-9) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(saturation, c.saturation, 1e-9);
        EXPECT_NEAR(value, c.value, 1e-9);
        // The start values lie outside the colour range, so an output left unwritten shows up.
        double r = -1, g = -1, b = -1;
        hsv_to_rgb(c.hue, c.saturation, c.value, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-9) << "hue " << c.hue;
        EXPECT_NEAR(g, c.g, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
    }
}

TEST(utils, hsv_round_trip_over_a_grid)
{
    // The steps are exact in binary, so the loops reach 1 itself and the grid includes the
    // full-strength colours.
    for (double r = 0; r <= 1; r += 0.125)
        for (double g = 0; g <= 1; g += 0.25)
            for (double b = 0; b <= 1; b += 0.125) {
                double hue, saturation, value, r2 = -1, g2 = -1, b2 = -1;
                rgb_to_hsv(r, g, b, hue, saturation, value);
                hsv_to_rgb(hue, saturation, value, r2, g2, b2);
                EXPECT_NEAR(r2, r, 1e-9) << r << " " << g << " " << b;
                EXPECT_NEAR(g2, g, 1e-9) << r << " " << g << " " << b;
                EXPECT_NEAR(b2, b, 1e-9) << r << " " << g << " " << b;
            }
}

TEST(utils, hsv_to_rgb_edges_of_the_hue)
{
    double r = -1, g = -1, b = -1;
    // A hue of 360 is still accepted and means the same red as 0.
    hsv_to_rgb(360, 1, 1, r, g, b);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(g, 0.0);
    EXPECT_EQ(b, 0.0);
    hsv_to_rgb(0, 0, 0.3, r, g, b);
    EXPECT_EQ(r, 0.3);
    EXPECT_EQ(g, 0.3);
    EXPECT_EQ(b, 0.3);
    for (double hue : {-0.5, 360.5, 720.0, std::nan("")}) {
        // A hue outside 0 to 360, or NaN, leaves all three outputs as they were; the -7 would be
        // overwritten otherwise. Callers must therefore set them beforehand if such a hue can
        // occur.
        r = g = b = -7;
        hsv_to_rgb(hue, 1, 1, r, g, b);
        EXPECT_EQ(r, -7) << hue;
        EXPECT_EQ(g, -7) << hue;
        EXPECT_EQ(b, -7) << hue;
    }
}

TEST(utils, color_xml_is_written_and_read_back)
{
    TiXmlElement parent("Widget");
    write_color_xml(qvl_color{0.25f, 1.0f / 3.0f, 1.0f, 0.0f}, &parent);
    write_color_xml(qvl_color{1.5e-7f, 0.5f, 0.75f, 1.0f}, &parent);
    TiXmlPrinter printer;
    // Stream printing leaves out line breaks and indentation, so the whole text can be compared as
    // one string.
    printer.SetStreamPrinting();
    parent.Accept(&printer);
    EXPECT_EQ(printer.Str(), "<Widget><color r=\"0.25\" g=\"0.333333\" b=\"1\" a=\"0\" />"
                             "<color r=\"1.5e-07\" g=\"0.5\" b=\"0.75\" a=\"1\" /></Widget>");

    TiXmlDocument document;
    document.Parse(printer.CStr());
    const TiXmlElement* color = document.RootElement()->FirstChildElement("color");
    qvl_color read;
    read_color_xml(read, color);
    // Numbers are written with six significant digits, so a third comes back as 0.333333 and not
    // as the float that was saved.
    EXPECT_EQ(read, (qvl_color{0.25f, 0.333333f, 1.0f, 0.0f}));
    read_color_xml(read, color->NextSiblingElement("color"));
    EXPECT_EQ(read, (qvl_color{1.5e-7f, 0.5f, 0.75f, 1.0f}));
}

TEST(utils, color_xml_missing_parts_keep_their_values)
{
    // Green and alpha are absent and blue is unreadable; all three keep the value the colour had
    // before, and only red changes.
    TiXmlElement partial("color");
    partial.SetAttribute("r", "0.5");
    partial.SetAttribute("b", "not a number");
    qvl_color color{0.1f, 0.2f, 0.3f, 0.4f};
    read_color_xml(color, &partial);
    EXPECT_EQ(color, (qvl_color{0.5f, 0.2f, 0.3f, 0.4f}));
    // A null element is allowed and changes nothing.
    read_color_xml(color, nullptr);
    EXPECT_EQ(color, (qvl_color{0.5f, 0.2f, 0.3f, 0.4f}));
}

TEST(utils, pixels_and_gui_units)
{
    // The conversions read this global. The canvas is 17 units wide whatever its pixel width, and
    // heights use the same scale: at 900 pixels, x 450 gives 450 * 17 / 900 = 8.5 and y 45 gives
    // 0.85.
    const int64_t saved_width = canvas_width;
    const struct {
        int64_t width;
        double x, y, units_x, units_y;
    } cases[] = {
        {1700, 100, 50, 1, 0.5},
        {1700, 1700, 1000, 17, 10},
        {900, 450, 0, 8.5, 0},
        {900, -90, 45, -1.7, 0.85},
    };
    for (const auto& c : cases) {
        canvas_width = c.width;
        const wxRealPoint units = pixels_to_units(c.x, c.y);
        EXPECT_NEAR(units.x, c.units_x, 1e-12) << c.width << ": " << c.x;
        EXPECT_NEAR(units.y, c.units_y, 1e-12) << c.width << ": " << c.y;
        EXPECT_FLOAT_EQ(units_per_pixel(), float(17.0 / c.width));
    }
    canvas_width = saved_width;
}

TEST(utils, next_power_of_two)
{
    // The result is the smallest power of two not below n, and 0 for 0. Above 0x80000000 the next
    // power would be 2 to the 32nd, which does not fit, so the result is 0 and callers must expect
    // that.
    const struct {
        uint32_t n, power;
    } cases[] = {
        {0, 0},
        {1, 1},
        {2, 2},
        {3, 4},
        {640, 1024},
        {1024, 1024},
        {1025, 2048},
        {0x80000000u, 0x80000000u},
        {0x80000001u, 0},
        {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(next_pow2(c.n), c.power) << c.n;
        // Powers of two are exact as floats, so this can compare for equality.
        EXPECT_EQ(next_pow2_float(c.n), float(c.power)) << c.n;
    }
}

TEST(utils, is_nan)
{
    EXPECT_TRUE(is_nan(std::nan("")));
    EXPECT_FALSE(is_nan(0.0));
    // HUGE_VAL is infinity, which a test by arithmetic such as x - x would mistake for NaN.
    EXPECT_FALSE(is_nan(HUGE_VAL));
}

TEST(utils, pixel_conversions_touch_whole_pixels_only)
{
    using bytes = std::vector<unsigned char>;
    // Two and a half pixels of 4 bytes, or three and a third of 3 bytes: the
    // bytes after the last whole pixel stay as they are.
    const bytes input = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The functions work in place and take a count of bytes, not of pixels. With 10 bytes the
    // 4-byte ones change 8 and the 3-byte one changes 9.
    const struct {
        const char* name;
        void (*convert)(unsigned char*, size_t);
        bytes expected;
    } cases[] = {
        {"swap_red_blue_32", swap_red_blue_32, {3, 2, 1, 4, 7, 6, 5, 8, 9, 10}},
        {"swap_red_blue_24", swap_red_blue_24, {3, 2, 1, 6, 5, 4, 9, 8, 7, 10}},
        {"argb_to_rgba", argb_to_rgba, {2, 3, 4, 1, 6, 7, 8, 5, 9, 10}},
        {"set_alpha_opaque", set_alpha_opaque, {1, 2, 3, 255, 5, 6, 7, 255, 9, 10}},
    };
    for (const auto& c : cases) {
        bytes pixels = input;
        c.convert(pixels.data(), pixels.size());
        EXPECT_EQ(pixels, c.expected) << c.name;
    }
}

TEST(utils, bgr_to_rgba_fills_the_destination)
{
    // The size passed is that of the destination: 11 bytes hold two whole RGBA pixels, so the
    // third source pixel is not converted and the last three bytes stay 0. The return value counts
    // pixels. The source must hold three bytes for each pixel written.
    const std::vector<unsigned char> bgr = {10, 20, 30, 40, 50, 60, 70, 80, 90};
    std::vector<unsigned char> rgba(11, 0);
    EXPECT_EQ(bgr_to_rgba(bgr.data(), rgba.data(), rgba.size()), 2u);
    EXPECT_EQ(rgba, (std::vector<unsigned char>{30, 20, 10, 255, 60, 50, 40, 255, 0, 0, 0}));
}

TEST(utils, lowercase_key_code_folds_letters_only)
{
    // '@' and '[' are the codes right before 'A' and right after 'Z', so they catch a range that
    // is off by one.
    const struct {
        long code, folded;
    } cases[] = {
        {'A', 'a'}, {'M', 'm'}, {'Z', 'z'}, {'@', '@'}, {'[', '['}, {'a', 'a'}, {'5', '5'},
        {WXK_F1, WXK_F1}, {WXK_SHIFT, WXK_SHIFT},
    };
    for (const auto& c : cases) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = c.code;
        lowercase_key_code(event);
        EXPECT_EQ(event.GetKeyCode(), c.folded) << c.code;
    }
}

TEST(utils, save_png_writes_the_pixels_unchanged)
{
    const qvl_temp_resources folder;
    const std::string file = folder.folder() + "/frame.png";
    for (int bytes_per_pixel : {3, 4}) {
        const int width = 3;
        const int height = 2;
        // The buffer has no padding between rows. The factor 17 is odd, so no byte value repeats
        // within these few bytes, and swapped channels, pixels or rows would be noticed.
        std::vector<unsigned char> pixels(width * height * bytes_per_pixel);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(17 * i + 5);
        ASSERT_TRUE(save_png(width, height, pixels.data(), file, bytes_per_pixel));

        FIBITMAP* image = FreeImage_Load(FIF_PNG, file.c_str(), PNG_DEFAULT);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(FreeImage_GetWidth(image), unsigned(width));
        EXPECT_EQ(FreeImage_GetHeight(image), unsigned(height));
        EXPECT_EQ(FreeImage_GetBPP(image), unsigned(8 * bytes_per_pixel));
        const size_t row = size_t(width) * bytes_per_pixel;
        for (int y = 0; y < height; ++y) {
            // FreeImage counts rows from the bottom, so the first row of the buffer is the lowest
            // of the picture. Its rows are padded to 4 bytes: three pixels of 3 bytes take 12, of
            // which only the first 9 are compared.
            const unsigned char* line = FreeImage_GetScanLine(image, y);
            EXPECT_EQ(std::vector<unsigned char>(line, line + row),
                      std::vector<unsigned char>(pixels.begin() + y * row, pixels.begin() + (y + 1) * row))
                << bytes_per_pixel << " bytes per pixel, row " << y;
        }
        FreeImage_Unload(image);
    }
}

TEST(utils, save_png_reports_failure)
{
    // The 16 bytes are enough for 2 by 2 pixels of 4 bytes, so the first call can fail only
    // because of the folder.
    const unsigned char pixels[16] = {};
    const std::string unwritable = "/nonexistent-qvl-folder/frame.png";
    EXPECT_FALSE(save_png(2, 2, pixels, unwritable, 4));
    EXPECT_FALSE(std::filesystem::exists(unwritable));

    const qvl_temp_resources folder;
    const std::string file = folder.folder() + "/frame.png";
    // A width of 0, null pixels and 5 bytes per pixel are each refused, and no file appears.
    EXPECT_FALSE(save_png(0, 2, pixels, file, 4));
    EXPECT_FALSE(save_png(2, 2, nullptr, file, 4));
    EXPECT_FALSE(save_png(2, 2, pixels, file, 5));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(utils, save_png_that_fails_leaves_the_earlier_file_as_it_was)
{
    const qvl_temp_resources folder;
    const std::string file = folder.folder() + "/frame.png";
    folder.write("frame.png", "the earlier picture");
    std::vector<unsigned char> pixels(64 * 64 * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7919 % 251);
    // A file size limit makes every write past 64 bytes fail, as a full disk would.
    {
        // The limit has to end with this block, before the checks below and later tests do their
        // own file work.
        const qvl_file_size_limit limit(64);
        EXPECT_FALSE(save_png(64, 64, pixels.data(), file, 4));
    }
    EXPECT_EQ(folder.read("frame.png"), "the earlier picture");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.folder()),
                            std::filesystem::directory_iterator()),
              1)
        << "no temporary file is left behind";
}

TEST(utils, dialog_position_defaults_are_written)
{
    qvl_test_gui();
    qvl_temp_resources resources;
    {
        // The use of the settings ends with this block, before config.xml is read from disk below.
        qvl_use<qvl_settings> settings;
        // Nothing is stored under this name yet, so the call returns the default and also stores
        // it, which the last check finds in the file. The name follows "dialog" in the settings
        // path.
        EXPECT_EQ(get_dialog_position("Test"), wxPoint(50, 50));
        settings->set_int("/dialogMoved/", "posx", 120);
        settings->set_int("/dialogMoved/", "posy", 80);
        EXPECT_EQ(get_dialog_position("Moved"), wxPoint(120, 80));
    }
    const std::string text = resources.read_settings("config.xml");
    EXPECT_NE(text.find("<dialogTest posy=\"50\" posx=\"50\" />"), std::string::npos) << text;
}

TEST(utils, mouse_without_main_window_is_the_screen_position_of_the_pointer)
{
    qvl_test_gui();
    const int64_t saved_width = canvas_width;
    // With 1700 pixels for 17 units a unit is 100 pixels, hence the division by 100 below.
    canvas_width = 1700;
    wxUIActionSimulator simulator;
    simulator.MouseMove(123, 45);
    qvl_run_events(50);
    // Other test programs may share the X server's pointer: compare with
    // readings taken right before and after.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const wxPoint before = wxGetMousePosition();
        const wxPoint pixels = mouse_pos_pixels();
        const wxRealPoint units = mouse_pos_units();
        // If the pointer moved between the two readings, the values cannot be compared and the
        // round is dropped.
        if (wxGetMousePosition() != before)
            continue;
        EXPECT_EQ(pixels, before);
        EXPECT_NEAR(units.x, before.x / 100.0, 1e-12);
        EXPECT_NEAR(units.y, before.y / 100.0, 1e-12);
        break;
    }
    canvas_width = saved_width;
}

TEST(utils, find_modal_dialog_only_for_a_focused_modal_dialog)
{
    qvl_test_gui();
    EXPECT_EQ(find_modal_dialog(), nullptr); // nothing has the focus

    auto* frame = new wxFrame(nullptr, wxID_ANY, "frame");
    auto* frame_text = new wxTextCtrl(frame, wxID_ANY);
    frame->Show();
    frame_text->SetFocus();
    qvl_run_events(20);
    EXPECT_EQ(find_modal_dialog(), nullptr);

    {
        // This window has the focus and is a dialog, yet it was opened with Show(), so it must not
        // be found.
        wxDialog modeless(frame, wxID_ANY, "modeless");
        auto* modeless_text = new wxTextCtrl(&modeless, wxID_ANY);
        modeless.Show();
        modeless_text->SetFocus();
        qvl_run_events(20);
        EXPECT_EQ(find_modal_dialog(), nullptr);
    }
    {
        wxDialog modal(frame, wxID_ANY, "modal");
        // The text field sits in a panel, so the search has to climb more than one parent to reach
        // the dialog.
        auto* inner = new wxPanel(&modal);
        auto* modal_text = new wxTextCtrl(inner, wxID_ANY);
        wxDialog* found = nullptr;
        // ShowModal() blocks until EndModal(), so the check is queued beforehand and runs inside
        // the modal loop. The captured references stay valid because ShowModal() returns before
        // they go out of scope.
        modal.CallAfter([&] {
            modal_text->SetFocus();
            found = find_modal_dialog();
            modal.EndModal(wxID_OK);
        });
        modal.ShowModal();
        EXPECT_EQ(found, &modal);
    }
    // Destroy() only marks a top-level window for deletion; the events run afterwards let it
    // happen.
    frame->Destroy();
    qvl_run_events(10);
}

TEST(utils, quit_now_ends_the_process_with_status_0)
{
    // EXPECT_EXIT runs the call in a child process, so the test program itself goes on.
    EXPECT_EXIT(quit_now(), ::testing::ExitedWithCode(0), "");
}
