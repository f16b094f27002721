#pragma once
// What the DMX grabbers send through: the output universe of the DMX device,
// which a DMX USB interface transmits, and its Art-Net queue. The input
// devices (io/) fill it when they are made; until then no interface counts
// as open and nothing is sent. Main thread only.
#include <cstdint>
#include <functional>

class qvl_dmx_output {
public:
    // Channels of a universe, and the universes an Art-Net block may fill.
    static constexpr int channel_count = 512;
    static constexpr int universe_count = 256;
    static constexpr int64_t largest_artnet_block = int64_t(channel_count) * universe_count;

    struct functions {
        // Whether a DMX USB interface runs and takes channels.
        std::function<bool()> interface_open;
        // One byte of the output universe, channel 0..511.
        std::function<void(int channel, uint8_t byte)> set_channel;
        // A block of channels leaving as Art-Net universes of 512 from the
        // start universe on; the bytes are copied.
        std::function<void(int start_universe, int64_t length, const uint8_t* bytes)> queue_artnet;
    };

    static void set(const functions& output) { current() = output; }
    static bool interface_open();
    static void set_channel(int channel, uint8_t byte);
    static void queue_artnet(int start_universe, int64_t length, const uint8_t* bytes);

private:
    static functions& current();
};
