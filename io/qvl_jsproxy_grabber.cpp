/*
 * Lets a script read the size and pixels of a keystone element's last grab. create looks the
 * element up by name once and attaches a native companion holding a qvl_ptr to it; each method
 * first gets that companion from its this object, then tests the pointer before using the element.
 * Size and pixels are fetched anew at every call, so nothing is cached between them.
 */
#include "io/qvl_jsproxy_grabber.h"

#include "io/qvl_jsnative.h"
#include "io/qvl_jsproxies.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2element.h"
#include "mixer/qvl_editor.h"

#include <js/Array.h>
#include <js/PropertySpec.h>

#include <vector>

namespace {

const JSClassOps grabber_ops = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qvl_jsnative::finalize<qvl_jsproxy_grabber>,
    nullptr, nullptr, nullptr,
};
// JSCLASS_FOREGROUND_FINALIZE keeps the finalizer on the main thread; without it the engine may
// run it on a helper thread.
const JSClass grabber_class = {"grabber", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                               &grabber_ops, nullptr, nullptr, nullptr};

constexpr size_t bytes_per_pixel = 4;

qvl_jsproxy_grabber* this_grabber(JSContext* cx, const JS::CallArgs& args)
{
    return qvl_jsnative::companion<qvl_jsproxy_grabber>(cx, args, &grabber_class);
}

enum grab_side { grab_width, grab_height };

template <grab_side side>
bool get_grab_size(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_grabber* proxy = this_grabber(cx, args);
    if (!proxy)
        return false;
    // Set before the test, so an element that is gone answers undefined without an error.
    args.rval().setUndefined();
    if (const qvl_ptr<qvl_keystone2element>& element = proxy->element()) {
        int32_t width = 0;
        int32_t height = 0;
        element->get_grab_size(width, height);
        args.rval().setInt32(side == grab_width ? width : height);
    }
    return true;
}

bool get_data(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_grabber* proxy = this_grabber(cx, args);
    if (!proxy)
        return false;
    args.rval().setUndefined();
    const qvl_ptr<qvl_keystone2element>& element = proxy->element();
    if (!element)
        return true;
    int32_t width = 0;
    int32_t height = 0;
    element->get_grab_size(width, height);
    // Both sides are tested before the casts, since a negative one would become a huge size_t. 640
    // x 480 gives 1228800 bytes; a side of 0 gives an empty buffer, no read and an empty array.
    std::vector<uint8_t> pixels(width > 0 && height > 0 ? size_t(width) * size_t(height) * bytes_per_pixel : 0);
    if (!pixels.empty())
        element->read_pixels(pixels.data());
    JS::RootedObject array(cx, JS::NewArrayObject(cx, pixels.size()));
    if (!array)
        return false;
    // Each byte becomes a number from 0 to 255. Setting an element can allocate, hence the rooted
    // array.
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (!JS_SetElement(cx, array, uint32_t(i), int32_t(pixels[i])))
            return false;
    }
    args.rval().setObject(*array);
    return true;
}

const JSFunctionSpec grabber_functions[] = {
    JS_FN("getGrabSizeX", qvl_jsnative::guarded<get_grab_size<grab_width>>, 0, 0),
    JS_FN("getGrabSizeY", qvl_jsnative::guarded<get_grab_size<grab_height>>, 0, 0),
    JS_FN("getData", qvl_jsnative::guarded<get_data>, 0, 0),
    JS_FS_END,
};

} // namespace

JSObject* qvl_jsproxy_grabber::init_class(JSContext* cx, JS::HandleObject global)
{
    return JS_InitClass(
        cx, global, nullptr, &grabber_class,
        qvl_jsnative::guarded<qvl_jsproxies::construct<qvl_jsproxy_grabber, qvl_jsproxies::grabber_prototype>>, 1,
        nullptr, grabber_functions, nullptr, nullptr);
}

JSObject* qvl_jsproxy_grabber::create(JSContext* cx, const JS::CallArgs& args, JS::HandleObject prototype)
{
    wxString name;
    if (args.length() != 1 || !qvl_jsnative::text(cx, args[0], name)) {
        // A failed conversion may leave an exception; clearing it lets make_proxy answer null.
        JS_ClearPendingException(cx);
        return nullptr;
    }
    JSObject* object = JS_NewObjectWithGivenProto(cx, &grabber_class, prototype);
    if (!object)
        return nullptr;
    qvl_editor* editor = qvl_editor::instance();
    // An unknown name or a missing editor still attaches a companion, with an empty pointer. The
    // object is unrooted, so nothing up to the return may cause a collection.
    qvl_jsnative::attach(object, new qvl_jsproxy_grabber(editor ? editor->keystone().find_element_by_name(name)
                                                                : qvl_ptr<qvl_keystone2element>()));
    return object;
}
