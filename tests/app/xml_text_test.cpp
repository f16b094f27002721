// XML files from outside: what is refused is refused before the parser or
// memory meets it, with the reason in words the user can act on.
#include "core/qvl_xml_text.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_temp_resources.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <random>
#include <string>

namespace {

// Bytes as a damaged download or a file of another kind holds them: every
// byte value, and far more than 200 opening brackets.
std::string binary_junk()
{
    std::mt19937 random(51);
    std::string bytes;
    for (int i = 0; i < 20000; ++i)
        bytes += i % 7 == 0 ? '<' : static_cast<char>(random());
    return bytes;
}

} // namespace

TEST(xml_text, refused_text_is_told_in_the_user_s_words)
{
    std::string deep;
    for (int i = 0; i <= deepest_xml_nesting; ++i)
        deep += "<a>";
    const struct {
        const char* name;
        std::string text;
        std::string problem;
    } cases[] = {
        {"empty", "", "it is empty"},
        {"blanks", " \r\n\t", "it is empty"},
        {"binary junk", binary_junk(), "it holds binary data, not XML text"},
        {"words", "a show file", "it is not XML text"},
        {"deep", deep, "its elements are nested deeper than 200 levels"},
        {"broken", "<a>\n<b></a>", "its XML text is damaged at line 2 (Error reading end tag.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiXmlDocument document;
        wxString problem;
        EXPECT_FALSE(parse_xml_text(c.text, document, problem));
        EXPECT_EQ(problem.utf8_string(), c.problem);
    }
    for (const std::string text : {"\xEF\xBB\xBF<a/>", "\n  <a t=\"caf\xE9\"/>", "<a>\n<b/></a>"}) {
        TiXmlDocument document;
        wxString problem;
        EXPECT_TRUE(parse_xml_text(text, document, problem)) << text << ": " << problem;
    }
}

// A file above the bound is refused by its size, before any of it is read;
// one of the bound's size is read.
TEST(xml_text, a_file_above_the_size_bound_is_refused_unread)
{
    qvl_temp_resources resources;
    const std::string path = resources.folder() + "/large.xml";
    resources.write("large.xml", "");
    std::filesystem::resize_file(path, largest_xml_file + 1);
    TiXmlDocument document;
    wxString problem;
    const size_t growth = qvl_peak_memory_growth(
        [&] { EXPECT_FALSE(load_xml_file(wxString::FromUTF8(path), document, problem)); });
    EXPECT_EQ(problem.utf8_string(), "it is larger than 32 MB");
    EXPECT_LT(growth, size_t(4) << 20);

    std::filesystem::resize_file(path, largest_xml_file);
    std::string text;
    EXPECT_TRUE(read_xml_file(wxString::FromUTF8(path), text, problem)) << problem;
    EXPECT_EQ(text.size(), largest_xml_file);
    EXPECT_FALSE(read_xml_file(wxString::FromUTF8(resources.folder() + "/missing.xml"), text, problem));
    EXPECT_EQ(problem.utf8_string(), "there is no such file");
}
