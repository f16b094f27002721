#pragma once
// The script class `media`: the medium of a clip, as widget.media () hands
// it over. It reads the clip's medium at every call, so it never outlives
// what it names: once the clip is gone or plays nothing, its methods answer
// undefined. Methods: getVariable (name) and setVariable (name, value) on the
// variables of a Flash movie (undefined and nothing for other media), and
// getMediaName () (the medium's full path). An object a script makes with
// new names no medium; its methods raise "no valid qvl object".
#include "widgets/qvl_ptr.h"

#include <js/CallArgs.h>

class qvl_clip;
class qvl_cached_media;

class qvl_jsproxy_media {
public:
    explicit qvl_jsproxy_media(const qvl_ptr<qvl_clip>& clip) : clip_(clip) {}

    // Defines the class on the global; its prototype.
    static JSObject* init_class(JSContext* cx, JS::HandleObject global);
    // An object for the medium of the clip, in the current global.
    static JSObject* create_for(JSContext* cx, const qvl_ptr<qvl_clip>& clip);

    // The clip's medium now; none once the clip is gone or plays nothing.
    qvl_cached_media* medium() const;

private:
    qvl_ptr<qvl_clip> clip_;
};
