// A clip receiving OSC packets of any content: each message of the packet
// (bundles opened) goes to a clip that plays a medium, with a leading
// "MSGID" string taken as the message id, as the OSC manager passes it.
// Replies are built in full; sending them is switched off.
#include "app/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "io/qvl_osc.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_clip.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include <oscpack/osc/OscReceivedElements.h>

#include <cstddef>
#include <cstdint>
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

qvl_oscmessage message_of(const osc::ReceivedMessage& received)
{
    qvl_oscmessage message{received.AddressPattern(), {}};
    for (auto argument = received.ArgumentsBegin(); argument != received.ArgumentsEnd(); ++argument) {
        if (argument->IsString())
            message.arguments.emplace_back(std::string(argument->AsString()));
        else if (argument->IsFloat())
            message.arguments.emplace_back(argument->AsFloat());
        else if (argument->IsInt32())
            message.arguments.emplace_back(argument->AsInt32());
    }
    return message;
}

// oscpack walks a bundle by its element sizes without checking their sign,
// so a negative size loops forever: the OSC manager refuses such bundles.
bool element_sizes_hold(const char* contents, size_t size)
{
    const size_t header = 16; // "#bundle", its end and the time tag
    for (size_t at = header; at < size;) {
        if (size - at < 4)
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(contents + at);
        const int32_t length = static_cast<int32_t>(uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 |
                                                    uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]));
        if (length < 0 || length % 4 != 0 || size_t(length) > size - at - 4)
            return false;
        at += 4 + size_t(length);
    }
    return true;
}

void deliver(const osc::ReceivedPacket& packet, qvl_clip& clip, qvl_cached_media& medium, int depth)
{
    if (packet.IsBundle()) {
        if (depth > 8 || !element_sizes_hold(packet.Contents(), packet.Size()))
            return;
        const osc::ReceivedBundle bundle(packet);
        for (auto element = bundle.ElementsBegin(); element != bundle.ElementsEnd(); ++element)
            deliver(osc::ReceivedPacket(element->Contents(), element->Size()), clip, medium, depth + 1);
        return;
    }
    const qvl_oscmessage message = message_of(osc::ReceivedMessage(packet));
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
        try {
            deliver(osc::ReceivedPacket(reinterpret_cast<const char*>(data), osc::osc_bundle_element_size_t(size)),
                    clip, medium, 0);
        } catch (const osc::Exception&) {
            // a malformed packet: the OSC manager drops it before any widget sees it
        }
        clip.set_media(nullptr);
    }
    qvl_widgetregistry::destroy();
    return 0;
}
