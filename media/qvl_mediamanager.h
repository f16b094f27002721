#pragma once
// The media manager, the one owner of every open medium, and its texture
// pool. Everything here runs on the main thread.
#include "media/qvl_texturepool.h"

#include <wx/string.h>

#include <cstdint>

class qvl_cached_media;

class qvl_mediamanager {
public:
    // Becomes the process-wide media manager; empties the texture pool and
    // makes the black texture (the GL context must be current).
    qvl_mediamanager();
    ~qvl_mediamanager();
    qvl_mediamanager(const qvl_mediamanager&) = delete;
    qvl_mediamanager& operator=(const qvl_mediamanager&) = delete;

    // The medium of the file, or none. internal marks a medium for the
    // program's own use (kept out of the name lists); reload rebuilds an open
    // medium in place. The caller does not own the result. No medium kind
    // opens files yet, so every name gives none.
    qvl_cached_media* open_media(const wxString& name, bool internal, bool reload);

    // Once per frame: purges the free textures under memory pressure and
    // takes back every frame texture of the previous frame.
    void update();

    // Memory use against the budget of /memory/: level 0 under half the
    // budget, 1 under it, 2 up to 1.5 times, 3 up to twice, 4 beyond.
    void memory_level(int& level, double& budget, int64_t& total) const;

private:
    int64_t free_memory_at_start;
};

// The media manager while one exists, else none.
extern qvl_mediamanager* the_media_manager;
