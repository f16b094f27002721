#pragma once
// The global object of a mapping-line script and the class `qvl`: the
// object qvl (sizes, clock, the last input values of the devices, sending
// DMX, MIDI and OSC, screenshots, the script classes widget and grabber),
// and the global function print_console.
//
// qvl's properties width, height, outwidth, outheight, millis and
// framecounter are read through getters of its class: writing them has no
// lasting effect. Functions that take numbers take exactly their count of
// them; another count stops the script without a message.
#include "io/qvl_jsnative.h"

#include <jsapi.h>

class qvl_jsproxies {
public:
    // Global slots holding the prototypes of the script classes, through
    // which qvl.widget and qvl.grabber make their objects.
    enum prototype_slot : uint32_t { media_prototype = 0, widget_prototype, grabber_prototype, prototype_count };

    // A fresh global object for one script.
    static JSObject* new_global(JSContext* cx);
    // Defines, in this order, the class qvl, the classes media, widget and
    // grabber, the standard classes, the object qvl and print_console. The
    // global's realm must be entered.
    static bool init_global(JSContext* cx, JS::HandleObject global);
    // The prototype of a script class in the current global.
    static JSObject* prototype(JSContext* cx, prototype_slot slot);

    // The constructor of a script class whose objects wrap what its one
    // argument names: a plain call raises "not yet implemented"; with new, an
    // argument that makes no object stops the script without a message.
    template <class proxy, prototype_slot slot>
    static bool construct(JSContext* cx, JS::CallArgs& args)
    {
        if (!qvl_jsnative::constructing(cx, args, not_constructed))
            return false;
        JS::RootedObject prototype_object(cx, prototype(cx, slot));
        JSObject* object = prototype_object ? proxy::create(cx, args, prototype_object) : nullptr;
        if (!object)
            return false;
        args.rval().setObject(*object);
        return true;
    }
    static constexpr const char* not_constructed = "not yet implemented";
};
