/*
 * Opening reads a small XML description, joins or creates the shared region it names and sets up a
 * stream texture of the picture size in the region's header. From then on each call for a texture
 * tries the region's semaphore without waiting, copies a frame into the stream when it gets it,
 * and uploads in either case. The stream is created last when opening, and its presence is what
 * lets frames be fetched. Once a copy finds the region cut short, a flag ends all further reading
 * for the life of the object.
 */
#include "video/qvl_videobridge.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "core/qvl_xml_text.h"
#include "platform/qvl_bus_guard.h"
#include "video/qvl_video_bridge_region.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// 40 ms a frame, which is 25 frames a second.
constexpr float frame_ms = 40;
const char* const no_sizes = "No sizes, no type or typename too long";

// An integer attribute; missing, not a number or out of range counts as 0.
int64_t integer_attribute(const TiXmlElement& element, const char* name)
{
    // Digits are read up to the first other character, so "640px" gives 640. The 0 for a bad value
    // makes open() refuse a size or channel count, but for the index 0 is an ordinary number: a
    // missing index opens the region type + "0".
    const char* text = element.Attribute(name);
    if (!text)
        return 0;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an older ERANGE would spoil a good
    // number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE)
        return 0;
    return value;
}

std::string text_attribute(const TiXmlElement& element, const char* name)
{
    const char* text = element.Attribute(name);
    return text ? std::string(text) : std::string();
}

} // namespace

qvl_videobridge::qvl_videobridge() = default;

qvl_videobridge::~qvl_videobridge()
{
    qvl_glcontext_guard context;
    // Done here so that the stream goes while the guard exists; left to member destruction it
    // would go after the guard.
    stream_.reset();
}

bool qvl_videobridge::usable_type(const std::string& type)
{
    if (type.empty())
        return false;
    // Refusing "/" and "." keeps the region's name a single path component. The cast is needed
    // because isalnum is undefined for negative char values.
    for (const char c : type)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
            return false;
    return true;
}

bool qvl_videobridge::open(const wxString& name)
{
    set_file(name);
    TiXmlDocument document;
    wxString problem;
    if (!load_xml_file(name, document, problem))
        return false;
    const TiXmlElement* root = document.RootElement();
    if (!root || root->ValueStr() != "QuorvelleBridge") {
        error_text = "Malformed XML: QuorvelleBridge not defined";
        return false;
    }
    const TiXmlElement* bridge = root->FirstChildElement("Bridge");
    if (!bridge) {
        error_text = "Malformed XML: Bridge not defined";
        return false;
    }
    const std::string type = text_attribute(*bridge, "type");
    const int64_t channels = integer_attribute(*bridge, "channels");
    const int64_t index = integer_attribute(*bridge, "index");
    const int64_t sizeX = integer_attribute(*bridge, "sizeX");
    const int64_t sizeY = integer_attribute(*bridge, "sizeY");
    // Type "cam" and index 2 give "cam2"; the length limit applies to this joined name, not to the
    // type alone.
    const std::string region_name = type + std::to_string(index);
    if (sizeX == 0 || sizeY == 0 || channels == 0 || !usable_type(type) ||
        region_name.size() > longest_region_name) {
        error_text = no_sizes;
        return false;
    }
    region_ = std::make_unique<video_bridge_region>();
    // The picture is checked while the numbers still have 64 bits; only then are they narrowed to
    // 32, so a huge size can't wrap into a small one.
    if (!video_bridge_region::usable_picture(sizeX, sizeY, channels) ||
        !region_->create_or_join(static_cast<int32_t>(sizeX), static_cast<int32_t>(sizeY),
                                 static_cast<int32_t>(channels), region_name)) {
        error_text = "cannot create ipc";
        return false;
    }
    // From here on the header's sizes count, not the file's: a joined region keeps the size its
    // first program wrote.
    const video_bridge_header& header = region_->header();
    qvl_glcontext_guard context;
    if (!set_format(static_cast<uint32_t>(header.sizeX), static_cast<uint32_t>(header.sizeY), 1, false, false,
                    frame_ms))
        return false;
    stream_ = std::make_unique<qvl_streamtexture>();
    stream_->init(header.sizeX, header.sizeY, header.channels == video_bridge_region::most_channels, false);
    return true;
}

// The region's semaphore is held while the frame is copied.
void qvl_videobridge::get_texture(GLuint& texture, qvl_clip*, uint32_t frame)
{
    if (!stream_)
        return;
    // The flag is tested first, so after a cut the semaphore isn't taken again. A failed try only
    // means no new frame.
    if (!cut_short_ && region_->try_take()) {
        cut_short_ = !copy_frame(frame);
        // Posted before the error is written, so the other program isn't kept waiting for the log.
        // The flag also limits the message to one.
        region_->post();
        if (cut_short_)
            QVL_ERROR(wxString::Format(_("video bridge: another program cut the shared memory of %s short; it "
                                         "shows its last frame: restart the sending program and load the clip again"),
                                       file_name));
    }
    texture = stream_->upload();
}

bool qvl_videobridge::copy_frame(uint32_t frame)
{
    const video_bridge_header& header = region_->header();
    const uint8_t* source = static_cast<const uint8_t*>(region_->mMemory) + header.header_size;
    const int64_t length = header.total - header.header_size;
    // Stays true unless the guarded copy reports a failure. The writer holds references to these
    // locals, so it may run only during submit_written.
    bool intact = true;
    stream_->submit_written(
        [&](uint8_t* target) {
            intact = qvl_bus_guard::read([&] { std::memcpy(target, source, static_cast<size_t>(length)); });
        },
        length, frame);
    return intact;
}
