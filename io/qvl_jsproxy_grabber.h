#pragma once
// The script class `grabber`: wraps the keystone element of a name (found
// when the object is made). Methods: getGrabSizeX (), getGrabSizeY () (0 for
// an element that grabs nothing) and getData () (the last grab as an array
// of width x height x 4 bytes); all three answer undefined when no element
// had the name or it is gone.
#include "widgets/qvl_ptr.h"

#include <js/CallArgs.h>

class qvl_keystone2element;

class qvl_jsproxy_grabber {
public:
    explicit qvl_jsproxy_grabber(const qvl_ptr<qvl_keystone2element>& element) : element_(element) {}

    // Defines the class on the global; its prototype.
    static JSObject* init_class(JSContext* cx, JS::HandleObject global);
    // An object for the call's one argument, converted to a text; null
    // without a message for another count or a value that is no text.
    static JSObject* create(JSContext* cx, const JS::CallArgs& args, JS::HandleObject prototype);

    const qvl_ptr<qvl_keystone2element>& element() const { return element_; }

private:
    qvl_ptr<qvl_keystone2element> element_;
};
