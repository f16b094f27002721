#pragma once
// The process-wide pool of large raw memory blocks in whole 4096-byte pages.
// A returned block is handed out again to a request that needs at least half
// of it; blocks that sit free in the pool when a purge finds them older than
// the given age go back to the system. Used from any thread.
#include "core/qvl_singleton.h"

#include <wx/thread.h>

#include <cstdint>
#include <map>
#include <vector>

class qvl_bufferpool : public qvl_singleton<qvl_bufferpool> {
public:
    // A block of at least bytes bytes (contents undefined), or null when the
    // system has no memory for it.
    void* alloc(int64_t bytes);

    // Gives a block of this pool back for reuse; null is ignored. A block the
    // pool does not know or already holds free is reported and left alone.
    void recycle(void* block);

    // Frees every free block created more than age milliseconds before the
    // global clock.
    void purge(int64_t age);

    // The size in bytes the pool recorded for a block; 0 for a block it does
    // not hold.
    uint64_t block_size(const void* block) const;

    static constexpr uint64_t page_size = 4096;

private:
    friend class qvl_singleton<qvl_bufferpool>;
    qvl_bufferpool();
    ~qvl_bufferpool();

    void* take_free_block(uint64_t need);
    void* allocate_block(uint64_t need);
    bool holds_free(void* block, uint64_t size) const;
    void free_block(void* block);

    std::map<uint64_t, std::vector<void*>> free_lists_;
    std::map<const void*, uint64_t> sizes_;
    std::map<const void*, int64_t> creation_times_;
    mutable wxMutex mutex_{wxMUTEX_RECURSIVE};
};
