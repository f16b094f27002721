#pragma once
// The media kinds of the video engine, a layer above the media manager: video
// files, live sources, the jitter bridge and the video bridge. The engine's
// kinds are registered when the program starts; without them the manager
// opens none of these kinds.
#include <wx/arrstr.h>
#include <wx/string.h>

#include <memory>

class qvl_cached_media;

class qvl_video_media {
public:
    virtual ~qvl_video_media() = default;

    // The registered kinds; none before.
    static const qvl_video_media* registered() { return registered_.get(); }
    static void set_registered(std::unique_ptr<qvl_video_media> kinds) { registered_ = std::move(kinds); }

    // Whether the video decoder reads the file.
    virtual bool probe_file(const wxString& name) const = 0;
    // A new medium of a video kind (media_kind_live, _video, _jitter,
    // _video_bridge); none for another kind.
    virtual std::unique_ptr<qvl_cached_media> make_medium(int kind) const = 0;
    // The live sources there are, and the name of the program's own output.
    virtual void list_live_devices(wxArrayString& names) const = 0;
    virtual wxString virtual_device() const = 0;
    // The decoders that clips gave back: cleared each frame, ended at
    // shutdown.
    virtual void clear_orphaned_decoders() const = 0;
    virtual void finish_orphaned_decoders() const = 0;

private:
    static inline std::unique_ptr<qvl_video_media> registered_;
};
