/*
 * Lets a script read, set and animate one widget. create resolves the address once and attaches a
 * companion holding a qvl_ptr to the widget; the address itself is not kept. The script functions
 * check their arguments and pass them to the companion's methods, which test the pointer before
 * each use, so a script may hold its object longer than the widget exists. media leads on to the
 * class media for clips.
 */
#include "io/qvl_jsproxy_widget.h"

#include "core/qvl_animvalue.h"
#include "core/qvl_globals.h"
#include "io/qvl_addressresolver.h"
#include "io/qvl_iobase.h"
#include "io/qvl_jsnative.h"
#include "io/qvl_jsproxies.h"
#include "io/qvl_jsproxy_media.h"
#include "media/qvl_clip.h"
#include "widgets/qvl_widget.h"

#include <js/PropertySpec.h>

namespace {

const JSClassOps widget_ops = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qvl_jsnative::finalize<qvl_jsproxy_widget>,
    nullptr, nullptr, nullptr,
};
const JSClass widget_class = {"widget",
                              JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE, &widget_ops,
                              nullptr, nullptr, nullptr};

qvl_jsproxy_widget* this_widget(JSContext* cx, const JS::CallArgs& args)
{
    return qvl_jsnative::companion<qvl_jsproxy_widget>(cx, args, &widget_class);
}

bool media(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_widget* proxy = this_widget(cx, args);
    if (!proxy)
        return false;
    // The cast gives null both for a widget that is gone and for one that is no clip, so both
    // answer null like a clip without a medium.
    auto* clip = dynamic_cast<qvl_clip*>(proxy->widget().get());
    JSObject* object = clip && clip->get_media() ? qvl_jsproxy_media::create_for(cx, qvl_ptr<qvl_clip>(clip)) : nullptr;
    if (JS_IsExceptionPending(cx))
        return false;
    args.rval().setObjectOrNull(object);
    return true;
}

bool isvalid(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_widget* proxy = this_widget(cx, args);
    if (!proxy)
        return false;
    // A number, not a boolean, so a script comparing with === needs 1 or 0.
    args.rval().setInt32(proxy->widget() ? 1 : 0);
    return true;
}

bool get_value(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_widget* proxy = this_widget(cx, args);
    if (!proxy)
        return false;
    // The answer for a missing widget is also a possible value; isvalid tells the two apart.
    args.rval().setNumber(proxy->get_value());
    return true;
}

bool set_value(JSContext* cx, JS::CallArgs& args)
{
    qvl_jsproxy_widget* proxy = this_widget(cx, args);
    double value = 0;
    if (!proxy || !qvl_jsnative::numbers(cx, args, 1, &value))
        return false;
    // Narrowed to float, so getValue may differ slightly from the number set: 0.1 has no exact
    // float.
    proxy->set_value(static_cast<float>(value));
    args.rval().setUndefined();
    return true;
}

// The order is that of the script's arguments. The last enumerator is their count, 5, and sets the
// array size, the required count and the declared length together.
enum animate_argument { start_value, target, duration, fifth_value, type, animate_arguments };

bool animate(JSContext* cx, JS::CallArgs& args)
{
    qvl_jsproxy_widget* proxy = this_widget(cx, args);
    double numbers[animate_arguments];
    if (!proxy || !qvl_jsnative::numbers(cx, args, animate_arguments, numbers))
        return false;
    // The type moves from last to first: animate(0, 1, 500, 0, 2) calls the method with type 2,
    // start 0, target 1, duration 500 and fifth value 0.
    proxy->animate(key_number(numbers[type]), numbers[start_value], numbers[target], numbers[duration],
                   numbers[fifth_value]);
    args.rval().setUndefined();
    return true;
}

const JSFunctionSpec widget_functions[] = {
    JS_FN("media", qvl_jsnative::guarded<media>, 0, 0),
    JS_FN("isvalid", qvl_jsnative::guarded<isvalid>, 0, 0),
    JS_FN("getValue", qvl_jsnative::guarded<get_value>, 0, 0),
    JS_FN("setValue", qvl_jsnative::guarded<set_value>, 1, 0),
    JS_FN("animate", qvl_jsnative::guarded<animate>, animate_arguments, 0),
    JS_FS_END,
};

} // namespace

JSObject* qvl_jsproxy_widget::init_class(JSContext* cx, JS::HandleObject global)
{
    return JS_InitClass(cx, global, nullptr, &widget_class,
                        qvl_jsnative::guarded<qvl_jsproxies::construct<qvl_jsproxy_widget, qvl_jsproxies::widget_prototype>>,
                        1, nullptr, widget_functions, nullptr, nullptr);
}

JSObject* qvl_jsproxy_widget::create(JSContext* cx, const JS::CallArgs& args, JS::HandleObject prototype)
{
    wxString address;
    if (args.length() != 1 || !qvl_jsnative::text(cx, args[0], address)) {
        // Drops what a failed conversion left, so that qvl.widget answers null instead of raising
        // it.
        JS_ClearPendingException(cx);
        return nullptr;
    }
    JSObject* object = JS_NewObjectWithGivenProto(cx, &widget_class, prototype);
    if (!object)
        return nullptr;
    qvl_use<qvl_addressresolver> resolver;
    // If the address resolves to an empty pointer, the script still gets an object, whose isvalid
    // answers 0 and getValue -33.
    qvl_jsnative::attach(object, new qvl_jsproxy_widget(resolver->resolve(address)));
    return object;
}

float qvl_jsproxy_widget::get_value() const
{
    return widget_ ? widget_->get_value() : no_widget_value;
}

void qvl_jsproxy_widget::set_value(float value)
{
    if (widget_)
        widget_->set_value(value);
}

void qvl_jsproxy_widget::animate(int type, double start_value, double target, double duration, double fifth_value)
{
    // The clock is read at this moment, so the animation starts with the call.
    if (widget_)
        widget_->get_animation().start(type, global_clock_real, start_value, target, duration, fifth_value);
}
