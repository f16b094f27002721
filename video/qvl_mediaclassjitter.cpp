/*
 * Shows frames that another process writes into shared memory. open() maps the control region,
 * reads the channel's size from its table, maps the channel's own region and sizes frame_ and the
 * stream texture to match. After that get_texture() drives everything: copy_new_frame() copies a
 * whole new frame into frame_, which is then submitted to the stream and uploaded. Reads of the
 * mapped memory run under the bus guard, because the other process can shorten a region at any
 * moment.
 */
#include "video/qvl_mediaclassjitter.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_log.h"
#include "platform/qvl_bus_guard.h"
#include "platform/qvl_frame_sequence.h"
#include "platform/qvl_ipcmemory.h"
#include "platform/qvl_jitterbridge_layout.h"

#include <wx/intl.h>

#include <cstring>
#include <string>

namespace {

using layout = qvl_jitterbridge_layout;

constexpr float frame_ms = 40;

// Widens char by char without decoding, so it is right for plain ASCII names only.
std::wstring wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Copies the bytes instead of casting the pointer, so the offset need not be aligned. There is no
// bounds check: call it inside a bus guard, as read_size() does.
int64_t read_int64(const IPCMemory& region, size_t offset)
{
    int64_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(region.mMemory) + offset, sizeof value);
    return value;
}

} // namespace

// Defined here because the header only declares IPCMemory, and the unique_ptr members need the
// complete type.
qvl_mediaclassjitter::qvl_mediaclassjitter() = default;

qvl_mediaclassjitter::~qvl_mediaclassjitter()
{
    // The stream is reset in the body so that it goes while the guard still holds the GL context.
    qvl_glcontext_guard context;
    stream_.reset();
}

bool qvl_mediaclassjitter::open(const wxString& name)
{
    long long index = -1;
    // Text that is not wholly a number, such as "2a", is refused along with numbers outside the
    // channel range.
    if (!name.ToLongLong(&index) || index < 0 || index >= layout::channel_count) {
        QVL_ERROR("jitter bridge: jitter bridge index is too high");
        return false;
    }
    // Set before read_size(), whose error report names the channel through index_.
    index_ = index;
    int64_t width = 0;
    int64_t height = 0;
    control_ = std::make_unique<IPCMemory>(wide(layout::control_name), layout::control_size, -1);
    if (!control_->mExisted) {
        QVL_ERROR("jitter bridge: jitter must be started before quorvelle");
        return false;
    }
    if (!control_->mMemory || !control_->try_take()) {
        QVL_ERROR("jitter bridge: connection lost please restart jitter & qvl");
        return false;
    }
    if (!read_size(*control_, index, width, height))
        return false;
    const std::string channel_name = layout::control_name + std::to_string(index);
    // read_size() has limited both sides to 1023, so there are at most 1,046,529 pixels and the
    // cast to int32_t below loses nothing.
    const int64_t frame_bytes = width * height * layout::pixel_bytes;
    channel_ = std::make_unique<IPCMemory>(wide(channel_name), static_cast<int32_t>(frame_bytes), -1);
    if (!channel_->mReady || !channel_->mMemory)
        return false;
    // Sized once; copy_new_frame() copies exactly frame_.size() bytes, so the buffer must not be
    // resized while the channel is in use.
    frame_.resize(static_cast<size_t>(frame_bytes));
    set_format(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, false, false, frame_ms);
    {
        qvl_glcontext_guard context;
        stream_ = std::make_unique<qvl_streamtexture>();
        stream_->init(static_cast<int>(width), static_cast<int>(height), true, false);
    }
    // Names count from 1: opening "2" shows as "Jitter 3".
    set_file(wxString::Format("Jitter %lld", index + 1));
    return true;
}

// Sizes come from a table any program of the user may write: only what the
// plug-in can send (1 to 1023 on each side) is taken.
bool qvl_mediaclassjitter::read_size(const IPCMemory& control, int64_t index, int64_t& width, int64_t& height)
{
    const size_t entry = layout::first_entry + layout::entry_size * static_cast<size_t>(index);
    if (!qvl_bus_guard::read([&] {
            width = read_int64(control, entry + layout::width_offset);
            height = read_int64(control, entry + layout::height_offset);
        })) {
        report_cut_short();
        return false;
    }
    // The refused size counts only as a pair; one matching side alone goes on to the range check.
    if (width == 0 || height == 0 || (width == layout::refused_width && height == layout::refused_height)) {
        QVL_ERROR("jitter bridge: jitter must send video data before connect");
        return false;
    }
    // Both limits matter: the sizes are signed and come from outside, and they go on to a
    // multiplication, an allocation and casts to unsigned.
    if (width < 1 || width > layout::largest_side || height < 1 || height > layout::largest_side) {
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
    // Without a new frame nothing is submitted, but upload() still supplies the texture, so the
    // last picture stays.
    if (copy_new_frame())
        stream_->submit(frame_.data(), static_cast<int64_t>(frame_.size()), frame);
    texture = stream_->upload();
}

// The plug-in numbers each channel's frames: odd while it writes one. A
// copy counts only when the number was even and new before it and is the
// same after it.
bool qvl_mediaclassjitter::copy_new_frame()
{
    // Once a region was cut short it is not touched again, and the error is reported a single
    // time.
    if (cut_short_)
        return false;
    bool copied = false;
    const bool read = qvl_bus_guard::read([&] {
        const qvl_frame_sequence sequence(layout::sequence(control_->mMemory, index_));
        const uint64_t number = sequence.read_start();
        // With frame 6 shown, 7 is skipped as half written and 8 is copied. shown_sequence_ starts
        // at 1, which is odd, so the first even number always counts as new. Returning here only
        // ends the guarded read, which still counts as a success.
        if (!qvl_frame_sequence::complete(number) || number == shown_sequence_)
            return;
        std::memcpy(frame_.data(), channel_->mMemory, frame_.size());
        // The writer began another frame during the copy, so frame_ may mix two pictures. It is
        // not submitted, and as shown_sequence_ keeps its old value the next call tries again.
        if (!sequence.unchanged_since(number))
            return;
        shown_sequence_ = number;
        copied = true;
    });
    if (!read) {
        cut_short_ = true;
        report_cut_short();
    }
    return copied;
}

void qvl_mediaclassjitter::report_cut_short() const
{
    QVL_ERROR(wxString::Format(_("jitter bridge: another program cut the shared memory of Jitter %lld short "
                                 "(in %s); it shows its last frame: restart the plug-in and load the clip again"),
                               static_cast<long long>(index_ + 1), IPCMemory::folder));
}
