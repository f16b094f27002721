/*
 * Connects the media manager's layer to the concrete video classes: make_medium chooses a class by
 * kind, and the other overrides pass their call on to the file or live capture class. The class
 * adds no fields of its own, so one registered instance is enough.
 */
#include "video/qvl_video_media_kinds.h"

#include "media/qvl_cached_media.h"
#include "video/qvl_ffmpegmedia.h"
#include "video/qvl_livecapture.h"
#include "video/qvl_mediaclassjitter.h"
#include "video/qvl_videobridge.h"

void qvl_video_media_kinds::register_kinds()
{
    set_registered(std::make_unique<qvl_video_media_kinds>());
}

bool qvl_video_media_kinds::probe_file(const wxString& name) const
{
    return qvl_ffmpegmedia::probe_file(name);
}

// The caller owns the new medium. A kind without a case here gives null, so a new kind needs its
// own case before it can be made.
std::unique_ptr<qvl_cached_media> qvl_video_media_kinds::make_medium(int kind) const
{
    switch (kind) {
    case media_kind_live:
        return std::make_unique<qvl_livecapture>();
    case media_kind_video:
        return std::make_unique<qvl_ffmpegmedia>();
    case media_kind_jitter:
        return std::make_unique<qvl_mediaclassjitter>();
    case media_kind_video_bridge:
        return std::make_unique<qvl_videobridge>();
    default:
        return nullptr;
    }
}

void qvl_video_media_kinds::list_live_devices(wxArrayString& names) const
{
    qvl_livecapture::list_devices(names);
}

wxString qvl_video_media_kinds::virtual_device() const
{
    return qvl_livecapture::virtual_device;
}

void qvl_video_media_kinds::clear_orphaned_decoders() const
{
    qvl_ffmpegmedia::clear_orphaned_decoders();
}

void qvl_video_media_kinds::finish_orphaned_decoders() const
{
    qvl_ffmpegmedia::finish_orphaned_decoders();
}
