#pragma once
// The media manager, the one owner of every open medium: it opens each file
// once under its full normalised path and hands the same medium to every
// consumer, keeps the name lists of the clip choosers, owns the cache
// compressor and loader threads, and keeps texture and frame memory within
// one budget. Main thread only, except where noted.
#include "core/qvl_bufferpool.h"
#include "core/qvl_texturepool.h"

#include <wx/arrstr.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

class qvl_cached_media;
class qvl_compressthread;
class qvl_queueingcacheloader;

// One cache chunk read back into memory.
struct qvl_loadedchunk {
    qvl_cached_media* medium;
    int32_t first_frame;
    int32_t last_frame;
    int32_t bytes;
};

class qvl_mediamanager {
public:
    // Becomes the process-wide media manager; empties the texture pool,
    // makes the black texture (the GL context must be current) and starts
    // the compressor and loader threads.
    qvl_mediamanager();
    ~qvl_mediamanager();
    qvl_mediamanager(const qvl_mediamanager&) = delete;
    qvl_mediamanager& operator=(const qvl_mediamanager&) = delete;

    // The medium of the file, or none. internal marks a medium for the
    // program's own use (kept out of the name lists); reload rebuilds a
    // registered picture in place, the same object. The caller does not own
    // the result. Never asks the user: "New .." names no file here.
    qvl_cached_media* open_media(const wxString& name, bool internal, bool reload);
    // The user's own choice of "New .." in a clip's chooser: asks for a text
    // and gives the text medium registered under it (an open one of the
    // same text is shared).
    qvl_cached_media* open_new_text();
    // The medium kind of a file name (see qvl_media_kind).
    int detect_kind(const wxString& name);
    // Rebuilds a registered picture in place, the same object, so that the
    // clips showing it keep it; a failed rebuild stays registered as a black
    // picture and is reported.
    qvl_cached_media* reload_media(const wxString& name);
    // Opens the files and gives each to the widget under the window point
    // when it takes the name, else to a new clip of the editor; no names
    // make one empty clip.
    void open_files_at(const wxArrayString& names, int x, int y);
    // ask: the chosen files of the open dialog (none on cancel); else the
    // default clip of the settings (relative to the resources folder) when
    // its file exists. Then open_files_at, away from every widget.
    void open_media_dialog(bool ask);

    // Opens the live source (a camera, a shared frame source or the
    // program's own output) once; true when it is open afterwards.
    bool open_live_device(const wxString& name);

    // Once per frame: purges free textures under memory pressure, takes back
    // every frame texture, lets every medium do its frame's work, deletes
    // the video decoder threads that have ended.
    void update();
    // Once per frame after update: reacts to residency trouble at once, else
    // at most once a second frees memory toward the budget.
    void housekeeping();
    void refresh_after_resize();

    // Memory use against the budget of /memory/: level 0 under half the
    // budget, 1 under it, 2 up to 1.5 times, 3 up to twice, 4 beyond.
    void memory_level(int& level, double& budget, int64_t& total) const;

    // Stops the compressor, then the loader, and waits for both: before
    // anything they report to (the editor, the OSC manager) goes. Also done
    // at teardown.
    void stop_threads();

    // Records a chunk read into memory (any thread).
    void register_loaded_chunk(qvl_cached_media* medium, int32_t first, int32_t last,
                               int32_t bytes);
    // The registered media, copied under the media mutex (any thread); the
    // copies keep them alive while the caller uses them.
    std::vector<std::shared_ptr<qvl_cached_media>> media_snapshot() const;
    // Registers the medium under the key unless one is registered there
    // already; answers the registered one (any thread).
    qvl_cached_media* register_medium(const wxString& key, std::shared_ptr<qvl_cached_media> medium);

    // Held for the manager's life: frames and chunks give their blocks back
    // to it at teardown.
    qvl_use<qvl_bufferpool> buffer_pool;
    wxArrayString all_media;
    wxArrayString live_devices;
    wxArrayString movie_media;
    wxArrayString live_media;
    wxArrayString swf_media;
    wxArrayString picture_media;
    wxArrayString text_media;
    // Guarded by media_mutex. Shared with the cache threads while they use a
    // medium.
    std::map<wxString, std::shared_ptr<qvl_cached_media>> media;
    int64_t free_memory_at_start;
    int64_t last_housekeeping_ms = 0;
    qvl_compressthread* compressor = nullptr;
    qvl_queueingcacheloader* loader = nullptr;
    // The chunks read into memory per medium, guarded by chunk_mutex.
    std::map<qvl_cached_media*, std::vector<qvl_loadedchunk>> loaded_chunks;
    mutable wxMutex chunk_mutex{wxMUTEX_RECURSIVE};

private:
    // The medium for the kind; none, reported, for a kind no class serves.
    std::unique_ptr<qvl_cached_media> make_medium(int kind, const wxString& key);
    // The registered medium of the name or its full path, or none.
    qvl_cached_media* find_medium(const wxString& name, const wxString& full_path) const;
    // Opens the made medium and registers it under the key; none, reported,
    // when it does not open.
    qvl_cached_media* open_and_register(std::unique_ptr<qvl_cached_media> medium, const wxString& key,
                                        bool internal);
    void list_medium(const wxString& key, int kind);
    void open_jitter_bridges();
    void open_live_devices();
    void release_unneeded_chunks(double excess, const std::vector<qvl_cached_media*>& candidates);

    mutable wxMutex media_mutex{wxMUTEX_RECURSIVE};
};

// The media manager while one exists, else none.
extern qvl_mediamanager* the_media_manager;

// Sort order of the name lists: names without folder and extension, lower case.
int compare_media_names(const wxString& a, const wxString& b);

// The full path by which the manager knows a file: absolute, without "." and
// "..", with "~" and environment variables expanded.
wxString normalised_path(const wxString& name);

// The first path separator of the path format.
wxChar get_path_separator(int path_format);

// The SWF kit's log lines and file opening.
void swf_log_callback(bool error, const char* text);
FILE* swf_file_opener(const char* path);

// Whether the live device is to be opened by its settings entry.
bool live_device_is_set_to_open(const wxString& name);
bool should_open_live_device(const wxString& name);
