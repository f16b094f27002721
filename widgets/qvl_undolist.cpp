#include "widgets/qvl_undolist.h"

#include "core/qvl_log.h"
#include "widgets/qvl_widget.h"

#include <deque>
#include <map>

namespace {

using qvl_undo_entries = std::deque<qvl_ptr<qvl_widget>>;

struct qvl_undo_lists {
    qvl_undo_entries undo;                    // oldest first
    qvl_undo_entries redo;                    // oldest first
    std::map<uint32_t, qvl_ptr<qvl_widget>> seen; // by widget id
    bool suppressed = false;
};

qvl_undo_lists& lists()
{
    static qvl_undo_lists instance;
    return instance;
}

// The widget has recorded before: its id is seen and still belongs to it.
bool seen_before(const qvl_widget& widget)
{
    const auto& seen = lists().seen;
    const auto entry = seen.find(widget.get_id());
    return entry != seen.end() && entry->second.get() == &widget;
}

// Moves the newest entry from one list to the other and lets its widget take
// the step. The entry of a destroyed widget is only dropped: that step is
// gone, and the next live one waits for the next command. A step that throws
// is logged; its entry has moved all the same, as the widget's history may
// have moved before the throw.
void take_step(qvl_undo_entries& from, qvl_undo_entries& to, void (qvl_widget::*step)(), const char* what)
{
    if (from.empty())
        return;
    const qvl_ptr<qvl_widget> widget = from.back();
    from.pop_back();
    if (!widget)
        return;
    to.push_back(widget);
    try {
        (widget.get()->*step)();
    } catch (const char* text) {
        QVL_INFO(wxString::Format("%s: %s", what, text));
    } catch (...) {
        QVL_INFO(wxString::Format("%s: exception", what));
    }
}

} // namespace

void global_undo_record(const qvl_ptr<qvl_widget>& widget)
{
    if (!widget)
        return;
    qvl_undo_lists& state = lists();
    if (seen_before(*widget))
        state.undo.push_back(widget);
    else
        state.seen[widget->get_id()] = widget;
    state.redo.clear();
}

void global_undo()
{
    qvl_undo_lists& state = lists();
    take_step(state.undo, state.redo, &qvl_widget::undo, "undo");
}

void global_redo()
{
    qvl_undo_lists& state = lists();
    take_step(state.redo, state.undo, &qvl_widget::redo, "redo");
}

bool global_undo_suppressed()
{
    return lists().suppressed;
}

void global_undo_set_suppressed(bool suppressed)
{
    lists().suppressed = suppressed;
}

void global_undo_forget(uint32_t widget_id, const qvl_widget* widget)
{
    auto& seen = lists().seen;
    const auto entry = seen.find(widget_id);
    if (entry != seen.end() && (!entry->second || entry->second.get() == widget))
        seen.erase(entry);
}
