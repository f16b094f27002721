#pragma once
// The running script of one mapping line: its own global object (and so its
// own realm) in the runtime shared by every device, the name under which its
// errors are reported (naming the device's mapping set), the keys and the
// receiver of its mapping line, and which hooks it defines and still may
// run.
// Copies of the line refer to it; the script engine owns it.
#include <jsapi.h>
#include <wx/string.h>

#include <utility>

struct qvl_scriptcontext {
    qvl_scriptcontext(JSContext* runtime, JSObject* global_object, wxString script_name, wxString line)
        : global(runtime, global_object), name(std::move(script_name)), mapping_line(std::move(line))
    {
    }

    // Empty once the script was stopped for its memory.
    JS::PersistentRootedObject global;
    wxString name;
    wxString mapping_line;
    bool has_on_trigger = false;
    bool has_on_repeat = false;
    bool has_on_always = false;
    // Set by each on_trigger call; on_repeat then runs every frame until its
    // answer or an error disarms it.
    bool repeat_armed = false;
};
