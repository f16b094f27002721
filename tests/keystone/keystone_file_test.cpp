// The keystone file: a layout written, read into a fresh editor and written
// again comes back the same, old and broken files are read as far as they
// can be and reported, and a failed save leaves the old file.
#include "tests/keystone/qvl_keystone_test.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/regex.h>

#include <clocale>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

using namespace qvl_test_colours;

namespace {

// The file's text without the widget ids, which every load renews.
std::string without_widget_ids(const std::string& text)
{
    wxString plain = wxString::FromUTF8(text);
    wxRegEx(" id=\"[0-9]+\"").ReplaceAll(&plain, "");
    return plain.utf8_string();
}

// A surface element of the grid size and precision whose first pivot has
// texture coordinates (u, 0), with the given number of pivots (by default
// as many as the grid holds).
std::string element_text(const std::string& u, int pivots, int precision, int stored_pivots = -1)
{
    std::string text = "<Keystone2Element iprecision=\"" + std::to_string(precision) + "\" inumpivots=\"" +
                       std::to_string(pivots) + "\" type=\"0\">";
    const int stored = stored_pivots < 0 ? pivots * pivots : stored_pivots;
    for (int i = 0; i < stored; ++i)
        text += "<Keystone2Pivot u_coord=\"" + (i == 0 ? u : std::string("0.5")) + "\" v_coord=\"0\"/>";
    return text + "</Keystone2Element>";
}

std::string layout_text(int version, const std::string& elements)
{
    return "<QuorvelleKeystone2File Version=\"" + std::to_string(version) + "\">" + elements +
           "</QuorvelleKeystone2File>";
}

// A small keystone file of the version holding one surface as element_text
// makes it.
std::string keystone_file_text(int version, const std::string& u, int pivots, int precision,
                               int stored_pivots = -1)
{
    return layout_text(version, element_text(u, pivots, precision, stored_pivots));
}

// The text with the value of the first attribute of the name after the
// first place of the anchor replaced.
std::string with_attribute(std::string text, const std::string& anchor, const std::string& name,
                           const std::string& value)
{
    const size_t start = text.find(" " + name + "=\"", text.find(anchor)) + name.size() + 3;
    return text.replace(start, text.find('"', start) - start, value);
}

class keystone_file_test : public qvl_keystone_test {};

} // namespace

TEST_F(keystone_file_test, a_layout_comes_back_the_same_from_its_file_and_from_a_packed_show)
{
    start(320, 240);
    show_colour(orange);
    keystone().beamers().set_value(2);
    keystone().build_panorama();
    keystone().create_element(_("Keystone"));
    qvl_keystone2element& stage = *keystone().elements().back();
    stage.inumpivots = 3;
    stage.build_grid();
    const char* const previous_locale = std::setlocale(LC_ALL, nullptr);
    const std::string locale = previous_locale ? previous_locale : "C";
    std::setlocale(LC_ALL, "C");
    stage.set_element_name(wxString::FromUTF8("Bühne 1"));
    qvl_keystone2pivot& moved = *stage.pivot(4);
    moved.store_state(0);
    moved.trans_x += 0.1f;
    moved.store_state(1);
    keystone().animation_controller().add_member(&moved);
    qvl_bitmask& mask = keystone().mask();
    std::vector<unsigned char> bytes(mask.pixel_bytes());
    for (int y = 100; y < 140; ++y)
        for (int x = 140; x < 180; ++x)
            std::fill_n(bytes.begin() + (static_cast<std::ptrdiff_t>(y) * 320 + x) * 4, 3, 0);
    mask.set_pixels(bytes);
    const std::vector<qvl_rgba> before = frame();

    ASSERT_TRUE(save("first.qvlkeystone2"));
    ASSERT_TRUE(load_fresh("first.qvlkeystone2"));
    ASSERT_TRUE(save("second.qvlkeystone2"));
    std::setlocale(LC_ALL, locale.c_str());
    const std::string first = qvl_read_file(path("first.qvlkeystone2"));
    EXPECT_NE(first.find("element_name=\"Bühne 1\""), std::string::npos);
    EXPECT_EQ(without_widget_ids(qvl_read_file(path("second.qvlkeystone2"))), without_widget_ids(first));
    ASSERT_EQ(keystone().elements().size(), 5u) << "two beamers, two soft edges, the stage";
    EXPECT_EQ(keystone().elements().back()->get_element_name(), wxString::FromUTF8("Bühne 1"));
    ASSERT_EQ(keystone().animation_controller().members().size(), 1u);
    EXPECT_EQ(keystone().elements().back()->pivot(4)->states().size(), 2u);
    const std::vector<qvl_rgba> after = frame();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(colours_near(before[i], after[i])) << "pixel " << i;
    EXPECT_EQ(at(after, 160, 120)[0], 0) << "the masked square";

    std::vector<qvl_filesaveable*> members(qvl_packedshow::member_count, nullptr);
    members[3] = &keystone();
    ASSERT_TRUE(qvl_packedshow::save(wxString::FromUTF8(path("show.qvlpacked")), members));
    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(path("show.qvlpacked")), entries, problem)) << problem;
    EXPECT_EQ(without_widget_ids(entries["qvl_saved.qvlkeystone2"]),
              without_widget_ids(qvl_read_file(path("second.qvlkeystone2"))));
}
// The show's state keeps a layout's file text, and sees its changes by its
// key, each printed a surface at a time over looks when the layout is large;
// surfaces removed or added between their parts start them again.
TEST_F(keystone_file_test, the_kept_text_and_key_of_a_large_layout_are_whole_also_when_surfaces_change_between_parts)
{
    start(320, 240);
    std::string elements;
    for (int i = 0; i < 200; ++i)
        elements += element_text("0", 4, 10);
    resources->write("large.qvlkeystone2", layout_text(qvl_keystone2::file_version, elements));
    ASSERT_TRUE(load_fresh("large.qvlkeystone2"));
    const struct {
        const char* name;
        std::function<std::optional<std::string>()> print;
        std::function<std::string()> whole;
    } prints[] = {
        {"text", [this] { return keystone().state_text(); },
         [this] {
             EXPECT_TRUE(save("saved.qvlkeystone2"));
             return qvl_read_file(path("saved.qvlkeystone2"));
         }},
        {"key", [this] { return keystone().state_key(); }, [this] { return keystone().layout_key(); }},
    };
    for (const auto& print : prints) {
        for (const bool removes : {true, false}) {
            SCOPED_TRACE(std::string(print.name) + (removes ? " removed" : " added"));
            std::optional<std::string> kept = print.print();
            if (removes)
                keystone().delete_element(keystone().elements().front());
            else
                keystone().create_element(_("Keystone"));
            while (!(kept = print.print())) {
            }
            EXPECT_EQ(*kept, print.whole());
        }
    }
    EXPECT_EQ(keystone().elements().size(), 200u);
}


TEST_F(keystone_file_test, old_files_convert_their_texture_coordinates_and_bad_sizes_are_limited)
{
    start(320, 240);
    const struct {
        int version;
        int pivots;
        int precision;
        double u;
        int pivots_read;
        int precision_read;
        size_t reports;
    } cases[] = {
        {1784, 2, 10, 1.0, 2, 10, 1},
        {1785, 2, 10, 0.625, 2, 10, 0},
        {2008, 9, 200, 0.625, 8, 128, 2},
        {2008, 1, 1, 0.625, 2, 2, 2},
    };
    for (const auto& c : cases) {
        resources->write("old.qvlkeystone2", keystone_file_text(c.version, "0.625", c.pivots, c.precision,
                                                                c.pivots_read * c.pivots_read));
        qvl_recorded_log log;
        ASSERT_TRUE(load("old.qvlkeystone2")) << c.version;
        ASSERT_EQ(keystone().elements().size(), 1u);
        const qvl_keystone2element& e = *keystone().elements()[0];
        EXPECT_EQ(e.inumpivots, c.pivots_read) << c.pivots;
        EXPECT_EQ(e.iprecision, c.precision_read) << c.precision;
        EXPECT_EQ(e.pivot_count(), static_cast<size_t>(c.pivots_read * c.pivots_read));
        EXPECT_NEAR(e.pivot(0)->get_texcoords().x, c.u, 1e-6) << c.version;
        EXPECT_EQ(log.lines.size(), c.reports) << c.version << " " << c.pivots;
        frame();
    }
}

TEST_F(keystone_file_test, a_file_without_a_layout_is_refused_and_the_layout_kept)
{
    start(320, 240);
    keystone().create_element(_("Softedge"));
    for (const char* text : {"just some words", "<QuorvelleSet_V2_0/>", ""}) {
        resources->write("foreign.qvlkeystone2", text);
        qvl_recorded_log log;
        EXPECT_FALSE(load("foreign.qvlkeystone2")) << text;
        EXPECT_EQ(log.lines.size(), 1u) << text;
        EXPECT_EQ(keystone().elements().size(), 2u) << text;
    }
    EXPECT_FALSE(load("missing.qvlkeystone2"));
    EXPECT_EQ(keystone().elements().size(), 2u);
}

TEST_F(keystone_file_test, a_save_that_cannot_be_written_reports_and_leaves_the_old_file)
{
    start(320, 240);
    const std::string old = "<QuorvelleKeystone2File Version=\"2008\"/>";
    resources->write("kept.qvlkeystone2", old);
    {
        qvl_recorded_log log;
        {
            const qvl_file_size_limit limit(64);
            EXPECT_FALSE(save("kept.qvlkeystone2"));
        }
        EXPECT_EQ(log.lines.size(), 1u) << "reported once: " << ::testing::PrintToString(log.texts());
    }
    EXPECT_EQ(qvl_read_file(path("kept.qvlkeystone2")), old);
}

TEST_F(keystone_file_test, a_noisy_mask_at_full_hd_comes_back_and_huge_masks_are_refused)
{
    start(1920, 1080);
    qvl_bitmask& mask = keystone().mask();
    ASSERT_EQ(mask.mask_width(), 1920);
    std::vector<unsigned char> noise(mask.pixel_bytes().size());
    std::mt19937 random(7);
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>(random());
    mask.set_pixels(noise);
    ASSERT_TRUE(save("noise.qvlkeystone2"));
    mask.clear();
    ASSERT_TRUE(load("noise.qvlkeystone2"));
    EXPECT_TRUE(keystone().mask().pixel_bytes() == noise) << "the packed pixels unpack to what was saved";

    const std::string huge = "<QuorvelleKeystone2File Version=\"2008\"><Bitmask width=\"65536\" height=\"16384\" "
                             "data=\"AAAA\"/></QuorvelleKeystone2File>";
    resources->write("huge.qvlkeystone2", huge);
    qvl_recorded_log log;
    EXPECT_TRUE(load("huge.qvlkeystone2"));
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(keystone().mask().mask_width(), 1920) << "the mask is kept";
    EXPECT_EQ(keystone().mask().mask_height(), 1080);
}

// A mask is refused, and the mask kept, when its stated size cannot be what
// its packed pixels hold: the room is never taken for a size that four bytes
// claim, and a side beyond an integer is not wrapped into range.
TEST_F(keystone_file_test, a_mask_its_pixels_cannot_fill_is_refused_before_taking_room_and_the_mask_kept)
{
    start(320, 240);
    qvl_bitmask& mask = keystone().mask();
    std::vector<unsigned char> bytes(mask.pixel_bytes());
    std::fill_n(bytes.begin(), 4000, 0);
    mask.set_pixels(bytes);
    // A 100 x 100 white mask as the file keeps it.
    mask.resize(100, 100);
    ASSERT_TRUE(save("white.qvlkeystone2"));
    const std::string white = qvl_read_file(path("white.qvlkeystone2"));
    mask.resize(320, 240);
    mask.set_pixels(bytes);
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"16384 x 16384 in four bytes", qvl_source_file("fuzz/corpus/keystone_file_fuzz/mask_short.xml")},
        {"a width beyond an integer", with_attribute(white, "<Bitmask", "width", "4294967396")},
        {"pixels of another size", with_attribute(white, "<Bitmask", "height", "99")},
        {"no pixels", with_attribute(white, "<Bitmask", "data", "")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resources->write("mask.qvlkeystone2", c.text);
        qvl_recorded_log log;
        const size_t growth = qvl_peak_memory_growth([&] { EXPECT_TRUE(load("mask.qvlkeystone2")); });
        EXPECT_LT(growth, size_t(64) << 20);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.texts()[0].find("The mask is kept"), std::string::npos) << log.texts()[0];
        EXPECT_EQ(keystone().mask().mask_width(), 320);
        EXPECT_EQ(keystone().mask().mask_height(), 240);
        EXPECT_TRUE(keystone().mask().pixel_bytes() == bytes);
    }
    resources->write("mask.qvlkeystone2", white);
    ASSERT_TRUE(load("mask.qvlkeystone2"));
    EXPECT_EQ(keystone().mask().mask_width(), 100) << "the mask the file holds whole";
}

// A surface that lacks pivots of its grid is left out, and the report names
// the file; a file of more surfaces, pivots or DMX fixture channels than a
// layout may hold is refused whole, by name, and the layout in use stays;
// one at the bounds loads whole.
TEST_F(keystone_file_test, surfaces_without_their_pivots_are_left_out_and_a_file_beyond_its_bounds_is_refused)
{
    start(320, 240);
    const auto repeated_elements = [](const std::string& element, int count) {
        std::string elements;
        for (int i = 0; i < count; ++i)
            elements += element;
        return elements;
    };
    const auto repeated = [&repeated_elements](const std::string& element, int count) {
        return layout_text(2008, repeated_elements(element, count));
    };
    const std::string file = path("many.qvlkeystone2");
    const struct {
        const char* name;
        std::string text;
        bool loads;
        size_t elements;
        std::vector<std::string> report;
    } cases[] = {
        {"the middle one of three lacks a pivot",
         layout_text(2008, element_text("0.5", 2, 10) + element_text("0.5", 2, 10, 3) + element_text("0.5", 2, 10)),
         true, 2,
         {"Keystone file " + file + ": cannot load keystone2 element",
          "Keystone file " + file + ": surface 2 (\"Element\") lacks pivots of its grid and is left out"}},
        {"2500 bare elements", qvl_source_file("fuzz/corpus/keystone_file_fuzz/bare_elements.xml"), false, 2,
         {"Cannot load the keystone file " + file + ": it holds more than 256 surfaces"}},
        {"257 whole surfaces", repeated(element_text("0.5", 2, 10), 257), false, 2,
         {"Cannot load the keystone file " + file + ": it holds more than 256 surfaces"}},
        {"256 whole surfaces", repeated(element_text("0.5", 2, 10), 256), true, 256, {}},
        {"65 surfaces of 8 x 8 pivots", repeated(element_text("0.5", 8, 10), 65), false, 256,
         {"Cannot load the keystone file " + file + ": it holds more than 4096 pivots"}},
        {"64 surfaces of 8 x 8 pivots", repeated(element_text("0.5", 8, 10), 64), true, 64, {}},
        {"2049 channels of DMX fixtures", repeated("<QVL_DMX_FixtureChannel/>", 2049), false, 64,
         {"Cannot load the keystone file " + file + ": it holds more than 2048 channels of DMX fixtures"}},
        {"2049 sub-fixtures of DMX fixtures", repeated("<QVL_DMX_SubFixture/>", 2049), false, 64,
         {"Cannot load the keystone file " + file + ": it holds more than 2048 sub-fixtures of DMX fixtures"}},
        // The output draws every surface's mesh in every frame: 256 surfaces
        // at the finest precision held each frame for seconds.
        {"9 surfaces at the finest precision, one stating more",
         layout_text(2008, repeated_elements(element_text("0.5", 2, 128), 8) +
                               element_text("0.5", 2, 999)),
         false, 64,
         {"Cannot load the keystone file " + file + ": its surfaces ask for 147456 mesh cells, more than 131072 in "
          "all (a precision's square each), which the output draws in every frame: lower their precisions"}},
        {"8 surfaces at the finest precision", repeated(element_text("0.5", 2, 128), 8), true, 8, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resources->write("many.qvlkeystone2", c.text);
        // Every report shows: the counts of earlier cases start again.
        set_setting("/stability/", "allerrcount", 0);
        qvl_recorded_log log;
        const size_t growth = qvl_peak_memory_growth([&] { EXPECT_EQ(load("many.qvlkeystone2"), c.loads); });
        EXPECT_EQ(keystone().elements().size(), c.elements);
        EXPECT_LT(growth, size_t(256) << 20);
        EXPECT_EQ(log.texts(), c.report);
        frame();
    }
}

// Values that are no finite numbers are refused as they are read: the pivot
// keeps the value of its fresh grid, the output shows the same picture and
// the file is saved without them. A number beyond what a layout holds
// refuses the whole file, which leaves the same picture.
TEST_F(keystone_file_test, nan_and_infinite_pivot_and_colour_values_are_refused)
{
    start(320, 240);
    show_colour(orange);
    ASSERT_EQ(keystone().elements().size(), 1u);
    const std::vector<qvl_rgba> before = frame();
    ASSERT_TRUE(colours_near(at(before, 160, 120), orange));
    ASSERT_TRUE(save("good.qvlkeystone2"));
    const std::string good = qvl_read_file(path("good.qvlkeystone2"));
    const struct {
        const char* anchor;
        const char* name;
        const char* value;
        bool loads;
    } cases[] = {
        {"<Pivot ", "transX", "nan", true},           {"<Keystone2Pivot", "transY", "inf", true},
        {"<Keystone2Pivot", "transX", "1e39", false}, {"<Keystone2Pivot", "r", "nan", true},
        {"<Keystone2Pivot", "a", "-inf", true},       {"<Keystone2Pivot", "u_coord", "nan", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        resources->write("bad.qvlkeystone2", with_attribute(good, c.anchor, c.name, c.value));
        ASSERT_EQ(load("bad.qvlkeystone2"), c.loads);
        const std::vector<qvl_rgba> after = frame();
        ASSERT_EQ(after.size(), before.size());
        size_t differing = 0;
        for (size_t i = 0; i < before.size(); ++i)
            differing += colours_near(before[i], after[i]) ? 0 : 1;
        EXPECT_EQ(differing, 0u);
        ASSERT_TRUE(save("again.qvlkeystone2"));
        const std::string again = qvl_read_file(path("again.qvlkeystone2"));
        EXPECT_EQ(again.find("nan"), std::string::npos);
        EXPECT_EQ(again.find("inf"), std::string::npos);
    }
}

// A file of a version this reader does not know, which would be read as an
// old file or as a new one by guess, and a file with a number no layout
// holds (a texture coordinate outside the picture among them), are refused with their name and reason: the layout that was loaded
// before stays on the output, its corner pulled in, where each file would
// show the plain surface or none.
TEST_F(keystone_file_test, an_unknown_version_or_a_number_beyond_a_layout_is_refused_and_the_layout_stays)
{
    start(320, 240);
    show_colour(orange);
    ASSERT_EQ(keystone().elements().size(), 1u);
    ASSERT_TRUE(save("plain.qvlkeystone2"));
    const std::string plain = qvl_read_file(path("plain.qvlkeystone2"));
    qvl_keystone2pivot& corner = *keystone().elements()[0]->pivot(3);
    corner.trans_x -= 0.3f;
    corner.trans_y -= 0.3f;
    ASSERT_TRUE(save("pulled.qvlkeystone2"));
    ASSERT_TRUE(load("pulled.qvlkeystone2"));
    const std::vector<qvl_rgba> before = frame();
    ASSERT_TRUE(colours_near(at(before, 160, 120), orange));
    ASSERT_EQ(at(before, 300, 220)[0], 0) << "the pulled corner leaves the output's corner";
    const struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"a negative version", with_attribute(plain, "<QuorvelleKeystone2File", "Version", "-2147483648"),
         "its version \"-2147483648\" is none this program knows (1 to 2008)"},
        {"a later version", with_attribute(plain, "<QuorvelleKeystone2File", "Version", "99999"),
         "its version \"99999\" is none this program knows (1 to 2008)"},
        {"a version that is no number", with_attribute(plain, "<QuorvelleKeystone2File", "Version", "v2"),
         "its version \"v2\" is none this program knows (1 to 2008)"},
        {"a texture coordinate", with_attribute(plain, "<Keystone2Pivot", "u_coord", "1e30"),
         "the number u_coord=\"1e30\" of Keystone2Pivot lies outside what a layout can hold (-0.2 to 1.2)"},
        {"a texture coordinate left of the picture", with_attribute(plain, "<Keystone2Pivot", "u_coord", "-1"),
         "the number u_coord=\"-1\" of Keystone2Pivot lies outside what a layout can hold (-0.2 to 1.2)"},
        {"a texture coordinate below the picture", with_attribute(plain, "<Keystone2Pivot", "v_coord", "1.5"),
         "the number v_coord=\"1.5\" of Keystone2Pivot lies outside what a layout can hold (0 to 1)"},
        {"a surface's place", with_attribute(plain, "<Pivot ", "transY", "-20000"),
         "the number transY=\"-20000\" of Pivot lies outside what a layout can hold (-10000 to 10000)"},
        {"the fuzz seed", qvl_source_file("fuzz/corpus/keystone_file_fuzz/garbage_version.xml"),
         "its version \"-999999999\" is none this program knows (1 to 2008)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resources->write("damaged.qvlkeystone2", c.text);
        qvl_recorded_log log;
        EXPECT_FALSE(load("damaged.qvlkeystone2"));
        EXPECT_EQ(log.texts(), std::vector<std::string>{"Cannot load the keystone file " + path("damaged.qvlkeystone2") +
                                                        ": " + c.reason});
        const std::vector<qvl_rgba> after = frame();
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < before.size(); ++i)
            ASSERT_TRUE(colours_near(before[i], after[i])) << "pixel " << i;
    }
}

// A soft edge stored without its curve draws its ramp from the default
// curve, as a new soft edge does; that is reported.
TEST_F(keystone_file_test, a_soft_edge_without_its_curve_gets_the_default_curve)
{
    start(320, 240);
    show_colour(orange);
    keystone().create_element(_("Softedge"));
    const std::vector<qvl_rgba> before = frame();
    ASSERT_TRUE(save("edge.qvlkeystone2"));
    std::string text = qvl_read_file(path("edge.qvlkeystone2"));
    const size_t curve = text.find("<SplineCurve>");
    const std::string curve_end = "</SplineCurve>";
    ASSERT_NE(curve, std::string::npos);
    text.erase(curve, text.find(curve_end, curve) + curve_end.size() - curve);
    resources->write("bare_edge.qvlkeystone2", text);
    qvl_recorded_log log;
    ASSERT_TRUE(load("bare_edge.qvlkeystone2"));
    const std::vector<std::string> lines = log.texts();
    EXPECT_EQ(lines, std::vector<std::string>{"Keystone file " + path("bare_edge.qvlkeystone2") +
                                              ": Keystone element \"Element\": a soft edge without its curve, "
                                              "using the default curve"});
    const std::vector<qvl_rgba> after = frame();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i)
        ASSERT_TRUE(colours_near(before[i], after[i])) << "pixel " << i;
    ASSERT_TRUE(save("edge_again.qvlkeystone2"));
    EXPECT_NE(qvl_read_file(path("edge_again.qvlkeystone2")).find("<SplineCurve"), std::string::npos);
}
