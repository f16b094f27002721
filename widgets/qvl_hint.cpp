/*
 * Keeps one replaceable callback in a function static and hands hint text to it, dropping the text
 * while the callback is empty.
 */
#include "widgets/qvl_hint.h"

namespace {

qvl_hint_shower& hint_shower()
{
    static qvl_hint_shower shower;
    return shower;
}

} // namespace

void set_hint_shower(qvl_hint_shower shower)
{
    hint_shower() = std::move(shower);
}

void show_hint(const wxString& text)
{
    if (hint_shower())
        hint_shower()(text);
}
