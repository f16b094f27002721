#pragma once
// The script of one mapping line: its own global object (and so its own
// realm) in the runtime shared by every device, the device whose set holds
// the line, the name under which its errors are reported (naming the
// device's mapping set), the keys and the receiver of its mapping line,
// which hooks it defines and still may run, and the work that waits for its
// turn in a later frame (its top level, an on_trigger call with the newest
// value of its line).
// Copies of the line refer to it; the script engine owns it.
#include <jsapi.h>
#include <wx/string.h>

#include <list>
#include <string>
#include <utility>

class qvl_iobase;

struct qvl_scriptcontext {
    qvl_scriptcontext(JSContext* runtime, const qvl_iobase& owner, wxString script_name, wxString line,
                      std::string text)
        : global(runtime), device(&owner), name(std::move(script_name)), mapping_line(std::move(line)),
          source(std::move(text))
    {
    }

    // Empty until the script starts and once it was stopped for its memory.
    JS::PersistentRootedObject global;
    const qvl_iobase* device;
    wxString name;
    wxString mapping_line;
    // The text (UTF-8) until its top level has run.
    std::string source;
    bool has_on_trigger = false;
    bool has_on_repeat = false;
    bool has_on_always = false;
    // Set by each on_trigger call; on_repeat then runs every frame until its
    // answer or an error disarms it.
    bool repeat_armed = false;

    // While the script waits to start or runs: its place in the turn order
    // of the engine.
    bool in_turns = false;
    std::list<qvl_scriptcontext*>::iterator turn;
    bool start_waiting = false;
    bool trigger_waiting = false;
    float trigger_value = 0;
};
