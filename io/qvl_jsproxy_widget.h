#pragma once
// The script class `widget`: wraps the widget a receiver address resolved to
// when the object was made (an address with "active" keeps the widget it
// named then). Methods: media () (a media object for a clip that plays a
// medium, else null), isvalid () (1 or 0), getValue () (-33 once the widget
// is gone), setValue (value) and animate (start, target, duration, fifth
// value, type), which starts the widget's animated value at the global
// clock; both do nothing once the widget is gone.
#include "widgets/qvl_ptr.h"

#include <js/CallArgs.h>

class qvl_widget;

class qvl_jsproxy_widget {
public:
    // The value getValue answers once the widget is gone.
    static constexpr float no_widget_value = -33;

    explicit qvl_jsproxy_widget(const qvl_ptr<qvl_widget>& widget) : widget_(widget) {}

    // Defines the class on the global; its prototype.
    static JSObject* init_class(JSContext* cx, JS::HandleObject global);
    // An object for the call's one argument, converted to a text; null
    // without a message for another count or a value that is no text.
    static JSObject* create(JSContext* cx, const JS::CallArgs& args, JS::HandleObject prototype);

    float get_value() const;
    void set_value(float value);
    void animate(int type, double start_value, double target, double duration, double fifth_value);
    const qvl_ptr<qvl_widget>& widget() const { return widget_; }

private:
    qvl_ptr<qvl_widget> widget_;
};
