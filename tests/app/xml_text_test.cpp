// XML files from outside: what is refused is refused before the parser or
// memory meets it, with the reason in words the user can act on.
#include "core/qvl_document_bounds.h"
#include "core/qvl_xml_measure.h"
#include "core/qvl_xml_text.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_temp_resources.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <filesystem>
#include <functional>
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
    const auto elements = [](int64_t count, const std::string& attributes = "") {
        std::string text = "<set>";
        for (int64_t i = 1; i < count; ++i)
            text += "<t" + attributes + "/>";
        return text + "</set>";
    };
    const auto attributes = [](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"v=" + std::to_string(i) + "\"";
        return text;
    };
    // Each of these elements holds two attributes: a third of the nodes.
    const int64_t three_node_elements = most_xml_nodes / 3;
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
        {"many", elements(most_xml_nodes + 1), "it holds more than 250000 elements and attributes together"},
        {"many attributes", elements(three_node_elements + 2, " x=\"1\" y='2'"),
         "it holds more than 250000 elements and attributes together"},
        {"wide", "<set><t" + attributes(most_xml_attributes + 1) + "/></set>",
         "an element of it holds more than 256 attributes"},
        {"broken", "<a>\n<b></a>", "its XML text is damaged at line 2 (Error reading end tag.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TiXmlDocument document;
        wxString problem;
        EXPECT_FALSE(parse_xml_text(c.text, document, problem));
        EXPECT_EQ(problem.utf8_string(), c.problem);
    }
    for (const std::string& text :
         {std::string("\xEF\xBB\xBF<a/>"), std::string("\n  <a t=\"caf\xE9\"/>"), std::string("<a>\n<b/></a>"),
          elements(most_xml_nodes), elements(three_node_elements, " x=\"1=>\" y='<2>'"),
          "<set><t" + attributes(most_xml_attributes) + "/></set>"}) {
        TiXmlDocument document;
        wxString problem;
        EXPECT_TRUE(parse_xml_text(text, document, problem)) << text << ": " << problem;
    }
}

// A document the program made is judged as its printed text would be read,
// without printing it: the same reason, at the bounds and one beyond, and
// its text's bytes counted as the printer writes them (references, quotes,
// indents, text on its element's line or on lines of its own).
TEST(xml_text, a_document_is_judged_as_its_printed_text_would_be_read)
{
    const auto nested = [](int levels) {
        TiXmlDocument document;
        TiXmlNode* inner = &document;
        for (int i = 0; i < levels; ++i)
            inner = inner->LinkEndChild(new TiXmlElement("a"));
        inner->LinkEndChild(new TiXmlElement("leaf"));
        return document;
    };
    const auto attributes = [](int count) {
        TiXmlDocument document;
        auto* element = new TiXmlElement("t");
        for (int i = 0; i < count; ++i)
            element->SetAttribute("a" + std::to_string(i), "v=" + std::to_string(i));
        document.LinkEndChild(element);
        return document;
    };
    // The root and count elements of as many attributes each.
    const auto elements = [](int64_t count, int attributes_each = 0) {
        TiXmlDocument document;
        TiXmlNode* root = document.LinkEndChild(new TiXmlElement("set"));
        for (int64_t i = 0; i < count; ++i) {
            auto* element = new TiXmlElement("t");
            for (int a = 0; a < attributes_each; ++a)
                element->SetAttribute("a" + std::to_string(a), "1");
            root->LinkEndChild(element);
        }
        return document;
    };
    const int64_t three_node_elements = (most_xml_nodes - 1) / 3;
    const auto large = [](size_t bytes) {
        TiXmlDocument document;
        auto* root = new TiXmlElement("set");
        const std::string empty_set = "<set v=\"\" />\n";
        root->SetAttribute("v", std::string(bytes - empty_set.size(), 'x'));
        document.LinkEndChild(root);
        return document;
    };
    TiXmlDocument mixed;
    mixed.Parse("<?xml version=\"1.0\" ?><show a=\"&quot;&amp;&lt;&apos;\" b='say \"x\"'>"
                "<name>caf\xC3\xA9 &amp; &lt;tea&gt;</name><notes>one<br/>two</notes><!-- a note -->"
                "<code><![CDATA[if (a < b)]]></code><empty/></show>");
    ASSERT_FALSE(mixed.Error()) << mixed.ErrorDesc();
    const struct {
        const char* name;
        std::function<TiXmlDocument()> make;
    } cases[] = {
        {"mixed", [&] { return mixed; }},
        {"deepest", [&] { return nested(deepest_xml_nesting); }},
        {"deeper", [&] { return nested(deepest_xml_nesting + 1); }},
        {"widest", [&] { return attributes(most_xml_attributes); }},
        {"wider", [&] { return attributes(most_xml_attributes + 1); }},
        {"most", [&] { return elements(most_xml_nodes - 1); }},
        {"more", [&] { return elements(most_xml_nodes); }},
        {"most with attributes", [&] { return elements(three_node_elements, 2); }},
        {"more with attributes", [&] { return elements(three_node_elements + 1, 2); }},
        {"largest", [&] { return large(largest_xml_file); }},
        {"larger", [&] { return large(largest_xml_file + 1); }},
        {"empty", [] { return TiXmlDocument(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TiXmlDocument document = c.make();
        TiXmlPrinter printer;
        document.Accept(&printer);
        qvl_xml_measure measure;
        document.Accept(&measure);
        EXPECT_EQ(measure.bytes(), printer.Size());
        EXPECT_EQ(xml_document_fault(document).utf8_string(), xml_text_fault(printer.Str()).utf8_string());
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

// A file kind's bounds find the first number or count beyond them in
// document order: whole numbers as the program writes them (any other text
// would be read in part), decimals that are numbers (by a range of their
// own in the root's elements of a name), counts per element and per element
// of one name; a decimal that is no number is its reader's.
TEST(xml_text, the_first_number_or_count_beyond_a_file_kind_s_bounds_is_told)
{
    const qvl_document_bounds bounds("a test file",
                                     {{"slot", -33, 7, true},
                                      {"scale", 0, 1, false, "frame"},
                                      {"scale", -10, 10, false}},
                                     {{"item", 3, "items in a box"}, {"*", 4, "entries", "list"}});
    const struct {
        const char* text;
        std::string fault;
    } cases[] = {
        {"<root slot=\"7\" scale=\"-10\"><box slot=\"-33\" scale=\"nan\"/><box scale=\"junk\"/></root>", ""},
        {"<root slot=\"8\"/>", "the number slot=\"8\" of root lies outside what a test file can hold (-33 to 7)"},
        {"<root slot=\"99999999999999999999\"/>",
         "the number slot=\"99999999999999999999\" of root lies outside what a test file can hold (-33 to 7)"},
        {"<root><box slot=\"\"/></root>", "slot=\"\" of box is no whole number"},
        {"<root><box slot=\"1e0\"/></root>", "slot=\"1e0\" of box is no whole number"},
        {"<root><box slot=\"2abc\"/></root>", "slot=\"2abc\" of box is no whole number"},
        {"<root><box scale=\"1e308\"/></root>",
         "the number scale=\"1e308\" of box lies outside what a test file can hold (-10 to 10)"},
        {"<root><box scale=\"0.5\"/><box scale=\"-10.5\"/></root>",
         "the number scale=\"-10.5\" of box lies outside what a test file can hold (-10 to 10)"},
        {"<root scale=\"-2\"><frame><box scale=\"1\"/></frame><box scale=\"2\"/><box><frame scale=\"2\"/></box></root>",
         ""},
        {"<root><frame><box><deeper scale=\"2\"/></box></frame></root>",
         "the number scale=\"2\" of deeper lies outside what a test file can hold (0 to 1)"},
        {"<root><item/><item/><item/><other/></root>", ""},
        {"<root><item/><item/><item/><item/></root>", "it holds more than 3 items in a box"},
        {"<root><box><item/><item/><item/><item/></box></root>", "it holds more than 3 items in a box"},
        {"<root><a/><b/><c/><d/><e/></root>", ""},
        {"<list><a/><b/><c/><d/></list>", ""},
        {"<list><a/><b/><c/><d/><e/></list>", "it holds more than 4 entries"},
        {"<root slot=\"9\"><item/><item/><item/><item/></root>",
         "the number slot=\"9\" of root lies outside what a test file can hold (-33 to 7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TiXmlDocument document;
        document.Parse(c.text);
        ASSERT_NE(document.RootElement(), nullptr);
        EXPECT_EQ(bounds.fault(*document.RootElement()).utf8_string(), c.fault);
    }
}
