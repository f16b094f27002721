// The keystone file: a layout written, read into a fresh editor and written
// again comes back the same, old and broken files are read as far as they
// can be and reported, and a failed save leaves the old file.
#include "tests/keystone/qvl_keystone_test.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"

#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/regex.h>

#include <clocale>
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

// A small keystone file of the version holding one 2 x 2 surface whose
// first pivot has texture coordinates (u, 0) and whose grid size and
// precision are as given.
std::string keystone_file_text(int version, const std::string& u, int pivots, int precision)
{
    std::string text = "<QuorvelleKeystone2File Version=\"" + std::to_string(version) + "\">"
                       "<Keystone2Element iprecision=\"" + std::to_string(precision) + "\" inumpivots=\"" +
                       std::to_string(pivots) + "\" type=\"0\">";
    for (int i = 0; i < pivots * pivots; ++i)
        text += "<Keystone2Pivot u_coord=\"" + (i == 0 ? u : std::string("0.5")) + "\" v_coord=\"0\"/>";
    return text + "</Keystone2Element></QuorvelleKeystone2File>";
}

class keystone_file_test : public qvl_keystone_test {
protected:
    std::string path(const std::string& name) const { return resources->folder() + "/" + name; }

    bool save(const std::string& name) { return keystone().save_file(wxFileName(wxString::FromUTF8(path(name)))); }
    bool load(const std::string& name) { return keystone().load_file(wxFileName(wxString::FromUTF8(path(name)))); }

    // Reads the file into a fresh editor.
    bool load_fresh(const std::string& name)
    {
        qvl_widgetregistry::instance()->queue_delete(qvl_ptr<qvl_widget>(editor));
        qvl_widgetregistry::instance()->delete_queued();
        editor = new qvl_editor;
        bring_to_front(editor);
        return load(name);
    }
};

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
        {2008, 1, 1, 0.625, 2, 2, 3}, // and the missing pivots
    };
    for (const auto& c : cases) {
        resources->write("old.qvlkeystone2", keystone_file_text(c.version, "0.625", c.pivots, c.precision));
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
        EXPECT_EQ(log.lines.size(), 1u) << "reported once";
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
