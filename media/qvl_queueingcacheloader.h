#pragma once
// The cache loader: a thread that reads ahead the chunk files the playing
// clips will need next, and the chunk reader it shares with the compressor.
#include <wx/thread.h>

#include <cstdint>

class qvl_cached_media;

// Reads the chunk file holding the frame and makes its frames resident; true
// when at least one frame was attached. A file cut after a record's offset
// field (before the chunk's last frame) and an empty file are deleted.
bool read_chunk(qvl_cached_media* medium, int64_t frame);

class qvl_queueingcacheloader : public wxThread {
public:
    // How many cache chunks ahead of each clip are kept loaded.
    static constexpr int needed_chunks_per_clip = 8;

    qvl_queueingcacheloader();

protected:
    ExitCode Entry() override;

private:
    void load_needed_chunks(qvl_cached_media* medium);
};
