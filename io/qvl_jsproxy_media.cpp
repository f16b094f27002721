/*
 * Gives scripts access to the medium a clip is playing. create_for ties a script object to the
 * clip, not to the medium, and each method asks medium() again, so a clip that changes its medium
 * is followed. The Flash variable methods go on through movie_of, which filters by kind. Objects a
 * script constructs itself share the class and prototype but have no companion.
 */
#include "io/qvl_jsproxy_media.h"

#include "io/qvl_jsnative.h"
#include "io/qvl_jsproxies.h"
#include "media/qvl_cached_swf.h"
#include "media/qvl_clip.h"

#include <js/PropertySpec.h>

namespace {

const JSClassOps media_ops = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, qvl_jsnative::finalize<qvl_jsproxy_media>,
    nullptr, nullptr, nullptr,
};
// The finalizer also runs for objects made by construct_media, to which nothing was attached.
const JSClass media_class = {"media", JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE,
                             &media_ops, nullptr, nullptr, nullptr};

qvl_jsproxy_media* this_media(JSContext* cx, const JS::CallArgs& args)
{
    return qvl_jsnative::companion<qvl_jsproxy_media>(cx, args, &media_class);
}

qvl_cached_swf* movie_of(const qvl_jsproxy_media& proxy)
{
    qvl_cached_media* medium = proxy.medium();
    // static_cast checks nothing, so the kind has to be compared first.
    return medium && medium->get_kind() == media_kind_swf ? static_cast<qvl_cached_swf*>(medium) : nullptr;
}

bool get_variable(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_media* proxy = this_media(cx, args);
    if (!proxy)
        return false;
    args.rval().setUndefined();
    wxString name;
    // A wrong count answers undefined here and in set_variable; it does not stop the script.
    if (args.length() != 1)
        return true;
    if (!qvl_jsnative::text(cx, args[0], name))
        return false;
    // Looked up after the name is converted, so that no raw medium pointer is held across the
    // conversion.
    if (qvl_cached_swf* movie = movie_of(*proxy))
        return qvl_jsnative::make_text(cx, movie->get_variable(name), args.rval());
    return true;
}

bool set_variable(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_media* proxy = this_media(cx, args);
    if (!proxy)
        return false;
    args.rval().setUndefined();
    wxString name;
    wxString value;
    if (args.length() != 2)
        return true;
    // Both texts are converted before the movie is touched: a value that fails leaves the variable
    // as it was.
    if (!qvl_jsnative::text(cx, args[0], name) || !qvl_jsnative::text(cx, args[1], value))
        return false;
    if (qvl_cached_swf* movie = movie_of(*proxy))
        movie->set_variable(name, value);
    return true;
}

bool get_media_name(JSContext* cx, JS::CallArgs& args)
{
    const qvl_jsproxy_media* proxy = this_media(cx, args);
    if (!proxy)
        return false;
    args.rval().setUndefined();
    const qvl_cached_media* medium = proxy->medium();
    // Without a medium the undefined set above stands and the call succeeds; otherwise success
    // depends on make_text.
    return !medium || qvl_jsnative::make_text(cx, medium->file_name, args.rval());
}

// A script's own media object names no medium: it gets no companion.
bool construct_media(JSContext* cx, JS::CallArgs& args)
{
    if (!qvl_jsnative::constructing(cx, args, qvl_jsproxies::not_constructed))
        return false;
    JS::RootedObject prototype(cx, qvl_jsproxies::prototype(cx, qvl_jsproxies::media_prototype));
    JSObject* object = prototype ? JS_NewObjectWithGivenProto(cx, &media_class, prototype) : nullptr;
    if (!object)
        return false;
    args.rval().setObject(*object);
    return true;
}

const JSFunctionSpec media_functions[] = {
    JS_FN("getVariable", qvl_jsnative::guarded<get_variable>, 1, 0),
    JS_FN("setVariable", qvl_jsnative::guarded<set_variable>, 2, 0),
    JS_FN("getMediaName", qvl_jsnative::guarded<get_media_name>, 0, 0),
    JS_FS_END,
};

} // namespace

// Passes its own constructor, because qvl_jsproxies::construct needs a create that takes the
// call's arguments and this class has none.
JSObject* qvl_jsproxy_media::init_class(JSContext* cx, JS::HandleObject global)
{
    return JS_InitClass(cx, global, nullptr, &media_class, qvl_jsnative::guarded<construct_media>, 1, nullptr,
                        media_functions, nullptr, nullptr);
}

JSObject* qvl_jsproxy_media::create_for(JSContext* cx, const qvl_ptr<qvl_clip>& clip)
{
    // Reads the slot of the current global, so init_global must have filled it; otherwise the
    // result is null.
    JS::RootedObject prototype(cx, qvl_jsproxies::prototype(cx, qvl_jsproxies::media_prototype));
    JSObject* object = prototype ? JS_NewObjectWithGivenProto(cx, &media_class, prototype) : nullptr;
    if (object)
        qvl_jsnative::attach(object, new qvl_jsproxy_media(clip));
    return object;
}

qvl_cached_media* qvl_jsproxy_media::medium() const
{
    // The pointer is borrowed: use it within the call and do not store it.
    return clip_ ? clip_->get_media() : nullptr;
}
