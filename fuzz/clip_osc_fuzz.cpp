// A clip receiving OSC messages of any content: each goes to a clip that
// plays a medium, with a leading "MSGID" string taken as the message id, as
// the OSC manager passes it.
// Replies are built in full; sending them is switched off.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "io/qvl_osc.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

namespace {

// A medium of one frame that needs no OpenGL.
class quiet_medium : public qvl_cached_media {
public:
    quiet_medium() { set_format(4, 4, 1, false, false, 40); }
    int get_kind() const override { return media_kind_picture_folder; }
    bool open(const wxString&) override { return true; }
    void get_texture(GLuint&, qvl_clip*, uint32_t) override {}
};

// One message per line: the address, then tab-separated arguments, each led
// by its type: "i" int32, "f" float, "s" string ("/a/b\tsMSGID1\tf0.5").
qvl_oscargument argument_of(const std::string& field)
{
    const std::string text = field.substr(1);
    switch (field[0]) {
    case 'i':
        return int32_t(std::strtol(text.c_str(), nullptr, 10));
    case 'f':
        return std::strtof(text.c_str(), nullptr);
    default:
        return text;
    }
}

qvl_oscmessage message_of(const std::string& line)
{
    std::istringstream fields(line);
    qvl_oscmessage message;
    std::getline(fields, message.address, '\t');
    for (std::string field; std::getline(fields, field, '\t');)
        if (!field.empty())
            message.arguments.push_back(argument_of(field));
    return message;
}

void deliver(const qvl_oscmessage& message, qvl_clip& clip, qvl_cached_media& medium)
{
    const std::string* first = message.arguments.empty() ? nullptr : std::get_if<std::string>(&message.arguments[0]);
    const wxString message_id = first && first->rfind("MSGID", 0) == 0 ? wxString::FromUTF8(*first) : wxString();
    clip.set_media(&medium);
    clip.on_osc(message, message_id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    qvl_fuzz_make_gl_current(); // "preview" renders the clip
    static qvl_use<qvl_settings> settings;
    static qvl_osc osc;
    static quiet_medium medium;

    qvl_widgetregistry::create();
    {
        qvl_clip clip;
        std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
        for (std::string line; std::getline(lines, line);)
            deliver(message_of(line), clip, medium);
        clip.set_media(nullptr);
    }
    qvl_widgetregistry::destroy();
    return 0;
}
