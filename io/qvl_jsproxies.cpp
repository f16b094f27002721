/*
 * Builds the global object of a script and answers the script's calls into the program. new_global
 * makes the bare global; init_global, run inside its realm, adds the classes, the object qvl and
 * print_console, and keeps the prototypes of the script classes in reserved slots. Calls then
 * arrive through qvl_jsnative::guarded at the small functions here, which check arguments, read or
 * call the program's devices, clock and renderer, and answer in args.rval(). make_proxy reads the
 * prototypes back, so it depends on the slots init_global filled.
 */
#include "io/qvl_jsproxies.h"

#include "core/qvl_globals.h"
#include "core/qvl_shell.h"
#include "io/qvl_iobase.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "io/qvl_jsnative.h"
#include "io/qvl_jsoscmessage.h"
#include "io/qvl_jsproxy_grabber.h"
#include "io/qvl_jsproxy_media.h"
#include "io/qvl_jsproxy_widget.h"
#include "io/qvl_scriptengine.h"
#include "mixer/qvl_render.h"

#include <js/GlobalObject.h>
#include <js/PropertySpec.h>

namespace {

// The prototypes live in the slots the engine leaves to the program.
static_assert(qvl_jsproxies::prototype_count <= JSCLASS_GLOBAL_APPLICATION_SLOTS);
const JSClass global_class = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

const JSClass qvl_class = {"qvl", 0, nullptr, nullptr, nullptr, nullptr};

const char* const default_screenshot_name = "_quorvelle_screenshot";

// ---- Properties ----

enum qvl_property { width, height, outwidth, outheight, millis, framecounter };

double property_value(qvl_property property)
{
    // One call yields both render sizes, so two properties share a case: at 1920 x 1080, outheight
    // fetches both and answers 1080.
    int render_width = 0;
    int render_height = 0;
    switch (property) {
    case width:
        return double(canvas_width);
    case height:
        return double(canvas_height);
    case outwidth:
    case outheight:
        current_render_size(render_width, render_height);
        return property == outwidth ? render_width : render_height;
    case millis:
        return double(global_clock.load());
    case framecounter:
        return double(frame_counter);
    }
    return 0;
}

// The property is a template argument because the engine does not tell a getter which name was
// read; each property gets its own function.
template <qvl_property property>
bool get_property(JSContext*, JS::CallArgs& args)
{
    args.rval().setNumber(property_value(property));
    return true;
}

// ---- Functions ----

// The device's last value of the key pair; 0 without the device or a value.
double last_value(const qvl_iobase* device, double key_a, double key_b)
{
    if (!device)
        return 0;
    const float value = device->get_last_value(key_number(key_a), key_number(key_b));
    // A script cannot tell a missing value from a last value of 0.
    return value == qvl_iobase::no_value ? 0 : value;
}

bool dmx(JSContext* cx, JS::CallArgs& args)
{
    double channel = 0;
    if (!qvl_jsnative::numbers(cx, args, 1, &channel))
        return false;
    args.rval().setNumber(last_value(the_dmx_device, 0, channel));
    return true;
}

// No Wii device exists: its values are 0.
bool wii(JSContext* cx, JS::CallArgs& args)
{
    double keys[2];
    if (!qvl_jsnative::numbers(cx, args, 2, keys))
        return false;
    args.rval().setNumber(0);
    return true;
}

// Takes the address of the device pointer, which is a constant, and reads the pointer at each
// call: a device set or cleared after the tables were built is seen.
template <class device_kind, device_kind** device>
bool device_value(JSContext* cx, JS::CallArgs& args)
{
    double keys[2];
    if (!qvl_jsnative::numbers(cx, args, 2, keys))
        return false;
    args.rval().setNumber(last_value(*device, keys[0], keys[1]));
    return true;
}

bool send_dmx(JSContext* cx, JS::CallArgs& args)
{
    double numbers[2];
    if (!qvl_jsnative::numbers(cx, args, 2, numbers))
        return false;
    args.rval().setBoolean(send_dmx_value(numbers[0], numbers[1]));
    return true;
}

// The channel counts from 1 here, from 0 in the key pair.
bool send_midi(JSContext* cx, JS::CallArgs& args)
{
    double numbers[3];
    if (!qvl_jsnative::numbers(cx, args, 3, numbers))
        return false;
    // send_midi(1, 60, 100) passes on 0, 60, 0, 100: the third value is fixed and the script's
    // last number comes fourth.
    args.rval().setBoolean(send_midi_value(numbers[0] - 1, numbers[1], 0, numbers[2]));
    return true;
}

bool send_osc(JSContext* cx, JS::CallArgs& args)
{
    wxString result;
    // False means a pending engine exception. A refused port or value is an ordinary result text,
    // so the script runs on.
    if (!qvl_jsoscmessage::send(cx, args, result))
        return false;
    return qvl_jsnative::make_text(cx, result, args.rval());
}

// A null object has two meanings, told apart by the exception check: with an exception pending the
// call fails, otherwise the script receives null. In qvl_jsproxies::construct every null fails.
// The prototype is rooted because create allocates while using it.
template <class proxy, qvl_jsproxies::prototype_slot slot>
bool make_proxy(JSContext* cx, JS::CallArgs& args)
{
    JS::RootedObject prototype(cx, qvl_jsproxies::prototype(cx, slot));
    JSObject* object = prototype ? proxy::create(cx, args, prototype) : nullptr;
    if (JS_IsExceptionPending(cx))
        return false;
    args.rval().setObjectOrNull(object);
    return true;
}

bool makescreenshot(JSContext* cx, JS::CallArgs& args)
{
    // Any count but one keeps this default, so surplus arguments are ignored. Without a renderer
    // nothing is requested.
    wxString name = default_screenshot_name;
    if (args.length() == 1 && !qvl_jsnative::text(cx, args[0], name))
        return false;
    if (qvl_render* render = qvl_render::instance())
        render->request_screenshot(name);
    args.rval().setUndefined();
    return true;
}

bool print_console(JSContext* cx, JS::CallArgs& args)
{
    wxString text;
    if (args.length() != 1 || !qvl_jsnative::text(cx, args[0], text))
        return false;
    qvl_scriptengine::print_to_console(text + "\n");
    args.rval().setUndefined();
    return true;
}

// ---- The class ----

// The constructor: another qvl object with new, a script error without.
bool construct_qvl(JSContext* cx, JS::CallArgs& args)
{
    if (!qvl_jsnative::constructing(cx, args, "not implemented"))
        return false;
    JSObject* object = JS_NewObjectForConstructor(cx, &qvl_class, args);
    if (!object)
        return false;
    args.rval().setObject(*object);
    return true;
}

// With no setter beside the getters, a plain assignment is ignored and one in strict mode raises a
// TypeError.
constexpr unsigned readable = JSPROP_ENUMERATE;

const JSPropertySpec qvl_properties[] = {
    JS_PSG("width", qvl_jsnative::guarded<get_property<width>>, readable),
    JS_PSG("height", qvl_jsnative::guarded<get_property<height>>, readable),
    JS_PSG("outwidth", qvl_jsnative::guarded<get_property<outwidth>>, readable),
    JS_PSG("outheight", qvl_jsnative::guarded<get_property<outheight>>, readable),
    JS_PSG("millis", qvl_jsnative::guarded<get_property<millis>>, readable),
    JS_PSG("framecounter", qvl_jsnative::guarded<get_property<framecounter>>, readable),
    JS_PS_END,
};

// The declared arities are the functions' lengths as the scripts see them.
const JSFunctionSpec qvl_functions[] = {
    JS_FN("dmx", qvl_jsnative::guarded<dmx>, 1, 0),
    JS_FN("wii", qvl_jsnative::guarded<wii>, 1, 0),
    JS_FN("midi", (qvl_jsnative::guarded<device_value<qvl_iomidi, &the_midi_device>>), 2, 0),
    JS_FN("keyboard", (qvl_jsnative::guarded<device_value<qvl_iokeyboard, &the_keyboard_device>>), 2, 0),
    JS_FN("send_dmx", qvl_jsnative::guarded<send_dmx>, 2, 0),
    JS_FN("send_midi", qvl_jsnative::guarded<send_midi>, 3, 0),
    JS_FN("send_osc", qvl_jsnative::guarded<send_osc>, 20, 0),
    JS_FN("widget", (qvl_jsnative::guarded<make_proxy<qvl_jsproxy_widget, qvl_jsproxies::widget_prototype>>), 1, 0),
    JS_FN("grabber", (qvl_jsnative::guarded<make_proxy<qvl_jsproxy_grabber, qvl_jsproxies::grabber_prototype>>), 1,
          0),
    JS_FN("makescreenshot", qvl_jsnative::guarded<makescreenshot>, 1, 0),
    JS_FS_END,
};

// Turns the null of a failed init_class into false, which ends the chain in init_global. The slot
// is traced with the global and so keeps the prototype alive.
bool keep_prototype(JS::HandleObject global, qvl_jsproxies::prototype_slot slot, JSObject* prototype)
{
    if (!prototype)
        return false;
    JS::SetReservedSlot(global, slot, JS::ObjectValue(*prototype));
    return true;
}

} // namespace

// The result is unrooted: the caller roots it before anything that can collect, then enters its
// realm for init_global.
JSObject* qvl_jsproxies::new_global(JSContext* cx)
{
    JS::RealmOptions options;
    return JS_NewGlobalObject(cx, &global_class, nullptr, JS::FireOnNewGlobalHook, options);
}

bool qvl_jsproxies::init_global(JSContext* cx, JS::HandleObject global)
{
    JS::RootedObject qvl_prototype(cx, JS_InitClass(cx, global, nullptr, &qvl_class, qvl_jsnative::guarded<construct_qvl>,
                                                    0, qvl_properties, qvl_functions, nullptr, nullptr));
    if (!qvl_prototype || !keep_prototype(global, media_prototype, qvl_jsproxy_media::init_class(cx, global)) ||
        !keep_prototype(global, widget_prototype, qvl_jsproxy_widget::init_class(cx, global)) ||
        !keep_prototype(global, grabber_prototype, qvl_jsproxy_grabber::init_class(cx, global)) ||
        !JS::InitRealmStandardClasses(cx))
        return false;
    // JS_InitClass has already bound the name qvl to the constructor. Defining the object now
    // replaces that binding, leaving the constructor reachable as qvl.constructor; in the reverse
    // order the constructor would take the name.
    JS::RootedObject qvl_object(cx, JS_NewObjectWithGivenProto(cx, &qvl_class, qvl_prototype));
    return qvl_object && JS_DefineProperty(cx, global, "qvl", qvl_object, JSPROP_ENUMERATE) &&
           JS_DefineFunction(cx, global, "print_console", qvl_jsnative::guarded<print_console>, 1, 0);
}

JSObject* qvl_jsproxies::prototype(JSContext* cx, prototype_slot slot)
{
    JSObject* global = JS::CurrentGlobalOrNull(cx);
    if (!global)
        return nullptr;
    // An unfilled slot holds undefined and gives null, as a missing global does. Callers root the
    // result before allocating.
    const JS::Value value = JS::GetReservedSlot(global, slot);
    return value.isObject() ? &value.toObject() : nullptr;
}
