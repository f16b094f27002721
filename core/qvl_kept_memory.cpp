#include "core/qvl_kept_memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <thread>

namespace {

// A sanitizer's allocator stands in for the C library's and keeps its own.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool own_allocator = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool own_allocator = false;
#else
constexpr bool own_allocator = true;
#endif
#else
constexpr bool own_allocator = true;
#endif

// Freed memory above the heap's top is handed back only by the hand-back.
constexpr int top_kept_bytes = 1 << 30;
// Memory nobody uses goes back to the kernel this often.
constexpr std::chrono::seconds hand_back_every(2);
// A room holds this much more than asked: another thread's allocation may
// take the start of the freed block before the renderer's does.
constexpr size_t room_margin_divisor = 8;

bool keeping = false;

std::mutex& hand_back_lock()
{
    // Never destroyed: the hand-back thread runs until the process ends.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

void hand_back_forever()
{
    for (;;) {
        std::this_thread::sleep_for(hand_back_every);
        std::lock_guard<std::mutex> lock(hand_back_lock());
        malloc_trim(0);
    }
}

int64_t thread_page_faults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

} // namespace

bool qvl_kept_memory::keep()
{
    if (keeping)
        return true;
    keeping = own_allocator && mallopt(M_ARENA_MAX, 1) == 1 && mallopt(M_MMAP_MAX, 0) == 1 &&
              mallopt(M_TRIM_THRESHOLD, top_kept_bytes) == 1;
    if (keeping)
        std::thread(hand_back_forever).detach();
    return keeping;
}

bool qvl_kept_memory::kept()
{
    return keeping;
}

void qvl_kept_memory::touch(void* block, size_t bytes)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    volatile unsigned char* bytes_of = static_cast<unsigned char*>(block);
    for (size_t at = 0; at < bytes; at += page)
        bytes_of[at] = 0;
}

qvl_kept_memory::room::room(size_t bytes) : no_hand_back_(hand_back_lock())
{
    if (keeping) {
        const size_t held = bytes + bytes / room_margin_divisor;
        if (void* block = std::malloc(held)) {
            touch(block, held);
            std::free(block);
        }
    }
    faults_at_start_ = thread_page_faults();
}

int64_t qvl_kept_memory::room::pages_taken() const
{
    return thread_page_faults() - faults_at_start_;
}
