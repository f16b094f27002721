#pragma once
// The cache check of a file-cached medium (a picture sequence) while it
// opens: looks for the chunk file of every 50 frames in the medium's cache
// folder, tells the medium whether its cache is complete and, on the main
// thread after the first run of the program, asks the operator how the
// missing chunks are to be compressed and queues them with the compressor.
// The program's own pictures (in the resources folder) are never asked
// about: their missing chunks are queued at once, on every run.
#include <wx/string.h>

#include <cstdint>
#include <functional>

class qvl_cached_media;

// The operator's answer to the compression question: whether to import at
// all, the quality (0 "Very Fast" to 3 "Lossless") and the frame-rate index.
struct qvl_compression_answer {
    bool import = false;
    int quality = 0;
    int fps_index = 0;
};

// Asks how to compress the medium (its name with extension, its size),
// preset with the stored quality and frame-rate index. The shell registers
// the compression settings dialog; without a question nothing is asked.
using qvl_compression_question = std::function<qvl_compression_answer(
    const wxString& name, uint32_t width, uint32_t height, int quality, int fps_index)>;
void set_compression_question(qvl_compression_question question);

// False when the operator declined or the chosen compression does not suit
// the medium's size: nothing is queued, and the medium plays from its
// pictures. The medium's size, frame count and cache folder must be known.
bool check_media_cache(qvl_cached_media& medium);
