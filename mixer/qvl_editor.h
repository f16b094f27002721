#pragma once
// The editor: the tabbed surface of the main canvas that holds the preload
// bank, the playlist, the keystone editor and the clips in use. Its own
// children (the delayed preload command receivers among them) are found by
// label. It is the packed show document of the main window's Load and Save,
// and it carries the kiosk flag: while the flag is set a tinted kiosk label
// covers the canvas, and a click on it opens the kiosk dialog. One instance,
// a top-level widget; instance() is none until the object graph builds it.
// Main thread only, but for instance() and the compression reports, which the
// file-cache compressor calls on its thread.
#include "app/qvl_filesaveable.h"
#include "media/qvl_compressthread.h"
#include "widgets/qvl_compressionprogress.h"
#include "widgets/qvl_eventreceiver.h"
#include "widgets/qvl_widget.h"

#include <wx/event.h>

#include <atomic>

class qvl_cached_media;
class qvl_clip;

class qvl_editor : public qvl_widget, public qvl_filesaveable, public qvl_eventreceiver<wxMouseEvent> {
public:
    qvl_editor();
    ~qvl_editor() override;

    // Read by the file-cache compressor's thread too.
    static qvl_editor* instance() { return instance_.load(); }

    int get_type() const override { return qvl_kind_editor; }

    // The preload clip of place index (from 0) of the preload bank; empty
    // outside the places or for a place without a clip. The preload bank is
    // not part of the editor yet, so there are no places.
    qvl_ptr<qvl_clip> preload_clip(int index) const;

    // Whether the current tab is the live editor (routes show only there).
    // The editor has no other tabs yet.
    bool is_live_editor_tab() const { return true; }

    // The compression list: the compressor's jobs (main thread only, ignored
    // elsewhere), its progress reports (compressor thread) and the row's
    // suspend button, which flips the medium's job.
    void set_compression_list(const qvl_compressjobs& jobs);
    void report_compression_progress(qvl_cached_media* medium, int64_t frames_queued,
                                     int64_t frames_done);
    void toggle_compression_suspended(qvl_cached_media* medium);
    qvl_compressionprogress& compression_list() { return compression_list_; }

    // The packed show: written and read by the show's parts, which are not
    // part of the editor yet; both report that and fail.
    bool save_file(const wxFileName& file_name) override;
    bool load_file(const wxFileName& file_name) override;

    void enter_kiosk_mode() { kiosk_mode_ = true; }
    bool is_kiosk_mode() const { return kiosk_mode_; }
    // The kiosk label in front of everything while the flag is set.
    void draw_kiosk_label() const;
    // The kiosk dialog; afterwards the flag is the negation of its leave flag.
    void run_kiosk_dialog();

    void receive(wxMouseEvent event) override;

    // The keystone pass of the output stage: warps the composite bound on
    // texture unit 0 (its used part u x v) into the bound render target,
    // blending with source alpha and depth testing on. Until the keystone
    // editor exists the output covers the unit square unwarped.
    static void render_keystone_output(float u, float v);

private:
    static inline std::atomic<qvl_editor*> instance_{nullptr};
    qvl_compressionprogress compression_list_;

    bool kiosk_mode_ = false;
};
