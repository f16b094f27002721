/*
 * Rounds requests up to whole pages and serves them from lists of returned blocks keyed by size,
 * falling back to malloc. sizes_ and creation_times_ keep their entry for a block while it is
 * handed out as well as while it is free; free_lists_ holds just the returned ones. The private
 * helpers take no lock themselves and rely on their caller holding mutex_.
 */
#include "core/qvl_bufferpool.h"

#include "core/qvl_globals.h"
#include "core/qvl_log.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

qvl_bufferpool::qvl_bufferpool() = default;

qvl_bufferpool::~qvl_bufferpool()
{
    // Every free block goes back to the system, also those created at the
    // current clock, which a purge with age 0 would keep and lose here.
    for (auto& entry : free_lists_)
        for (void* block : entry.second)
            std::free(block);
}

void* qvl_bufferpool::alloc(int64_t bytes)
{
    // Keeps the size within the signed range after it is rounded up to whole pages.
    if (bytes > INT64_MAX - static_cast<int64_t>(page_size))
        return nullptr;
    // 5000 bytes take (5000 + 4095) / 4096 = 2 pages, so 8192 bytes; a request of zero or less
    // takes one page.
    const uint64_t pages = bytes <= 0 ? 1 : (static_cast<uint64_t>(bytes) + page_size - 1) / page_size;
    const uint64_t need = pages * page_size;
    wxMutexLocker lock(mutex_);
    void* block = take_free_block(need);
    return block ? block : allocate_block(need);
}

// The last returned block of the smallest free size that holds need bytes,
// unless that size is more than twice the need.
void* qvl_bufferpool::take_free_block(uint64_t need)
{
    for (auto entry = free_lists_.lower_bound(need); entry != free_lists_.end(); ++entry) {
        std::vector<void*>& blocks = entry->second;
        // A list emptied by earlier requests stays in the map.
        if (blocks.empty())
            continue;
        // Sizes ascend, so all later blocks would be too large as well: for a need of 4096, a
        // block of 8192 passes and one of 12288 ends the search.
        if (entry->first / 2 > need)
            return nullptr;
        void* block = blocks.back();
        blocks.pop_back();
        return block;
    }
    return nullptr;
}

void* qvl_bufferpool::allocate_block(uint64_t need)
{
    void* block = std::malloc(need);
    if (!block)
        return nullptr;
    sizes_[block] = need;
    // Age runs from malloc, not from the return to the pool, so a block in use for long can go at
    // the first purge after it comes back.
    creation_times_[block] = global_clock;
    return block;
}

void qvl_bufferpool::recycle(void* block)
{
    if (!block)
        return;
    const char* problem = nullptr;
    {
        wxMutexLocker lock(mutex_);
        const auto size = sizes_.find(block);
        if (size == sizes_.end())
            problem = "A memory block that the buffer pool did not hand out was given back to it";
        else if (holds_free(block, size->second))
            problem = "A memory block was given back to the buffer pool twice";
        else
            free_lists_[size->second].push_back(block);
    }
    // Reported once the lock is released, so that logging does not hold up other threads'
    // requests.
    if (problem)
        QVL_ERROR(problem);
}

bool qvl_bufferpool::holds_free(void* block, uint64_t size) const
{
    const auto entry = free_lists_.find(size);
    return entry != free_lists_.end() &&
           std::find(entry->second.begin(), entry->second.end(), block) != entry->second.end();
}

void qvl_bufferpool::purge(int64_t age)
{
    wxMutexLocker lock(mutex_);
    const int64_t limit = global_clock - age;
    for (auto& entry : free_lists_) {
        std::vector<void*>& blocks = entry.second;
        auto kept = blocks.begin();
        for (void* block : blocks) {
            // Survivors are packed to the front of the same vector; kept never overtakes the block
            // being read.
            if (creation_times_[block] >= limit)
                *kept++ = block;
            else
                free_block(block);
        }
        blocks.erase(kept, blocks.end());
    }
}

void qvl_bufferpool::free_block(void* block)
{
    sizes_.erase(block);
    creation_times_.erase(block);
    std::free(block);
}

uint64_t qvl_bufferpool::block_size(const void* block) const
{
    wxMutexLocker lock(mutex_);
    const auto size = sizes_.find(block);
    return size == sizes_.end() ? 0 : size->second;
}
