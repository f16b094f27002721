#pragma once
// The memory pictures take while their threads decode them (the decoder's
// bitmap, the copy of four bytes a pixel, the compressed copy), beyond what
// they hold once shown (qvl_picture_memory): a show of a hundred pictures at
// the size bound, opened at once, started as many threads that together
// took gigabytes. A decoding thread takes its turn: it waits while the
// decodes under way would take more than decoding_bytes with its own; one
// always decodes. Any thread; the main thread never waits for a turn.
#include <cstdint>
#include <functional>

class qvl_decode_memory {
public:
    // What all decodes under way may take together: one picture at the
    // size bound, or many small ones.
    static constexpr int64_t decoding_bytes = int64_t(512) << 20;

    // Waits for the turn of a decode that takes the bytes, until it is its
    // turn or given_up() says that it is no longer wanted (checked whenever
    // a decode ends, and on wake_waiting()).
    qvl_decode_memory(int64_t bytes, std::function<bool()> given_up);
    // The decode ends: the next ones take their turns.
    ~qvl_decode_memory();
    qvl_decode_memory(const qvl_decode_memory&) = delete;
    qvl_decode_memory& operator=(const qvl_decode_memory&) = delete;

    // Whether the decode has its turn (false when it was given up).
    bool has_turn() const { return bytes_ >= 0; }
    // Wakes the decodes waiting for their turn to ask whether they are
    // given up.
    static void wake_waiting();

private:
    int64_t bytes_;
};
