#pragma once
// The file-cache compressor: a thread that builds the 50-frame chunk files
// of media with a file cache (kinds 0 to 3), DXT-compressed or raw, packed
// with LZF, and reports its progress to the editor and over OSC.
#include <wx/string.h>
#include <wx/thread.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>

class qvl_cached_media;

// Frames per chunk file.
constexpr int64_t chunk_frames = 50;
// Bytes of the chunk file header; the first frame record follows one byte later.
constexpr int64_t chunk_header_size = 364;
constexpr int64_t chunk_first_record = 365;
constexpr int64_t chunk_version = 4;
constexpr int64_t chunk_revision = 2008;

// The chunk files the compressor writes and the chunk reader reads at the
// moment (full paths), guarded by chunk_marker_mutex.
extern wxString chunk_being_written;
extern wxString chunk_being_read;
extern wxMutex chunk_marker_mutex;
extern const char* const no_chunk_written;
extern const char* const no_chunk_read;

// The chunk file of the chunk holding the frame, in the folder.
wxString chunk_file_name(const wxString& folder, const qvl_cached_media& medium, int64_t frame);

// Writes the header of the chunk starting at start at the stream's start;
// returns the offset of the first record.
int64_t write_chunk_header(FILE* stream, const qvl_cached_media& medium, int64_t start);

// The compressor's work for one medium.
struct qvl_compressjob {
    bool suspended = false;
    int32_t frames_queued = 0;
    int32_t frames_done = 0;
    // Frames of chunk files in their final place.
    int32_t frames_written = 0;
    std::set<int64_t> pending_chunks;
    // The medium's path in UTF-8 for the status replies, made on the thread
    // that queued the work: the compressor never converts the medium's own
    // strings, which the main thread converts at the same time.
    std::string path_utf8;
};

using qvl_compressjobs = std::map<qvl_cached_media*, qvl_compressjob>;

class qvl_compressthread : public wxThread {
public:
    qvl_compressthread();

    // Queues the chunk holding the frame (media of kinds above 3 are ignored).
    // On the thread that opened the medium.
    void enqueue_chunk(qvl_cached_media* medium, int64_t frame);
    // Drops the medium's job.
    void remove_media(qvl_cached_media* medium);
    // Jobs that are not suspended.
    int count_pending_media();
    // Flips the medium's suspended flag (a new job when it has none).
    void toggle_suspended(qvl_cached_media* medium);
    // Media whose cache became complete since the last call (every queued
    // chunk's file in its place); the main thread marks them.
    std::set<qvl_cached_media*> take_completed();

    qvl_compressjobs jobs;
    wxMutex jobs_mutex{wxMUTEX_RECURSIVE};

protected:
    ExitCode Entry() override;

private:
    bool take_next_chunk(qvl_cached_media*& medium, int64_t& start);
    void build_chunk(qvl_cached_media& medium, int64_t start);
    void report_progress(qvl_cached_media& medium);
    void note_chunk_written(qvl_cached_media& medium, int64_t frames);
    void hand_list_to_editor();

    std::set<qvl_cached_media*> completed;
};
