/*
 * Walks a window's descendants twice: first to collect the marks in control captions, then to
 * strike out those that a visible line of text explains. What remains is the result, so an empty
 * set means every mark is explained.
 */
#include "tests/support/qvl_setting_marks_check.h"

#include <wx/bookctrl.h>
#include <wx/control.h>
#include <wx/stattext.h>

#include <functional>
#include <regex>

namespace {

void for_each_descendant(wxWindow& window, const std::function<void(wxWindow&)>& visit)
{
    for (wxWindow* child : window.GetChildren()) {
        // Dialogs and frames owned by the window are windows of their own, so their captions do
        // not count.
        if (child->IsTopLevel())
            continue;
        visit(*child);
        for_each_descendant(*child, visit);
    }
}

// Whether the window lies on a page of a notebook below the top.
bool on_a_page(wxWindow& window, wxWindow& top)
{
    // The climb stops at the top, so a notebook that holds the top itself does not matter.
    for (wxWindow* w = &window; w && w != &top; w = w->GetParent()) {
        if (w->GetParent() && wxDynamicCast(w->GetParent(), wxBookCtrlBase))
            return true;
    }
    return false;
}

} // namespace

std::set<std::string> qvl_marks_used(wxWindow& window)
{
    static const std::regex mark(R"(\(\s*(r|s|p|m|gm)\s*\))");
    std::set<std::string> marks;
    for_each_descendant(window, [&marks](wxWindow& child) {
        if (!wxDynamicCast(&child, wxControl))
            return;
        const std::string caption = child.GetLabel().utf8_string();
        for (auto found = std::sregex_iterator(caption.begin(), caption.end(), mark); found != std::sregex_iterator();
             ++found)
            marks.insert("(" + (*found)[1].str() + ")");
    });
    return marks;
}

std::set<std::string> qvl_unexplained_marks(wxWindow& window)
{
    std::set<std::string> unexplained = qvl_marks_used(window);
    for_each_descendant(window, [&](wxWindow& child) {
        auto* line = wxDynamicCast(&child, wxStaticText);
        if (!line || !line->IsShownOnScreen() || on_a_page(child, window))
            return;
        const std::string text = line->GetLabel().utf8_string();
        // The explanation must have the mark without blanks and the colon right after it. Erasing
        // returns the next element, so the iterator stays valid.
        for (auto mark = unexplained.begin(); mark != unexplained.end();)
            mark = text.find(*mark + ":") != std::string::npos ? unexplained.erase(mark) : std::next(mark);
    });
    return unexplained;
}
