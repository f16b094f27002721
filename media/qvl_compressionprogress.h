#pragma once
// The list of media whose frames the file-cache compressor packs into cache
// files: one row per medium with a status button (suspend and resume), the
// file's path and the frames done out of the frames queued. The editor owns
// one and feeds it: a new set of media on the main thread (set_media), a
// report per finished frame on the compressor thread (set_progress). A
// release on a row's status button goes back to the compressor through the
// editor.
//
// The compressor thread only stores counts, under rows_mutex; the captions
// are written on the main thread when it draws, so the hint text that
// hovering shows never reads a caption that is being written.
#include "media/qvl_compressthread.h"
#include "widgets/qvl_scrollbar.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widget.h"

#include <wx/thread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class qvl_cached_media;

struct compression_row {
    qvl_cached_media* media = nullptr;
    int64_t frames_done = 0;
    int64_t frames_total = 0;
    bool suspended = false;
    // Reported on the compressor thread, shown at the next draw.
    bool counts_reported = false;
    bool done_reported = false;
    qvl_textbutton status_button;
    qvl_textbutton path_button;
    qvl_textbutton count_button;
};

class qvl_compressionprogress : public qvl_widget {
public:
    // The link id of the first row's status button; the next rows count up.
    static constexpr int first_row_link = 100;

    qvl_compressionprogress();

    // Any thread: the list that the editor shows and the compressor reports
    // to; the editor registers its own while it exists.
    static qvl_compressionprogress* shown() { return shown_.load(); }
    static void set_shown(qvl_compressionprogress* list) { shown_ = list; }
    ~qvl_compressionprogress() override;

    int get_type() const override { return qvl_kind_compressionprogress; }
    // The list ignores the mouse; its buttons and scroll bar take their own.
    void on_mouse(qvl_mouseevent&) override {}
    void draw() override;
    // Releases of the status buttons suspend or resume their medium.
    void on_linked_value(const qvl_linkmessage& message) override;

    // Main thread only (ignored elsewhere): one new row per medium, in key
    // order.
    void set_media(const qvl_compressjobs& jobs);
    // Compressor thread: the counts of the medium's row, if it has one.
    void set_progress(qvl_cached_media* medium, int64_t frames_total, int64_t frames_done);
    void clear_rows();

    // Main thread.
    size_t row_count() const { return rows.size(); }
    compression_row& row(size_t i) { return *rows[i]; }
    qvl_scrollbar& get_scroll_bar() { return scroll_bar; }

private:
    void add_row(qvl_cached_media* medium);
    void show_reports(compression_row& row);
    void draw_row(compression_row& row);

    qvl_scrollbar scroll_bar;
    qvl_compressjobs media_map;
    std::map<int32_t, compression_row*> rows_by_id;
    std::map<qvl_cached_media*, compression_row*> rows_by_media;
    wxMutex rows_mutex{wxMUTEX_RECURSIVE};
    std::vector<std::unique_ptr<compression_row>> rows;
    static inline std::atomic<qvl_compressionprogress*> shown_{nullptr};
};
