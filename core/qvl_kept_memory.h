#pragma once
// Fresh memory for a large texture, faulted in before the renderer is held.
// A software renderer makes a texture's storage with the lock on the
// textures its contexts share taken; taking hundreds of megabytes of fresh
// memory from the kernel page by page then holds every context, the main
// thread's too, for seconds on a machine whose memory is fragmented. With the
// allocator set to keep large blocks in its heap (one heap for all threads,
// none of them mapped apart, none handed back on free), the thread that makes
// the texture first takes a block of the size, touches it and frees it: the
// renderer's allocation then reuses memory already there. A thread of its
// own hands the memory nobody uses back to the kernel every few seconds.
#include <cstddef>
#include <cstdint>
#include <mutex>

class qvl_kept_memory {
public:
    // The first call of main, before any thread starts (the allocator counts
    // its heaps once); false when the allocator does not take the setting
    // (a sanitizer's), when nothing is kept or faulted in.
    static bool keep();
    // Whether keep() took.
    static bool kept();

    // Holds the memory of bytes faulted in, and the hand-back off, for its
    // lifetime: what the renderer allocates meanwhile comes from it.
    class room {
    public:
        explicit room(size_t bytes);
        room(const room&) = delete;
        room& operator=(const room&) = delete;
        // The pages the calling thread faulted in since the room was made:
        // what it took from the kernel while it held the renderer.
        int64_t pages_taken() const;

    private:
        std::unique_lock<std::mutex> no_hand_back_;
        int64_t faults_at_start_ = 0;
    };

    // Writes a zero into each page of a cleared block (calloc's), so that
    // reading it later takes no fresh page: the allocator may clear a block
    // of fresh memory without touching it.
    static void touch(void* block, size_t bytes);
};
