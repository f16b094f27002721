#include "widgets/qvl_idletimers.h"

#include "widgets/qvl_widget.h"
#include "widgets/qvl_widgetregistry.h"

void qvl_idletimers::run(int64_t clock, const qvl_widgetregistry& registry)
{
    // A timeout may arm or forget timers, so the walk starts again after each.
    bool walk_again = true;
    while (walk_again) {
        walk_again = false;
        for (auto entry = stamps_.begin(); entry != stamps_.end(); ++entry) {
            if (entry->second + timeout_ms >= clock)
                continue;
            qvl_widget* widget = registry.find_widget(entry->first);
            if (!widget || widget->is_mouse_inside())
                continue;
            stamps_.erase(entry);
            widget->on_idle_timeout();
            walk_again = true;
            break;
        }
    }
}
