#include "platform/qvl_window_group.h"

#include "platform/qvl_toolkit_function.h"

namespace {

using group_new = void* (*)();
using group_add_window = void (*)(void* group, void* window);
using object_unref = void (*)(void* object);

} // namespace

bool own_window_group(void* native_window)
{
    const auto make_group = toolkit_function<group_new>("gtk_window_group_new");
    const auto add_window = toolkit_function<group_add_window>("gtk_window_group_add_window");
    const auto unref = toolkit_function<object_unref>("g_object_unref");
    if (!native_window || !make_group || !add_window || !unref)
        return false;
    void* group = make_group();
    add_window(group, native_window);
    // The window holds the group from now on.
    unref(group);
    return true;
}
