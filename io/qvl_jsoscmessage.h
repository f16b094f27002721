#pragma once
// qvl.send_osc (host, port, address, type tags, values ...): one bundle
// (time tag 1) holding one message to the address, sent through the OSC
// manager to host:port. Type tags: "i" int32, "d" float32, "c" string, "b"
// blob of the low bytes of an array's elements (a value that is no array
// adds nothing); a character above 127 ends the tags. The script gets the
// host text, or one of the "send_osc error: ..." texts when nothing is sent:
// a port that is no number of 1 to 65535, or an "i" value that is no
// number, sends nothing.
// A message that does not fit its 8192 bytes is a fault of the program; an
// argument too long for the room left is found so before it is copied.
#include <js/CallArgs.h>
#include <wx/string.h>

class qvl_jsoscmessage {
public:
    // The script's result in result; false only when the engine failed
    // (an exception is pending then).
    static bool send(JSContext* cx, const JS::CallArgs& args, wxString& result);
};
