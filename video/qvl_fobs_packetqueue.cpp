/*
 * Holds the packets of one stream in a ring whose AVPacket objects are allocated once and reused,
 * so queueing only references or moves their data. read_ marks the head and write_ the next slot
 * to fill; they are equal both on an empty and on a full ring, and count_ tells the two apart.
 */
#include "video/qvl_fobs_packetqueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <new>

namespace fobs {

PacketQueue::PacketQueue()
{
    for (AVPacket*& packet : packets_) {
        packet = av_packet_alloc();
        if (!packet)
            throw std::bad_alloc();
    }
}

PacketQueue::~PacketQueue()
{
    for (AVPacket*& packet : packets_)
        av_packet_free(&packet);
}

int PacketQueue::push(const AVPacket* packet)
{
    const bool full = count_ == slots;
    if (full) {
        // On a full ring write_ equals read_, so dropping the oldest packet frees the very slot
        // filled below, and the second oldest becomes the head.
        av_packet_unref(packets_[read_]);
        read_ = next(read_);
    }
    AVPacket* slot = packets_[write_];
    av_packet_unref(slot);
    if (av_packet_ref(slot, packet) < 0) {
        // No memory for the copy: the slot stays free.
        used_[write_] = false;
        if (full)
            --count_;
        return full ? 1 : 0;
    }
    used_[write_] = true;
    write_ = next(write_);
    if (!full)
        ++count_;
    return full ? 1 : 0;
}

void PacketQueue::unget(AVPacket* packet)
{
    if (count_ == slots)
        return;
    read_ = previous(read_);
    av_packet_unref(packets_[read_]);
    av_packet_move_ref(packets_[read_], packet);
    used_[read_] = true;
    ++count_;
}

AVPacket* PacketQueue::peek()
{
    return count_ == 0 ? nullptr : packets_[read_];
}

bool PacketQueue::pop(AVPacket* target)
{
    if (count_ == 0)
        return false;
    // av_packet_move_ref overwrites its target without releasing it, so the old data has to go
    // first.
    av_packet_unref(target);
    av_packet_move_ref(target, packets_[read_]);
    used_[read_] = false;
    read_ = next(read_);
    --count_;
    return true;
}

void PacketQueue::drop()
{
    if (count_ == 0)
        return;
    av_packet_unref(packets_[read_]);
    used_[read_] = false;
    read_ = next(read_);
    --count_;
}

void PacketQueue::clear()
{
    for (int i = 0; i < slots; ++i) {
        if (used_[i])
            av_packet_unref(packets_[i]);
        used_[i] = false;
    }
    read_ = write_ = count_ = 0;
}

} // namespace fobs
