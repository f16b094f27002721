#include "video/qvl_mediaclassjitter.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "platform/qvl_ipcmemory.h"

#include <cstring>
#include <string>

const char* const qvl_mediaclassjitter::control_name = "quorvelle-jitter-bridge";

namespace {

// What the plug-in writes while it tests a matrix, and after refusing one.
constexpr int64_t refused_width = 555;
constexpr int64_t refused_height = 666;
constexpr float frame_ms = 40;

std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

int64_t read_int64(const IPCMemory& region, size_t offset)
{
    int64_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(region.mMemory) + offset, sizeof value);
    return value;
}

} // namespace

qvl_mediaclassjitter::qvl_mediaclassjitter() = default;

qvl_mediaclassjitter::~qvl_mediaclassjitter()
{
    qvl_glcontext_guard context;
    stream_.reset();
}

bool qvl_mediaclassjitter::open(const wxString& name)
{
    long long index = -1;
    if (!name.ToLongLong(&index) || index < 0 || index >= channel_count) {
        QVL_ERROR("jitter bridge: jitter bridge index is too high");
        return false;
    }
    index_ = index;
    int64_t width = 0;
    int64_t height = 0;
    {
        IPCMemory control(wide(control_name), control_size, -1);
        if (!control.mExisted) {
            QVL_ERROR("jitter bridge: jitter must be started before quorvelle");
            return false;
        }
        if (!control.mMemory || !control.try_take()) {
            QVL_ERROR("jitter bridge: connection lost please restart jitter & qvl");
            return false;
        }
        if (!read_size(control, index, width, height))
            return false;
    }
    const std::string channel_name = control_name + std::to_string(index);
    channel_ = std::make_unique<IPCMemory>(wide(channel_name), static_cast<int32_t>(width * height * 4), -1);
    if (!channel_->mReady || !channel_->mMemory)
        return false;
    set_format(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, false, false, frame_ms);
    {
        qvl_glcontext_guard context;
        stream_ = std::make_unique<qvl_streamtexture>();
        stream_->init(static_cast<int>(width), static_cast<int>(height), true, false);
    }
    set_file(wxString::Format("Jitter %lld", index + 1));
    return true;
}

// Sizes come from a table any program of the user may write: only what the
// plug-in can send (1 to 1023 on each side) is taken.
bool qvl_mediaclassjitter::read_size(const IPCMemory& control, int64_t index, int64_t& width, int64_t& height)
{
    const size_t entry = first_entry + entry_size * static_cast<size_t>(index);
    width = read_int64(control, entry + width_offset);
    height = read_int64(control, entry + height_offset);
    if (width == 0 || height == 0 || (width == refused_width && height == refused_height)) {
        QVL_ERROR("jitter bridge: jitter must send video data before connect");
        return false;
    }
    if (width < 1 || width > largest_side || height < 1 || height > largest_side) {
        QVL_ERROR(wxString::Format("jitter bridge: jitter sent a frame size out of range (%lld x %lld)",
                                   static_cast<long long>(width), static_cast<long long>(height)));
        return false;
    }
    return true;
}

void qvl_mediaclassjitter::get_texture(GLuint& texture, qvl_clip*, uint32_t frame)
{
    if (!stream_)
        return;
    if (channel_->try_take() && channel_->mMemory)
        stream_->submit(channel_->mMemory, static_cast<int64_t>(width) * height * 4, frame);
    texture = stream_->upload();
}
