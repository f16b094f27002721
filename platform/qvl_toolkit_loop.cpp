#include "platform/qvl_toolkit_loop.h"

#include "platform/qvl_toolkit_function.h"

namespace {

using source_function = int (*)(void* data);
using timeout_add_full = unsigned (*)(int priority, unsigned interval, source_function function, void* data,
                                      void (*notify)(void*));
using list_toplevels = void* (*)();
using list_length = unsigned (*)(void* list);
using list_nth_data = void* (*)(void* list, unsigned n);
using list_free = void (*)(void* list);
using type_getter = unsigned long (*)();
using instance_is_a = int (*)(void* instance, unsigned long type);
using widget_visible = int (*)(void* widget);
using dialog_response = void (*)(void* dialog, int response);
using widget_hide = void (*)(void* widget);

// The toolkit's priority of what comes before its other events (G_PRIORITY_HIGH).
const int before_other_events = -100;
// The toolkit's answer Cancel (GTK_RESPONSE_CANCEL).
const int cancel_response = -6;

int call_function(void* data)
{
    return reinterpret_cast<bool (*)()>(data)() ? 1 : 0;
}

} // namespace

bool call_in_toolkit_loops(unsigned interval_ms, bool (*function)())
{
    const auto add = toolkit_function<timeout_add_full>("g_timeout_add_full");
    if (!add)
        return false;
    add(before_other_events, interval_ms, call_function, reinterpret_cast<void*>(function), nullptr);
    return true;
}

int cancel_toolkit_boxes()
{
    const auto toplevels = toolkit_function<list_toplevels>("gtk_window_list_toplevels");
    const auto length = toolkit_function<list_length>("g_list_length");
    const auto nth = toolkit_function<list_nth_data>("g_list_nth_data");
    const auto free_list = toolkit_function<list_free>("g_list_free");
    const auto dialog_type = toolkit_function<type_getter>("gtk_dialog_get_type");
    const auto is_a = toolkit_function<instance_is_a>("g_type_check_instance_is_a");
    const auto visible = toolkit_function<widget_visible>("gtk_widget_get_visible");
    const auto respond = toolkit_function<dialog_response>("gtk_dialog_response");
    const auto hide = toolkit_function<widget_hide>("gtk_widget_hide");
    if (!toplevels || !length || !nth || !free_list || !dialog_type || !is_a || !visible || !respond || !hide)
        return 0;
    void* windows = toplevels();
    const unsigned count = length(windows);
    int answered = 0;
    for (unsigned i = 0; i < count; ++i) {
        void* window = nth(windows, i);
        if (is_a(window, dialog_type()) && visible(window)) {
            // Hidden at once, so that a box answered is not answered again
            // before its loop has ended.
            respond(window, cancel_response);
            hide(window);
            ++answered;
        }
    }
    free_list(windows);
    return answered;
}
