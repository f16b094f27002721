// DMX pixel patch files: what a patch file holds becomes the table that
// turns grabbed R, G, B, A into R, G, B, W at the listed offsets; files that
// do not fit the grab are refused whole, broken pixels are skipped.
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"

#include "core/qvl_settings.h"
#include "keystone/qvl_dmx_patch.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <string>
#include <vector>

namespace {

// The values are text, not numbers, so that a test can put negative or very large offsets into a
// file just as they would stand there, such as "-4" or "2000000000".
struct patch_pixel {
    std::string x;
    std::string y;
    std::string input;
    std::string output;
};

// A patch file of one section; a value "-" leaves its attribute out.
std::string patch_text(int size_x, int size_y, const std::vector<patch_pixel>& pixels, const char* in = "RGBA",
                       const char* out = "RGBW")
{
    std::string text = "<Quorvelle_DMXPatch><Section SizeX=\"" + std::to_string(size_x) + "\" SizeY=\"" +
                       std::to_string(size_y) + "\" InFormat=\"" + in + "\" OutFormat=\"" + out + "\">";
    for (const patch_pixel& p : pixels) {
        text += "<Pixel";
        const std::pair<const char*, std::string> values[] = {
            {"X", p.x}, {"Y", p.y}, {"InputOffset", p.input}, {"OutputOffset", p.output}};
        for (const auto& [name, value] : values) {
            if (value != "-")
                text += std::string(" ") + name + "=\"" + value + "\"";
        }
        text += "/>";
    }
    return text + "</Section></Quorvelle_DMXPatch>";
}

class dmx_patch_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        qvl_use<qvl_settings> settings;
        settings->set_int("/stability/", "allerrcount", 0);
        settings->set_string("/stability/", "lasterror", "noerror");
    }

    // Writes the text as a patch file and reads it for a grab of the size.
    void read(const std::string& text, int width, int height)
    {
        // The file name is the same each time, so a second read() in one test replaces the file,
        // while patch stays the same object and still holds what the read before left in it.
        resources.write("patch.qvldmxpatch", text);
        patch.patch_readfile(wxString::FromUTF8(resources.folder() + "/patch.qvldmxpatch"), width, height);
    }

    std::vector<int64_t> indices() const
    {
        // The keys in these tests fit row * width + column as well as input offset / 4: pixel (3,
        // 1) of a grab 4 wide, at input offset 28, has key 7.
        std::vector<int64_t> found;
        for (const auto& entry : patch.entries())
            found.push_back(entry.first);
        return found;
    }

    qvl_temp_resources resources;
    qvl_dmx_patch patch;
};

} // namespace

TEST_F(dmx_patch_test, pixels_become_rgbw_at_their_output_offsets_and_the_rest_of_the_block_is_zero)
{
    read(patch_text(4, 2, {{"0", "0", "0", "0"}, {"1", "0", "4", "4"}, {"3", "1", "28", "40"}}), 4, 2);
    ASSERT_EQ(indices(), (std::vector<int64_t>{0, 1, 7}));
    // The block ends behind the highest output offset: 40 + 4 bytes = 44. Bytes 8 to 39 belong to
    // no pixel.
    EXPECT_EQ(patch.output_size(), 44);
    std::vector<uint8_t> pixels(32, 0);
    // White is the smallest of R, G and B and is taken off all three: 200, 200, 200 becomes 0, 0,
    // 0, 200. In the second pixel the smallest is 0, so its colours stay, and its alpha of 7 does
    // not reach the output.
    const uint8_t first[] = {200, 200, 200, 255};
    const uint8_t second[] = {255, 128, 0, 7};
    std::copy(std::begin(first), std::end(first), pixels.begin());
    std::copy(std::begin(second), std::end(second), pixels.begin() + 4);
    std::fill(pixels.begin() + 28, pixels.end(), 9);
    // The block comes from a pool: what lay there before does not go out.
    std::vector<uint8_t> block(44, 0xAB);
    EXPECT_TRUE(patch.apply(pixels.data(), static_cast<int64_t>(pixels.size()), block.data()));
    std::vector<uint8_t> expected(44, 0);
    const uint8_t first_out[] = {0, 0, 0, 200};
    const uint8_t second_out[] = {255, 128, 0, 0};
    std::copy(std::begin(first_out), std::end(first_out), expected.begin());
    std::copy(std::begin(second_out), std::end(second_out), expected.begin() + 4);
    std::fill(expected.begin() + 40, expected.end(), 0);
    // The third pixel is a grey of 9, so its colours become 0 and its white 9, in the last of the
    // four bytes from offset 40.
    expected[43] = 9;
    EXPECT_EQ(block, expected);
}

TEST_F(dmx_patch_test, a_patch_for_another_size_or_format_is_refused_and_the_patch_in_use_stays)
{
    // Offset 8 gives a size of 8 + 4 = 12. The refused files that hold a pixel put it at offset 0,
    // which would give 4, so the size shows that the old table is still there; the index 0 would
    // be the same for both.
    read(patch_text(4, 3, {{"0", "0", "0", "8"}}), 4, 3);
    ASSERT_EQ(patch.output_size(), 12);
    // In the two size messages the number after "must be" is the grab's, and the "current size" is
    // the file's. Formats are compared with their case: "rgba" is refused.
    const struct {
        std::string text;
        const char* report;
    } refused[] = {
        {patch_text(4, 2, {{"0", "0", "0", "0"}}), "patch_readfile:pixel height must be 3 / current size is 2"},
        {patch_text(5, 3, {{"0", "0", "0", "0"}}), "patch_readfile:pixel width must be 4 / current size is 5"},
        {patch_text(4, 3, {{"0", "0", "0", "0"}}, "rgba"), "patch_readfile:input format must be RGBA"},
        {patch_text(4, 3, {{"0", "0", "0", "0"}}, "RGBA", "RGB"), "patch_readfile:output format must be RGBW"},
        {"<Quorvelle_DMXPatch/>", "patch_readfile:no section found"},
        {"<Something/>", "patch_readfile:no patch_as_xml_element pointer"},
    };
    for (const auto& r : refused) {
        // A recorder made anew for each file holds the lines of that file alone, so the comparison
        // below demands exactly one report.
        qvl_recorded_log log;
        read(r.text, 4, 3);
        EXPECT_EQ(log.texts(), std::vector<std::string>{r.report}) << r.text;
        EXPECT_EQ(indices(), std::vector<int64_t>{0}) << r.text;
        EXPECT_EQ(patch.output_size(), 12) << r.text;
    }
    TiXmlElement saved("saved");
    patch.save_xml(saved);
    const TiXmlElement* kept = saved.FirstChildElement("Quorvelle_DMXPatch");
    ASSERT_NE(kept, nullptr);
    int offset = 0;
    kept->FirstChildElement("Section")->FirstChildElement("Pixel")->QueryIntAttribute("OutputOffset", &offset);
    EXPECT_EQ(offset, 8) << "the patch in use is the one stored";

    qvl_recorded_log log;
    read("not xml at all <", 4, 3);
    ASSERT_EQ(log.texts().size(), 1u);
    EXPECT_EQ(log.texts()[0].rfind("patch_readfile: cannot read file ", 0), 0u) << log.texts()[0];
}

TEST_F(dmx_patch_test, a_new_patch_replaces_the_old_one_whole)
{
    read(patch_text(4, 2, {{"0", "0", "0", "0"}, {"1", "0", "4", "4"}}), 4, 2);
    // Both pixels lie at (2, 1), so one entry is left, with offset 16 and a size of 16 + 4 = 20.
    // Keys 0 and 1 would show up here if the first patch had been added to instead of replaced.
    read(patch_text(4, 2, {{"2", "1", "24", "8"}, {"2", "1", "24", "16"}}), 4, 2);
    EXPECT_EQ(indices(), std::vector<int64_t>{6});
    EXPECT_EQ(patch.entries().at(6).output_offset, 16) << "the later of two pixels of one place";
    EXPECT_EQ(patch.output_size(), 20);
}

TEST_F(dmx_patch_test, pixels_missing_a_value_or_reaching_outside_are_skipped_with_a_line_each)
{
    qvl_recorded_log log;
    // Three of the nine pixels are good. 131068 is the highest output offset taken, as 131068 + 4
    // = 131072 bytes; 131069 is one too many. The six messages all say "pixel 3", though they
    // concern the third to the eighth pixel: a skipped pixel does not move the number on.
    read(patch_text(4, 2,
                    {{"0", "0", "0", "0"},
                     {"1", "0", "4", "4"},
                     {"2", "-", "8", "8"},
                     {"-", "0", "8", "8"},
                     {"3", "0", "-4", "12"},
                     {"3", "0", "12", "-4"},
                     {"3", "0", "12", "2000000000"},
                     {"3", "0", "12", "131069"},
                     {"3", "1", "28", "131068"}}),
         4, 2);
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "pixel 3missing y value");
    EXPECT_EQ(lines[1], "pixel 3missing x value");
    for (size_t i = 2; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].rfind("pixel 3 is skipped: ", 0), 0u) << lines[i];
    EXPECT_EQ(indices(), (std::vector<int64_t>{0, 1, 7}));
    EXPECT_EQ(patch.output_size(), 131072);
}

TEST_F(dmx_patch_test, pixels_past_the_grab_are_left_out_with_one_line_naming_the_file_and_the_rest_applied)
{
    qvl_recorded_log log;
    // The grab has 2 x 1 x 4 = 8 bytes. Input offset 5 needs bytes 5 to 8, one past the end, and
    // 2147483644 + 4 would overflow a 32-bit int. Neither pixel counts for the output size, which
    // stays at 4 rather than 12.
    read(patch_text(2, 1, {{"0", "0", "0", "0"}, {"1", "0", "5", "4"}, {"1", "0", "2147483644", "8"}}), 2, 1);
    const std::vector<std::string> lines = log.texts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("DMX patch " + resources.folder() + "/patch.qvldmxpatch: 2 of its pixels lie past the "
                             "grab of 2 x 1 pixels",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(indices(), std::vector<int64_t>{0});
    EXPECT_EQ(patch.output_size(), 4);
    std::vector<uint8_t> pixels(8, 100);
    std::vector<uint8_t> block(static_cast<size_t>(patch.output_size()));
    EXPECT_TRUE(patch.apply(pixels.data(), static_cast<int64_t>(pixels.size()), block.data()));
    EXPECT_EQ(block, (std::vector<uint8_t>{0, 0, 0, 100}));

    // The stored copy reads the same again.
    TiXmlElement saved("saved");
    patch.save_xml(saved);
    qvl_dmx_patch again;
    again.load_xml(*saved.FirstChildElement("Quorvelle_DMXPatch"), 2, 1, "again");
    EXPECT_EQ(again.entries().size(), 1u);
    EXPECT_EQ(again.output_size(), 4);

    // A grab that became smaller: its pixels beyond the grab are left out,
    // said once, and the patch stays.
    log.lines.clear();
    // With a length of 0 even pixel 0 lies outside. apply() still returns true, so a caller cannot
    // tell from the result that pixels were left out.
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(patch.apply(pixels.data(), 0, block.data()));
    EXPECT_EQ(log.texts().size(), 1u);
    EXPECT_TRUE(patch.has_table());

    uint8_t out[4] = {};
    // Three bytes are less than one pixel: the result is 0, yet the output length is set to the 4
    // bytes of a whole pixel.
    int32_t in_length = 3;
    int32_t out_length = 0;
    EXPECT_EQ(qvl_dmx_patch::rgba_to_rgbw(pixels.data(), out, in_length, out_length), 0);
    EXPECT_EQ(out_length, 4);
}
