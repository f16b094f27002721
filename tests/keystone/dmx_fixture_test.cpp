// DMX fixture files: every field comes back as it was written, texts in
// UTF-8 whatever the locale, and files that hold no fixture, or more
// channels than a file holds, are reported and change nothing.
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_settings.h"
#include "keystone/qvl_dmx_fixture.h"
#include "keystone/qvl_fixturesaver.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <clocale>
#include <string>

namespace {

class dmx_fixture_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings outlive a single test, so the error count and the last error are set back
        // before each one.
        qvl_use<qvl_settings> settings;
        settings->set_int("/stability/", "allerrcount", 0);
        settings->set_string("/stability/", "lasterror", "noerror");
    }

    wxString path(const char* name) const { return wxString::FromUTF8(resources.folder() + "/" + name); }

    // The fixture's element as text.
    static std::string element_text(const qvl_dmx_fixture& fixture)
    {
        // write_xml adds the fixture's element to a parent, so a throwaway parent takes it and its
        // first child is printed. Comparing two such texts compares everything write_xml writes; a
        // field it leaves out would go unnoticed.
        TiXmlElement holder("holder");
        fixture.write_xml(holder);
        TiXmlPrinter printer;
        holder.FirstChildElement()->Accept(&printer);
        return printer.Str();
    }

    qvl_temp_resources resources;
};

// A fixture with every field set, names outside ASCII among them.
qvl_dmx_fixture full_fixture()
{
    qvl_dmx_fixture fixture;
    fixture.manufacturer = wxString::FromUTF8("Lichtwerk Köln");
    fixture.id_code = 7;
    fixture.homepage = "https://lights.example";
    fixture.short_name = "LW";
    fixture.name = wxString::FromUTF8("Bühne");
    fixture.weight = 12;
    fixture.power = 300;
    fixture.comment = wxString::FromUTF8("über der Bühne");
    fixture.matrix_width = 2;
    fixture.matrix_height = 1;
    fixture.matrix_dmx_start = 10;
    // Two sub-fixtures for a matrix of 2 x 1, with four channels each, eight channels in all.
    for (int i = 0; i < 2; ++i) {
        qvl_dmx_subfixture pixel;
        pixel.name = wxString::FromUTF8(i ? "rechts" : "links ä");
        for (int32_t type = 0; type < 4; ++type) {
            qvl_dmx_fixturechannel channel;
            channel.name = wxString::FromUTF8("Kanal ß");
            channel.value_type = type;
            // Defaults run from 1 to 4 along with the types 0 to 3, so channels read in the wrong
            // order would give a different text.
            channel.default_value = 1 + type;
            channel.hilite_value = 2;
            channel.deflection_value = 3;
            channel.is_16_bit = true;
            channel.low_byte = 4;
            channel.fixture_type = 5;
            channel.constant = true;
            // The flags differ from channel to channel: htp is set for types 0 and 2, invert for 3
            // alone and centre for 1 alone. Swapping two of them on reading would therefore show.
            channel.htp = type % 2 == 0;
            channel.crossfade = true;
            channel.invert = type == 3;
            channel.range_name = "full";
            channel.start = 0;
            channel.end = 255;
            channel.use_for_auto_menus = true;
            channel.centre = type == 1;
            pixel.channels.push_back(channel);
        }
        fixture.subfixtures.push_back(pixel);
    }
    return fixture;
}

} // namespace

TEST_F(dmx_fixture_test, a_fixture_file_comes_back_field_for_field_in_any_locale)
{
    const char* const previous = std::setlocale(LC_ALL, nullptr);
    // The text setlocale returns may be overwritten by the next call, so it is copied before the
    // locale changes.
    const std::string locale = previous ? previous : "C";
    // Both writing and reading happen in the plain "C" locale, where a conversion that went
    // through the locale could not carry the umlauts.
    std::setlocale(LC_ALL, "C");
    const qvl_dmx_fixture written = full_fixture();
    wxString problem;
    ASSERT_TRUE(written.save_file(path("bühne.qvl_dmx_fixture"), problem)) << problem;
    qvl_dmx_fixture read;
    const bool loaded = read.load_file(path("bühne.qvl_dmx_fixture"), problem);
    // The locale is put back before the result is asserted, because a failed ASSERT leaves the
    // test at once.
    std::setlocale(LC_ALL, locale.c_str());
    ASSERT_TRUE(loaded) << problem;
    EXPECT_EQ(element_text(read), element_text(written));
    EXPECT_EQ(read.name, wxString::FromUTF8("Bühne"));
    EXPECT_EQ(read.subfixtures.at(1).channels.at(3).name, wxString::FromUTF8("Kanal ß"));
    // The raw bytes are checked as well: a writer and a reader that changed an attribute's name
    // together would still agree with each other, but could no longer read existing files. The
    // spelling "Siyze" is part of the format.
    const std::string file = qvl_read_file(resources.folder() + "/bühne.qvl_dmx_fixture");
    EXPECT_NE(file.find("Matrix_XSiyze=\"2\""), std::string::npos);
    EXPECT_NE(file.find("Matrix_YSiyze=\"1\""), std::string::npos);
    EXPECT_NE(file.find("Name=\"Bühne\""), std::string::npos);
}

// A fixture's sub-fixtures are its elements of that name, and a
// sub-fixture's channels its elements of theirs: other elements among them
// are none, so that the bounds on both count what is read.
TEST_F(dmx_fixture_test, only_elements_of_their_names_are_sub_fixtures_and_channels)
{
    // The channel of type 3 sits inside a foreign element and belongs to no sub-fixture. What
    // remains is one sub-fixture with channels of types 1 and 2, and one without channels.
    resources.write("other.qvl_dmx_fixture",
                    "<QVL_DMX_Fixture Name=\"f\" Matrix_XSiyze=\"3\">"
                    "<Comment/>"
                    "<QVL_DMX_SubFixture Name=\"a\"><QVL_DMX_FixtureChannel Name=\"r\" ValueType=\"1\"/>"
                    "<Unrelated/><QVL_DMX_FixtureChannel ValueType=\"2\"/></QVL_DMX_SubFixture>"
                    "<Other><QVL_DMX_FixtureChannel ValueType=\"3\"/></Other>"
                    "<QVL_DMX_SubFixture/>"
                    "<Empty/>"
                    "</QVL_DMX_Fixture>");
    qvl_dmx_fixture read;
    wxString problem;
    ASSERT_TRUE(read.load_file(path("other.qvl_dmx_fixture"), problem)) << problem;
    ASSERT_EQ(read.subfixtures.size(), 2u);
    EXPECT_EQ(read.subfixtures[0].name, "a");
    ASSERT_EQ(read.subfixtures[0].channels.size(), 2u);
    EXPECT_EQ(read.subfixtures[0].channels[0].value_type, 1);
    EXPECT_EQ(read.subfixtures[0].channels[1].value_type, 2);
    EXPECT_TRUE(read.subfixtures[1].channels.empty());
    // The width is taken from its attribute and not from the number of sub-fixtures, which is two
    // here.
    EXPECT_EQ(read.matrix_width, 3);
    EXPECT_EQ(read.matrix_height, 0) << "a missing number stays";
}

TEST_F(dmx_fixture_test, a_file_without_a_fixture_or_beyond_its_bounds_is_reported_by_name_and_leaves_the_fixture)
{
    // A row whose text is null writes no file, so that loading meets a missing one. The others are
    // cut-off XML, well-formed XML with a foreign root, and a fixture with too many channels.
    const struct {
        const char* name;
        const char* text;
    } files[] = {{"broken.qvl_dmx_fixture", "<QVL_DMX_Fixture"},
                 {"foreign.qvl_dmx_fixture", "<QuorvelleSet_V2_0/>"},
                 {"missing.qvl_dmx_fixture", nullptr},
                 {"large.qvl_dmx_fixture", ""}};
    // One channel more than a file holds (and a layout's fixtures together).
    std::string large = "<QVL_DMX_Fixture><QVL_DMX_SubFixture>";
    // The loop includes the bound itself, which makes one channel more than the most allowed.
    for (int64_t c = 0; c <= qvl_dmx_fixture::most_file_channels; ++c)
        large += "<QVL_DMX_FixtureChannel/>";
    large += "</QVL_DMX_SubFixture></QVL_DMX_Fixture>";
    for (const auto& f : files) {
        if (f.text)
            resources.write(f.name, *f.text ? std::string(f.text) : large);
        // Each file meets a fresh, fully set fixture, so anything a failed load cleared or
        // overwrote shows in the comparison of the texts below.
        qvl_dmx_fixture fixture = full_fixture();
        bool loaded_called = false;
        qvl_fixturesaver saver(fixture, [&] { loaded_called = true; });
        // A new log for each file, so exactly one message has to come from this load, and it must
        // contain the file's path.
        qvl_recorded_log log;
        EXPECT_FALSE(saver.load_file(wxFileName(path(f.name)))) << f.name;
        ASSERT_EQ(log.texts().size(), 1u) << f.name;
        EXPECT_NE(log.texts()[0].find(path(f.name).utf8_string()), std::string::npos) << log.texts()[0];
        EXPECT_FALSE(loaded_called);
        EXPECT_EQ(element_text(fixture), element_text(full_fixture())) << f.name;
    }
    // Its writer never writes such a file.
    qvl_dmx_fixture large_fixture;
    large_fixture.subfixtures.resize(1);
    // The same excess of one channel, this time built in memory. Saving has to fail with a problem
    // text and leave no file behind, not even a partial one.
    large_fixture.subfixtures[0].channels.resize(static_cast<size_t>(qvl_dmx_fixture::most_file_channels) + 1);
    wxString problem;
    EXPECT_FALSE(large_fixture.save_file(path("written.qvl_dmx_fixture"), problem));
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(wxFileName::FileExists(path("written.qvl_dmx_fixture")));
}
