/*
 * Keeps the bytes and number of decodes under way in totals shared by all threads under one mutex.
 * The constructor adds its share once it fits; the destructor takes it off and wakes the waiting.
 */
#include "core/qvl_decode_memory.h"

#include <condition_variable>
#include <mutex>

namespace {

std::mutex turns;
std::condition_variable turn_ended;
int64_t bytes_decoding = 0;
int decodes = 0;

} // namespace

qvl_decode_memory::qvl_decode_memory(int64_t bytes, std::function<bool()> given_up) : bytes_(-1)
{
    std::unique_lock<std::mutex> lock(turns);
    // With no decode under way, even a picture above the bound gets its turn.
    turn_ended.wait(lock, [&] { return given_up() || decodes == 0 || bytes_decoding + bytes <= decoding_bytes; });
    if (given_up())
        return;
    bytes_ = bytes;
    bytes_decoding += bytes;
    ++decodes;
}

qvl_decode_memory::~qvl_decode_memory()
{
    if (bytes_ < 0)
        return;
    {
        const std::lock_guard<std::mutex> lock(turns);
        bytes_decoding -= bytes_;
        --decodes;
    }
    turn_ended.notify_all();
}

void qvl_decode_memory::wake_waiting()
{
    {
        // Taking the lock keeps the wake-up from falling between a waiter's check and its sleep.
        const std::lock_guard<std::mutex> lock(turns);
    }
    turn_ended.notify_all();
}
