#pragma once
// One chunk file of a medium read back into memory whole: its frames refer
// into the block without copying while the chunk is resident.
#include <cstdint>
#include <vector>

class qvl_cached_media;

class qvl_cachechunk {
public:
    // Takes a block of size bytes from the buffer pool; block stays null
    // when there is none.
    qvl_cachechunk(int64_t size, qvl_cached_media* owner);
    // Empties the chunk's frames, gives the block back and unregisters the
    // chunk when it was resident.
    ~qvl_cachechunk();
    qvl_cachechunk(const qvl_cachechunk&) = delete;
    qvl_cachechunk& operator=(const qvl_cachechunk&) = delete;

    // Points the owner's frame buffers at the records and makes the chunk
    // resident. A chunk already resident under the same owner and first
    // frame stays; this one is then deleted and must not be used again.
    // Returns the resident chunk.
    static qvl_cachechunk* attach(qvl_cachechunk* chunk);

    std::vector<int64_t> offsets;
    std::vector<int64_t> lengths;
    std::vector<int64_t> frames;
    qvl_cached_media* const owner;
    unsigned char* block = nullptr;
    const int64_t block_size;

private:
    bool registered = false;
};

// Releases the resident chunk of the medium that starts at first, if any.
void release_chunk(qvl_cached_media* medium, int64_t first);
// Releases every resident chunk; before any medium is deleted.
void release_all_chunks();
// Whether the medium has a resident chunk starting at first.
bool chunk_is_resident(qvl_cached_media* medium, int64_t first);
