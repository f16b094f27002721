// Stored mapping sets of any content through the event map editor: the set
// read into the page's lines, the rows of its table and its HTML export.
// The page keeps to the types it names, shows each line's key text and
// receiver, and escapes every cell of the export.
#include "core/qvl_settings.h"
#include "core/qvl_xml_text.h"
#include "dialogs/tools/qvl_IOdialog.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_iokeyboard.h"

#include <tinyxml.h>
#include <wx/listctrl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The markup the export itself writes; anything else that starts with "<"
// came from a cell.
const char* const export_tags[] = {"<table ", "</table>", "<colgroup>", "</colgroup>", "<col ", "<tr>",
                                   "</tr>",   "<th>",     "</th>",      "<td>",         "</td>"};
const char* const entities[] = {"&amp;", "&lt;", "&gt;", "&quot;"};

bool starts_with_one_of(const std::string& text, size_t at, const char* const* begin, const char* const* end)
{
    for (const char* const* part = begin; part != end; ++part) {
        if (text.compare(at, std::strlen(*part), *part) == 0)
            return true;
    }
    return false;
}

// Every "<" opens a tag of the export, every "&" an entity, and the quotes
// are those of the table's own attributes.
bool cells_escaped(const std::string& html, size_t header_quotes)
{
    size_t quotes = 0;
    for (size_t at = 0; at < html.size(); ++at) {
        if (html[at] == '<' && !starts_with_one_of(html, at, std::begin(export_tags), std::end(export_tags)))
            return false;
        if (html[at] == '&' && !starts_with_one_of(html, at, std::begin(entities), std::end(entities)))
            return false;
        quotes += html[at] == '"';
    }
    return quotes == header_quotes;
}

size_t quote_count(const std::string& text)
{
    size_t quotes = 0;
    for (char c : text)
        quotes += c == '"';
    return quotes;
}

struct editor {
    editor()
    {
        {
            qvl_use<qvl_settings> settings;
            settings->set_bool("/audiomanager/out/", "open_audio", false);
            settings->set_int("/io/dialogsettings/", "lastopen", qvl_IOdialog::keyboard_entry);
        }
        the_keyboard_device = &keyboard;
        dialog = new qvl_IOdialog(nullptr, wxID_ANY, "External IO Settings");
        header_quotes = quote_count(qvl_eventmap_lines().html(keyboard));
    }

    qvl_iokeyboard keyboard;
    qvl_IOdialog* dialog = nullptr;
    size_t header_quotes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static editor page;
    TiXmlDocument document;
    wxString problem;
    if (!parse_xml_text(std::string(reinterpret_cast<const char*>(data), size), document, problem) ||
        !document.RootElement())
        return 0;
    page.keyboard.store_current_config_xml(*document.RootElement());
    qvl_IOdialog& dialog = *page.dialog;
    dialog.reload_lines();
    dialog.fill_event_list();
    if (dialog.event_list->GetItemCount() != dialog.lines.size())
        std::abort();
    for (int row = 0; row < dialog.lines.size(); ++row) {
        const qvl_iomapline& line = dialog.lines[row];
        if (line.type < 0 || line.type > qvl_eventmap_lines::highest_named_type)
            std::abort();
        if (dialog.event_list->GetItemText(row, 0) != page.keyboard.key_to_text(line.key_a, line.key_b) ||
            dialog.event_list->GetItemText(row, 1) != line.receiver)
            std::abort();
    }
    if (!cells_escaped(dialog.lines.html(page.keyboard), page.header_quotes))
        std::abort();
    return 0;
}
