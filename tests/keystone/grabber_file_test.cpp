// DMX grabbers in the keystone file: a layout of grabbers and a surface
// comes back the same and in its order; sizes from a file that no card can
// grab switch grabbing off with one report; a grabber's duplicate is a
// surface on its rectangle.
#include "tests/keystone/qvl_grabber_test.h"
#include "tests/support/qvl_boxing_log.h"
#include "tests/support/qvl_dialog_counter.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_settings.h"
#include "mixer/qvl_editor.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/regex.h>

#include <algorithm>
#include <clocale>
#include <optional>
#include <string>

namespace {

// The file's text without the widget ids, which every load renews.
std::string grabber_file_without_ids(const std::string& text)
{
    wxString plain = wxString::FromUTF8(text);
    wxRegEx(" id=\"[0-9]+\"").ReplaceAll(&plain, "");
    return plain.utf8_string();
}

const char* const four_by_two_patch =
    "<Quorvelle_DMXPatch><Section SizeX=\"4\" SizeY=\"2\" InFormat=\"RGBA\" OutFormat=\"RGBW\">"
    "<Pixel X=\"0\" Y=\"0\" InputOffset=\"0\" OutputOffset=\"0\"/>"
    "<Pixel X=\"3\" Y=\"1\" InputOffset=\"28\" OutputOffset=\"40\"/>"
    "</Section></Quorvelle_DMXPatch>";

class grabber_file_test : public qvl_grabber_test {
protected:
    qvl_keystone2grabber_dmx* dmx_at(size_t i) const
    {
        return dynamic_cast<qvl_keystone2grabber_dmx*>(keystone().elements().at(i).get());
    }
};

// An Art-Net grabber's element of the size.
std::string artnet_grabber_text(const std::string& size_x, const std::string& size_y,
                                const std::string& start_universe = "3")
{
    return "<QuorvelleKeystone2File Version=\"2008\"><Keystone2Grabber_DMX dmx_sendtype=\"1\" dmx_start_value=\"" +
           start_universe + "\" size_x=\"" + size_x + "\" size_y=\"" + size_y + "\"/></QuorvelleKeystone2File>";
}

// A DMX-mode grabber's element whose fixture has the matrix.
std::string dmx_grabber_text(const std::string& matrix_width, const std::string& matrix_height)
{
    return "<QuorvelleKeystone2File><Keystone2Grabber_DMX dmx_sendtype=\"0\"><QVL_DMX_Fixture Matrix_XSiyze=\"" +
           matrix_width + "\" Matrix_YSiyze=\"" + matrix_height + "\"/></Keystone2Grabber_DMX></QuorvelleKeystone2File>";
}

} // namespace

TEST_F(grabber_file_test, grabbers_and_a_surface_come_back_the_same_and_in_their_order)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& dmx = create_dmx_grabber();
    keystone().create_element(_("Keystone"));
    qvl_keystone2grabber_dmx& artnet = create_artnet_grabber(4, 2);
    keystone().delete_element(keystone().elements().front());
    ASSERT_EQ(keystone().elements().size(), 3u);

    dmx.fixture.name = wxString::FromUTF8("Bühne");
    dmx.fixture.matrix_width = 2;
    dmx.fixture.subfixtures.resize(2);
    dmx.fixture.subfixtures[1].channels.resize(3);
    dmx.fixture.subfixtures[1].channels[2].value_type = qvl_dmx_fixturechannel::blue;
    dmx.set_grab_size(2, 1);
    dmx.start_value = 17;
    place(dmx, 0.1, 0.2, 0.3, 0.25);
    resources->write("patch.qvldmxpatch", four_by_two_patch);
    artnet.patch_readfile(wxString::FromUTF8(path("patch.qvldmxpatch")));
    ASSERT_TRUE(artnet.patch.has_table());
    artnet.colour_matrix().damp_up().set_value(250);
    artnet.colour_matrix().curve_control(qvl_colormatrix_control::curve_green).point(1).trans_y = 0.75f;

    const char* const previous_locale = std::setlocale(LC_ALL, nullptr);
    const std::string locale = previous_locale ? previous_locale : "C";
    std::setlocale(LC_ALL, "C");
    ASSERT_TRUE(save("first.qvlkeystone2"));
    ASSERT_TRUE(load_fresh("first.qvlkeystone2"));
    ASSERT_TRUE(save("second.qvlkeystone2"));
    std::setlocale(LC_ALL, locale.c_str());

    const std::string first = qvl_read_file(path("first.qvlkeystone2"));
    EXPECT_EQ(grabber_file_without_ids(qvl_read_file(path("second.qvlkeystone2"))), grabber_file_without_ids(first));
    EXPECT_NE(first.find("Name=\"Bühne\""), std::string::npos);
    ASSERT_EQ(keystone().elements().size(), 3u);
    ASSERT_NE(dmx_at(0), nullptr);
    EXPECT_EQ(dmx_at(1), nullptr);
    ASSERT_NE(dmx_at(2), nullptr);
    EXPECT_EQ(dmx_at(0)->fixture.name, wxString::FromUTF8("Bühne"));
    EXPECT_EQ(dmx_at(0)->start_value, 17);
    EXPECT_EQ(dmx_at(0)->type, qvl_keystone2element::type_grabber_dmx);
    int32_t width = 0;
    int32_t height = 0;
    dmx_at(0)->get_grab_size(width, height);
    EXPECT_EQ(width, 2) << "DMX mode: the fixture's matrix";
    EXPECT_EQ(dmx_at(2)->send_type, qvl_keystone2grabber_dmx::send_artnet);
    EXPECT_TRUE(dmx_at(2)->patch.has_table());
    EXPECT_EQ(dmx_at(2)->patch.output_size(), 44);
    EXPECT_EQ(dmx_at(2)->colour_matrix().damp_up().get_int_value(), 250);
}
// A layout at every count bound at once, read from a file: a DMX grabber
// whose fixture holds the most sub-fixtures and channels, and surfaces of 4 x
// 4 pivots up to the most surfaces and pivots. It is saved, and the file
// loads back the same: written with all of their attributes, the channels
// fit the file's bound on elements and attributes (16,384 of them, loaded
// from a file of few attributes, made a layout that could not be saved, nor
// loaded back from the show's state).
TEST_F(grabber_file_test, a_layout_read_at_all_of_its_count_bounds_is_saved_and_loads_back_the_same)
{
    start(320, 240);
    const int64_t pixels = qvl_keystone2::most_file_fixture_channels;
    std::string subfixtures;
    for (int64_t p = 0; p < pixels; ++p)
        subfixtures += "<QVL_DMX_SubFixture><QVL_DMX_FixtureChannel ValueType=\"1\"/></QVL_DMX_SubFixture>";
    std::string text = "<QuorvelleKeystone2File Version=\"2008\"><Keystone2Grabber_DMX dmx_sendtype=\"0\">"
                       "<QVL_DMX_Fixture Matrix_XSiyze=\"" +
                       std::to_string(pixels) + "\" Matrix_YSiyze=\"1\">" + subfixtures +
                       "</QVL_DMX_Fixture></Keystone2Grabber_DMX>";
    const int side = 4;
    const int surfaces = std::min<int>(qvl_keystone2::most_file_elements - 1,
                                       int(qvl_keystone2::most_file_pivots) / (side * side) - 1);
    std::string pivots;
    for (int i = 0; i < side * side; ++i)
        pivots += "<Keystone2Pivot u_coord=\"" + std::to_string(i % side / double(side - 1)) + "\" v_coord=\"" +
                  std::to_string(i / side / double(side - 1)) + "\"/>";
    for (int i = 0; i < surfaces; ++i)
        text += "<Keystone2Element inumpivots=\"" + std::to_string(side) + "\" type=\"0\">" + pivots +
                "</Keystone2Element>";
    resources->write("bounds.qvlkeystone2", text + "</QuorvelleKeystone2File>");
    ASSERT_TRUE(load_fresh("bounds.qvlkeystone2"));
    ASSERT_EQ(keystone().elements().size(), size_t(surfaces + 1));
    ASSERT_NE(dmx_at(0), nullptr);
    EXPECT_EQ(dmx_at(0)->fixture.subfixtures.size(), size_t(pixels));
    ASSERT_TRUE(save("first.qvlkeystone2"));
    ASSERT_TRUE(load_fresh("first.qvlkeystone2"));
    ASSERT_TRUE(save("second.qvlkeystone2"));
    EXPECT_EQ(grabber_file_without_ids(qvl_read_file(path("second.qvlkeystone2"))),
              grabber_file_without_ids(qvl_read_file(path("first.qvlkeystone2"))));
    EXPECT_EQ(dmx_at(0)->fixture.subfixtures.size(), size_t(pixels));
}

// The layout's key holds a grabber's fixture and patch by the numbers of
// their changes, not their elements: the same while they stay (a Cancel in
// "Define Fixture" too), another after the dialog's OK or a patch read. The
// show's state keeps the text a save writes, fixture and patch included.
TEST_F(grabber_file_test, the_layouts_key_follows_the_grabbers_fixtures_and_patches_and_the_state_keeps_them)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& dmx = create_dmx_grabber();
    qvl_keystone2grabber_dmx& artnet = create_artnet_grabber(4, 2);
    const auto define = [&](int answer, int channels_after) {
        wxTEST_DIALOG(qvl_dialogdmxgrabber::open_layout_dialog(dmx),
                      qvl_expect_layout([=](qvl_dialogdmxgrabber& dialog) {
                          dialog.matrix_width->SetValue(2);
                          dialog.matrix_height->SetValue(1);
                          dialog.channels_after->SetValue(channels_after);
                          return answer;
                      }));
    };
    define(wxID_OK, 1);
    ASSERT_TRUE(save("grabbers.qvlkeystone2"));
    const std::string key = keystone().layout_key();
    EXPECT_EQ(keystone().layout_key(), key) << "the same layout, the same key";
    EXPECT_EQ(key.find("QVL_DMX_FixtureChannel"), std::string::npos) << "no fixture printed";
    EXPECT_FALSE(keystone().has_unsaved_changes());
    std::optional<std::string> kept;
    while (!(kept = keystone().state_text())) {
    }
    const std::string saved = qvl_read_file(path("grabbers.qvlkeystone2"));
    EXPECT_NE(saved.find("QVL_DMX_FixtureChannel"), std::string::npos);
    EXPECT_EQ(*kept, saved);

    define(wxID_CANCEL, 2);
    EXPECT_EQ(keystone().layout_key(), key);
    EXPECT_FALSE(keystone().has_unsaved_changes());
    define(wxID_OK, 2);
    const std::string defined = keystone().layout_key();
    EXPECT_NE(defined, key);
    EXPECT_TRUE(keystone().has_unsaved_changes());
    resources->write("patch.qvldmxpatch", four_by_two_patch);
    artnet.patch_readfile(wxString::FromUTF8(path("patch.qvldmxpatch")));
    ASSERT_TRUE(artnet.patch.has_table());
    EXPECT_NE(keystone().layout_key(), defined);
    ASSERT_TRUE(save("patched.qvlkeystone2"));
    while (!(kept = keystone().state_text())) {
    }
    const std::string patched = qvl_read_file(path("patched.qvlkeystone2"));
    EXPECT_NE(patched.find("Quorvelle_DMXPatch"), std::string::npos);
    EXPECT_EQ(*kept, patched);
}


TEST_F(grabber_file_test, an_artnet_grabber_without_a_patch_keeps_none)
{
    start(320, 240);
    create_artnet_grabber(10, 10);
    ASSERT_TRUE(save("plain.qvlkeystone2"));
    EXPECT_EQ(qvl_read_file(path("plain.qvlkeystone2")).find("Quorvelle_DMXPatch"), std::string::npos);
    ASSERT_TRUE(load_fresh("plain.qvlkeystone2"));
    ASSERT_NE(dmx_at(1), nullptr);
    EXPECT_FALSE(dmx_at(1)->patch.has_element());
    EXPECT_FALSE(dmx_at(1)->patch.has_table());
}

TEST_F(grabber_file_test, grab_sizes_no_card_can_grab_switch_grabbing_off_with_one_report)
{
    start(320, 240);
    for (const std::string& text : {artnet_grabber_text("-1", "4"), artnet_grabber_text("100000", "4"),
                                    artnet_grabber_text("4096", "4097"), dmx_grabber_text("65536", "16384")}) {
        resources->write("huge.qvlkeystone2", text);
        qvl_recorded_log log;
        ASSERT_TRUE(load("huge.qvlkeystone2")) << text;
        EXPECT_EQ(log.texts().size(), 1u) << text;
        ASSERT_NE(dmx_at(0), nullptr);
        int32_t width = -1;
        int32_t height = -1;
        dmx_at(0)->get_grab_size(width, height);
        EXPECT_EQ(width, 0) << text;
        EXPECT_EQ(height, 0) << text;
        step();
        EXPECT_TRUE(dmx_at(0)->frame_pixels().empty()) << text;
    }
}

// A grab's pixels go out as R, G, B on the Art-Net universes from the start
// universe to 255, or one channel each at the least on the DMX universe: a
// file that asks for more is refused by name and grabs nothing, so its
// frames cost no more than what can be sent.
TEST_F(grabber_file_test, a_grab_larger_than_its_universes_carry_is_refused_naming_the_file)
{
    start(320, 240);
    const struct {
        std::string text;
        int32_t width;
        int32_t height;
        const char* refusal;
    } cases[] = {
        {artnet_grabber_text("209", "209", "0"), 209, 209, nullptr},
        {artnet_grabber_text("210", "209", "0"), 0, 0, "a grab of 210 x 209 pixels needs 131670 bytes"},
        {artnet_grabber_text("32", "32", "250"), 32, 32, nullptr},
        {artnet_grabber_text("33", "32", "250"), 0, 0, "Art-Net universes 250 to 255 carry"},
        {artnet_grabber_text("4096", "4096", "1"), 0, 0, "a grab of 4096 x 4096 pixels"},
        {artnet_grabber_text("4", "4", "300"), 0, 0, "start universe 300 is none of the Art-Net universes"},
        {artnet_grabber_text("4", "4", "-1"), 0, 0, "start universe -1 is none of the Art-Net universes"},
        {dmx_grabber_text("32", "16"), 32, 16, nullptr},
        {dmx_grabber_text("27", "19"), 0, 0, "a grab of 27 x 19 pixels is more than the 512 channels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        resources->write("sized.qvlkeystone2", c.text);
        qvl_recorded_log log;
        const size_t growth = qvl_peak_memory_growth([&] {
            ASSERT_TRUE(load("sized.qvlkeystone2"));
            step();
        });
        EXPECT_LT(growth, size_t(64) << 20);
        ASSERT_NE(dmx_at(0), nullptr);
        int32_t width = -1;
        int32_t height = -1;
        dmx_at(0)->get_grab_size(width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_EQ(dmx_at(0)->frame_pixels().size(), size_t(c.width) * c.height * 4);
        const std::vector<std::string> lines = log.texts();
        if (!c.refusal) {
            EXPECT_TRUE(lines.empty()) << lines.front();
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].find("Keystone file " + path("sized.qvlkeystone2") + ": DMX Grabber"), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.refusal), std::string::npos) << lines[0];
    }
}

// The DMX grabbers of one layout together grab at most what the universes
// carry: 43690 pixels as R, G, B on all Art-Net universes, 512 on the DMX
// universe. In file order, a grabber past that grabs nothing and is named
// once; loading the layout again counts none of the layout it replaces. A
// layout of the most grabbers at the largest grab costs one grab.
TEST_F(grabber_file_test, a_layouts_grabbers_together_grab_at_most_what_the_universes_carry)
{
    start(320, 240);
    const int artnet = qvl_keystone2grabber_dmx::send_artnet;
    const int dmx = qvl_keystone2grabber_dmx::send_dmx;
    std::vector<file_grabber> most(256, {"Wall", artnet, 0, 257, 170});
    most.front().name = "First";
    const struct {
        std::vector<file_grabber> grabbers;
        std::vector<bool> refused;
    } cases[] = {
        {{{"A", artnet, 0, 170, 128}, {"B", artnet, 128, 170, 128}, {"C", artnet, 200, 16, 16},
          {"D", artnet, 255, 10, 17}},
         {false, false, true, false}},
        {{{"E", dmx, 0, 16, 16}, {"F", dmx, 256, 16, 16}, {"G", dmx, 0, 1, 1}, {"H", artnet, 1, 4, 4}},
         {false, false, true, false}},
        {most, [] {
             std::vector<bool> refused(256, true);
             refused.front() = false;
             return refused;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.grabbers.front().name);
        resources->write("grabbers.qvlkeystone2", grabber_layout(c.grabbers));
        for (int load_count = 1; load_count <= 2; ++load_count) {
            SCOPED_TRACE(load_count);
            qvl_recorded_log log;
            const size_t growth = qvl_peak_memory_growth([&] {
                ASSERT_TRUE(load("grabbers.qvlkeystone2"));
                step();
            });
            // 256 grabbers each at its largest grab took 1.9 GB; one grab
            // of the bound takes a few MB, the sanitizers' own besides.
            EXPECT_LT(growth, size_t(128) << 20);
            std::vector<std::string> named;
            for (size_t i = 0; i < c.grabbers.size(); ++i) {
                const file_grabber& g = c.grabbers[i];
                ASSERT_NE(dmx_at(i), nullptr);
                int32_t width = -1;
                int32_t height = -1;
                dmx_at(i)->get_grab_size(width, height);
                EXPECT_EQ(width, c.refused[i] ? 0 : g.width) << g.name;
                EXPECT_EQ(height, c.refused[i] ? 0 : g.height) << g.name;
                EXPECT_EQ(dmx_at(i)->frame_pixels().size(), size_t(width) * height * 4) << g.name;
                if (c.refused[i])
                    named.push_back("Keystone file " + path("grabbers.qvlkeystone2") + ": DMX Grabber \"" + g.name +
                                    "\": a grab of " + std::to_string(g.width) + " x " + std::to_string(g.height) +
                                    " pixels does not fit into");
            }
            // One line each, as far as the log takes a text repeated many
            // times over.
            const std::vector<std::string> lines = log.texts();
            ASSERT_LE(lines.size(), named.size());
            if (named.size() == 1 || (!named.empty() && load_count == 1)) {
                ASSERT_FALSE(lines.empty());
            }
            for (size_t i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines[i].rfind(named[i], 0), 0u) << lines[i];
        }
    }
}

// A patch in a keystone file with a pixel past the grab: that pixel is left
// out with one line naming the file, the others are applied and the patch
// is stored again as it came.
TEST_F(grabber_file_test, a_stored_patch_pixel_past_the_grab_is_left_out_and_the_rest_applied)
{
    start(320, 240);
    const std::string patch = "<Quorvelle_DMXPatch><Section SizeX=\"4\" SizeY=\"2\" InFormat=\"RGBA\" "
                              "OutFormat=\"RGBW\"><Pixel X=\"0\" Y=\"0\" InputOffset=\"0\" OutputOffset=\"0\"/>"
                              "<Pixel X=\"1\" Y=\"0\" InputOffset=\"2147483644\" OutputOffset=\"4\"/>"
                              "</Section></Quorvelle_DMXPatch>";
    std::string text = artnet_grabber_text("4", "2");
    text.replace(text.find("/></QuorvelleKeystone2File>"), std::string::npos,
                 ">" + patch + "</Keystone2Grabber_DMX></QuorvelleKeystone2File>");
    resources->write("patched.qvlkeystone2", text);
    qvl_recorded_log log;
    ASSERT_TRUE(load("patched.qvlkeystone2"));
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("DMX patch " + path("patched.qvlkeystone2") + ": 1 of its pixels lie past the grab", 0),
              0u)
        << lines[0];
    ASSERT_NE(dmx_at(0), nullptr);
    ASSERT_EQ(dmx_at(0)->patch.entries().size(), 1u);
    EXPECT_EQ(dmx_at(0)->patch.output_size(), 4);
    for (int i = 0; i < 3; ++i)
        step();
    EXPECT_TRUE(dmx_at(0)->patch.has_table()) << "applied frame after frame";
    ASSERT_TRUE(save("saved.qvlkeystone2"));
    EXPECT_NE(qvl_read_file(path("saved.qvlkeystone2")).find("InputOffset=\"2147483644\""), std::string::npos);
}

// A start universe set later, so that the grab no longer fits: what lies
// beyond universe 255 is not sent, and that is said once.
TEST_F(grabber_file_test, an_artnet_block_that_runs_past_universe_255_is_cut_and_reported_once)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& grabber = create_artnet_grabber(200, 2);
    qvl_keystone2element::select(&grabber);
    keystone().show_dmx_grabber_panel();
    wxTEST_DIALOG(qvl_dialogdmxgrabber::open_layout_dialog(grabber), qvl_expect_layout([](qvl_dialogdmxgrabber& dialog) {
                      dialog.start_channel->SetValue(254);
                      return wxID_OK;
                  }));
    ASSERT_EQ(grabber.start_value, 254);
    qvl_dialog_counter boxes;
    qvl_boxing_log log;
    for (int i = 0; i < 3; ++i)
        step();
    wxLog::FlushActive();
    EXPECT_EQ(boxes.count, 0) << "met in the frame step: the log, no box";
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("its 1200 bytes do not fit into the Art-Net universes 254 to 255; only the first 1024"),
              std::string::npos)
        << lines[0];
}

TEST_F(grabber_file_test, a_grabbers_duplicate_is_a_surface_on_its_four_pivots)
{
    start(320, 240);
    qvl_keystone2grabber_dmx& grabber = create_dmx_grabber();
    place(grabber, 0.1, 0.2, 0.3, 0.25);
    grabber.keep_rectangle();
    qvl_keystone2element::select(&grabber);
    keystone().show_dmx_grabber_panel();
    keystone().duplicate_selected_element();
    ASSERT_EQ(keystone().elements().size(), 3u);
    const qvl_keystone2element& copy = *keystone().elements().back();
    EXPECT_EQ(dynamic_cast<const qvl_keystone2grabber*>(&copy), nullptr);
    EXPECT_EQ(copy.type, qvl_keystone2element::type_plain);
    ASSERT_EQ(copy.pivot_count(), 4u);
    EXPECT_FLOAT_EQ(copy.trans_x, grabber.trans_x);
    EXPECT_FLOAT_EQ(copy.trans_y, grabber.trans_y);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(copy.pivot(i)->trans_x, grabber.pivot(i)->trans_x) << i;
        EXPECT_FLOAT_EQ(copy.pivot(i)->trans_y, grabber.pivot(i)->trans_y) << i;
    }
}
