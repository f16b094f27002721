#pragma once
// A fixed ring of 300 demultiplexed packets of one stream. A full ring
// overwrites its oldest packet instead of growing. No lock: one thread at a
// time uses it.
#include <array>
#include <cstddef>

struct AVPacket;

namespace fobs {

class PacketQueue {
public:
    static constexpr int slots = 300;

    PacketQueue();
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Keeps a reference to the packet's data; 1 when the oldest packet was
    // overwritten to make room, else 0.
    int push(const AVPacket* packet);
    // Puts the packet back at the head, taking over its data; nothing
    // happens on a full ring (the caller keeps the packet).
    void unget(AVPacket* packet);
    // The head packet, or null.
    AVPacket* peek();
    // Moves the head packet into the target; false when empty.
    bool pop(AVPacket* target);
    // Releases the head packet.
    void drop();
    // Releases every packet.
    void clear();

    int count() const { return count_; }
    int read_index() const { return read_; }
    int write_index() const { return write_; }

private:
    static int next(int index) { return index == slots - 1 ? 0 : index + 1; }
    static int previous(int index) { return index == 0 ? slots - 1 : index - 1; }

    std::array<AVPacket*, slots> packets_{};
    std::array<bool, slots> used_{};
    int read_ = 0;
    int write_ = 0;
    int count_ = 0;
};

} // namespace fobs
