#include "core/qvl_parted_print.h"

#include <tinyxml.h>

#include <utility>

namespace {

// What TinyXML's printer indents each level of the document by.
const char* const level_indent = "    ";

// The printed element a level deeper in the document: each line indented once
// more.
void append_indented(std::string& text, const std::string& printed)
{
    size_t start = 0;
    while (start < printed.size()) {
        size_t end = printed.find('\n', start);
        end = end == std::string::npos ? printed.size() : end + 1;
        text += level_indent;
        text.append(printed, start, end - start);
        start = end;
    }
}

} // namespace

qvl_parted_print::qvl_parted_print(const TiXmlElement& root, std::vector<part> parts)
    : name_(root.ValueStr()), parts_(std::move(parts))
{
    // The root alone prints as an empty element: its start tag is that
    // without the closing slash.
    TiXmlPrinter printer;
    root.Accept(&printer);
    text_ = printer.Str();
    const size_t empty_end = text_.rfind(" />");
    if (empty_end != std::string::npos)
        text_.replace(empty_end, text_.size() - empty_end, ">\n");
}

std::optional<std::string> qvl_parted_print::go_on(std::chrono::steady_clock::time_point until)
{
    while (next_ < parts_.size()) {
        print_part(parts_[next_++]);
        if (next_ < parts_.size() && std::chrono::steady_clock::now() >= until)
            return std::nullopt;
    }
    text_ += "</" + name_ + ">\n";
    return std::move(text_);
}

void qvl_parted_print::print_part(const part& printed)
{
    TiXmlElement holder(name_);
    printed(holder);
    for (const TiXmlNode* child = holder.FirstChild(); child; child = child->NextSibling()) {
        TiXmlPrinter printer;
        child->Accept(&printer);
        append_indented(text_, printer.Str());
    }
}

std::optional<std::string> qvl_parted_print::go_on_for_a_look(std::unique_ptr<qvl_parted_print>& print)
{
    std::optional<std::string> text;
    try {
        text = print->go_on(std::chrono::steady_clock::now() + look_share);
    } catch (...) {
        print.reset();
        throw;
    }
    if (text)
        print.reset();
    return text;
}
