/*
 * Checks the shared buffer pool through addresses and sizes: which block a request gets, when
 * purging frees one, and what happens to wrong returns. The fixture holds one handle to the pool
 * and records the blocks taken through it, so its destructor can return them before the handle
 * goes. Tests of reuse and lifetime open their own handles instead, since the last release
 * destroys the pool. Block age follows the global clock, which tests set by hand.
 */
#include "core/qvl_bufferpool.h"
#include "core/qvl_globals.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_temp_resources.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

// Bytes the system allocator has handed out and not got back.
size_t allocated_bytes()
{
    // Small blocks are counted in uordblks; large ones, which the allocator maps separately, in
    // hblkhd.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// One pool for the test, at a known clock. Blocks taken through the fixture
// and still in use at the end go back to the pool, which frees only free
// blocks.
class bufferpool : public ::testing::Test {
protected:
    bufferpool() { global_clock = 10000; }
    ~bufferpool() override
    {
        // Runs before the member pool is released, so the pool still exists here.
        for (void* block : in_use_)
            pool->recycle(block);
        global_clock = 0;
    }

    void* alloc(int64_t bytes)
    {
        void* block = pool->alloc(bytes);
        if (block)
            in_use_.insert(block);
        return block;
    }

    void recycle(void* block)
    {
        // Forgotten before the return, so the destructor does not give it back a second time. Null
        // and foreign pointers are simply not in the set.
        in_use_.erase(block);
        pool->recycle(block);
    }

    qvl_use<qvl_bufferpool> pool;

private:
    std::set<void*> in_use_;
};

} // namespace

TEST_F(bufferpool, requests_are_rounded_up_to_whole_pages)
{
    const struct {
        int64_t request;
        uint64_t size;
    } cases[] = {
        {1, 4096}, {4096, 4096}, {4097, 8192}, {5000, 8192}, {8192, 8192}, {0, 4096}, {-5, 4096},
    };
    // Kept until every size is checked: a free block of 8192 could otherwise serve a one-page
    // request and report 8192.
    std::vector<void*> blocks;
    for (const auto& c : cases) {
        void* block = alloc(c.request);
        ASSERT_NE(block, nullptr) << c.request;
        EXPECT_EQ(pool->block_size(block), c.size) << c.request;
        std::memset(block, 0xAB, c.size); // the whole block is usable
        blocks.push_back(block);
    }
    for (void* block : blocks)
        recycle(block);
}

TEST_F(bufferpool, impossible_request_gives_null)
{
    // Rounding the first request up to a page would pass the int64_t range; the second still
    // rounds to 2^63 - 8192, which no system can supply.
    EXPECT_EQ(alloc(INT64_MAX), nullptr);
    EXPECT_EQ(alloc(INT64_MAX - 8192), nullptr);
}

TEST(bufferpool_reuse, a_free_block_serves_requests_that_need_at_least_half_of_it)
{
    // Half is measured after rounding: 5000 becomes 8192, exactly half of 16384, so that block is
    // reused, but less than half of 20480. A request for 4096 is a quarter of 16384 and gets a new
    // block.
    const struct {
        int64_t free_size;
        int64_t request;
        bool reused;
    } cases[] = {
        {8192, 8192, true},   {8192, 3000, true},  {8192, 4097, true},  {16384, 4096, false},
        {16384, 5000, true},  {20480, 5000, false}, {4096, 4097, false}, {4096, 1, true},
    };
    for (const auto& c : cases) {
        qvl_use<qvl_bufferpool> pool; // a fresh pool for every case
        void* free_block = pool->alloc(c.free_size);
        pool->recycle(free_block);
        void* block = pool->alloc(c.request);
        EXPECT_EQ(block == free_block, c.reused) << c.free_size << " for " << c.request;
        pool->recycle(block);
        if (!c.reused) {
            EXPECT_EQ(pool->alloc(c.free_size), free_block) << "the large block is still free";
            pool->recycle(free_block);
        }
    }
}

TEST_F(bufferpool, the_smallest_fitting_size_is_used)
{
    void* small = alloc(4096);
    void* medium = alloc(8192);
    void* large = alloc(12288);
    recycle(large);
    recycle(small);
    recycle(medium);
    // 6000 rounds up to 8192, which medium fits exactly. With medium taken, large serves, as 8192
    // is over half of 12288.
    EXPECT_EQ(alloc(6000), medium);
    EXPECT_EQ(alloc(6000), large);
    EXPECT_EQ(alloc(4096), small);
}

TEST_F(bufferpool, the_block_recycled_last_is_handed_out_first)
{
    void* first = alloc(8192);
    void* second = alloc(8192);
    ASSERT_NE(first, second);
    recycle(first);
    recycle(second);
    EXPECT_EQ(alloc(8192), second);
    EXPECT_EQ(alloc(8192), first);
    EXPECT_NE(alloc(8192), first); // none left: a new block
}

TEST_F(bufferpool, purge_frees_only_free_blocks_older_than_the_age)
{
    global_clock = 1000;
    void* old_free = alloc(8192);
    void* old_in_use = alloc(8192);
    global_clock = 2500;
    void* young_free = alloc(8192);
    global_clock = 5000;
    recycle(old_free);   // returned just now, but created long ago
    recycle(young_free);

    pool->purge(3000); // frees what was created before 2000

    EXPECT_EQ(pool->block_size(old_free), 0u);
    EXPECT_EQ(pool->block_size(young_free), 8192u);
    EXPECT_EQ(pool->block_size(old_in_use), 8192u);
    recycle(old_in_use); // the block in use survived and can come back
    EXPECT_EQ(alloc(8192), old_in_use);
    EXPECT_EQ(alloc(8192), young_free);
}

TEST_F(bufferpool, purge_0_keeps_blocks_of_the_current_clock)
{
    void* block = alloc(4096);
    recycle(block);
    // The limit is clock minus age, here 10000, and a block created at 10000 is not older. One
    // tick later the limit is 10001.
    pool->purge(0);
    EXPECT_EQ(pool->block_size(block), 4096u);
    global_clock += 1;
    pool->purge(0);
    EXPECT_EQ(pool->block_size(block), 0u);
    EXPECT_NE(alloc(4096), nullptr); // the emptied size still serves requests
}

TEST_F(bufferpool, recycle_null_does_nothing)
{
    void* block = alloc(4096);
    recycle(nullptr);
    recycle(block);
    EXPECT_EQ(alloc(4096), block);
}

TEST_F(bufferpool, foreign_and_repeated_returns_are_reported_and_ignored)
{
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    const auto last_error = [&] { return settings->get_string("/stability/", "lasterror", "noerror"); };

    int foreign = 0;
    recycle(&foreign);
    EXPECT_EQ(last_error(), "A memory block that the buffer pool did not hand out was given back to it");
    EXPECT_EQ(pool->block_size(&foreign), 0u);

    void* block = alloc(4096);
    recycle(block);
    // The fixture has already dropped the block from its set but still passes the pointer on, so
    // the pool sees the second return.
    recycle(block);
    EXPECT_EQ(last_error(), "A memory block was given back to the buffer pool twice");
    EXPECT_EQ(alloc(4096), block);
    EXPECT_NE(alloc(4096), block); // handed out once only
}

TEST_F(bufferpool, threads_never_share_a_block)
{
    const int thread_count = 4;
    std::vector<std::thread> threads;
    std::vector<int> clashes(thread_count, 0);
    for (int t = 0; t < thread_count; ++t)
        threads.emplace_back([this, t, &clashes] {
            for (int i = 0; i < 3000; ++i) {
                const size_t size = 4096 * (1 + i % 3);
                // Calls the pool directly, because the fixture's set has no lock. The sizes cycle
                // through 4096, 8192 and 12288, so freed blocks can pass between sizes and
                // threads.
                auto* block = static_cast<unsigned char*>(pool->alloc(size));
                std::memset(block, t, size);
                std::this_thread::yield();
                for (size_t j = 0; j < size; j += 512)
                    clashes[t] += block[j] != t;
                pool->recycle(block);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < thread_count; ++t)
        EXPECT_EQ(clashes[t], 0) << "thread " << t;
}

TEST(bufferpool_lifetime, the_last_release_frees_the_pool)
{
    void* block = nullptr;
    {
        qvl_use<qvl_bufferpool> pool;
        block = pool->alloc(4096);
        pool->recycle(block);
        EXPECT_EQ(qvl_bufferpool::use_count(), 1u);
    }
    EXPECT_EQ(qvl_bufferpool::use_count(), 0u);
    qvl_use<qvl_bufferpool> pool; // a new, empty pool
    EXPECT_EQ(pool->block_size(block), 0u);
}

TEST(bufferpool_lifetime, the_last_release_gives_every_free_block_back)
{
    const size_t before = allocated_bytes();
    {
        qvl_use<qvl_bufferpool> pool;
        // The second request is too big for the first block, so 1 MiB and 4 MiB are both held.
        // Blocks this young survive purge(0), so the release has to ignore age.
        for (int64_t size : {int64_t(1) << 20, int64_t(4) << 20})
            pool->recycle(pool->alloc(size)); // created at the current clock
    }
    // The 512 KiB allowance is below the smaller block, so keeping even one fails.
    EXPECT_LT(allocated_bytes(), before + (512 << 10));
}
