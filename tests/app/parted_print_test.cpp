// A document printed a part at a time over calls is the text TinyXML's
// printer makes of the whole document, whatever its parts hold and however
// many calls it takes; a part that throws ends the print.
#include "core/qvl_parted_print.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A root's children as parts, each part appending the children it names.
struct parted_document {
    const char* name;
    std::string text;
    // Each number is an index into the root's children in document order. An empty inner list
    // makes a part that appends nothing and still counts as one call.
    std::vector<std::vector<int>> parts;
};

std::string printed(const TiXmlNode& node)
{
    // The default printer indents and breaks lines, so the comparison covers whitespace as well as
    // the elements.
    TiXmlPrinter printer;
    node.Accept(&printer);
    return printer.Str();
}

std::vector<qvl_parted_print::part> parts_of(const TiXmlElement& root, const std::vector<std::vector<int>>& parts)
{
    std::vector<const TiXmlNode*> children;
    for (const TiXmlNode* child = root.FirstChild(); child; child = child->NextSibling())
        children.push_back(child);
    // Each part captures its own copy of the pointer list, so it can run after this function has
    // returned. The nodes still belong to the root, which has to outlive the parts.
    std::vector<qvl_parted_print::part> made;
    for (const std::vector<int>& part : parts)
        made.push_back([children, part](TiXmlElement& holder) {
            // InsertEndChild adds a clone, so the parsed tree stays unchanged and can supply a
            // second print. The index is not checked against the number of children.
            for (const int child : part)
                holder.InsertEndChild(*children[static_cast<size_t>(child)]);
        });
    return made;
}

// The root's name and attributes without its children.
TiXmlElement bare(const TiXmlElement& root)
{
    TiXmlElement head(root.ValueStr());
    // Value() gives the decoded text, so "&amp;&lt;" arrives here as "&<" and is escaped again
    // when printed.
    for (const TiXmlAttribute* attribute = root.FirstAttribute(); attribute; attribute = attribute->Next())
        head.SetAttribute(attribute->Name(), attribute->Value());
    return head;
}

// The clock's zero point serves as a deadline that has passed before the first call.
const std::chrono::steady_clock::time_point long_past{};

} // namespace

TEST(parted_print, the_text_of_the_parts_is_that_of_the_whole_document_one_part_a_call_when_time_is_up)
{
    const parted_document documents[] = {
        {"surfaces, one a part",
         "<L Version=\"2008\" Unsaved=\"1\"><S a=\"1\"><P x=\"0.5\"><Q/></P><P/></S><S a=\"&amp;&lt;\"/><M>ab\ncd</M></L>",
         {{0}, {1}, {2}}},
        {"a part of several children and one of none", "<L><A/><B><C>t</C></B><D/></L>", {{0, 1}, {}, {2}}},
        {"a deep element", "<L><A><B><C><D><E f=\"g\"/></D></C></B></A></L>", {{0}}},
    };
    for (const parted_document& document : documents) {
        SCOPED_TRACE(document.name);
        TiXmlDocument parsed;
        parsed.Parse(document.text.c_str());
        ASSERT_FALSE(parsed.Error()) << parsed.ErrorDesc();
        const TiXmlElement& root = *parsed.RootElement();
        const std::string whole = printed(root);
        qvl_parted_print print(bare(root), parts_of(root, document.parts));
        // Starts at one because the loop counts only the calls that return nothing. Three parts
        // give two empty results and then the text, so three calls.
        int calls = 1;
        std::optional<std::string> text;
        while (!(text = print.go_on(long_past)))
            ++calls;
        EXPECT_EQ(*text, whole);
        EXPECT_EQ(calls, static_cast<int>(document.parts.size()));

        // The first print has already given its text, so a second one is built. With an hour to
        // spare, one call has to get through all the parts.
        qvl_parted_print in_time(bare(root), parts_of(root, document.parts));
        EXPECT_EQ(in_time.go_on(std::chrono::steady_clock::now() + std::chrono::hours(1)), whole);
    }
}

TEST(parted_print, a_part_that_throws_ends_the_print_for_a_look)
{
    TiXmlElement root("L");
    std::vector<qvl_parted_print::part> parts{[](TiXmlElement& holder) { holder.InsertEndChild(TiXmlElement("A")); },
                                              [](TiXmlElement&) { throw std::runtime_error("cannot save"); },
                                              [](TiXmlElement& holder) { holder.InsertEndChild(TiXmlElement("C")); }};
    auto print = std::make_unique<qvl_parted_print>(root, parts);
    // The pointer itself is handed over, which lets the call empty it. The test does not fix which
    // call throws; if none did, the expectation would fail once the text came back.
    EXPECT_THROW(while (!qvl_parted_print::go_on_for_a_look(print)){}, std::runtime_error);
    EXPECT_EQ(print, nullptr) << "a later look starts again";
}
