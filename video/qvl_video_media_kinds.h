#pragma once
// The video engine's media kinds as the media manager makes them.
#include "media/qvl_video_media.h"

class qvl_video_media_kinds : public qvl_video_media {
public:
    // Registers the kinds with the media manager's layer; the shell calls it
    // at start-up, tests that open video media before they make a manager.
    static void register_kinds();

    bool probe_file(const wxString& name) const override;
    std::unique_ptr<qvl_cached_media> make_medium(int kind) const override;
    void list_live_devices(wxArrayString& names) const override;
    wxString virtual_device() const override;
    void clear_orphaned_decoders() const override;
    void finish_orphaned_decoders() const override;
};
