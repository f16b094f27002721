// The DMX device's input from its two receiving threads, Art-Net and the
// USB widget: the changes of each received universe reach the frame step in
// the order the universes were stored, so the newest value of a channel is
// the one the mapping lines see.
#include "io/qvl_iodmx.h"
#include "tests/io/qvl_io_test.h"

#include <array>
#include <atomic>
#include <thread>

namespace {

// The value each channel was dispatched with last.
class last_values : public qvl_iolistener {
public:
    bool on_io_event(int, int key_b, qvl_iovalue value, int) override
    {
        values.at(static_cast<size_t>(key_b - 1)) = value.value;
        return true;
    }
    std::array<float, qvl_iodmx::channel_count> values{};
};

class dmx_input_test : public qvl_io_test {};

} // namespace

TEST_F(dmx_input_test, universes_of_two_receiving_threads_post_their_changes_in_order)
{
    qvl_iodmx device;
    last_values listener;
    device.add_listener(&listener);
    const int rounds = 300;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        // Two universes stored at once, every channel changed by both.
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        const auto store = [&](uint8_t byte) {
            qvl_iodmx::universe channels;
            channels.fill(byte);
            ++ready;
            while (!go)
                std::this_thread::yield();
            device.store_input(channels.data());
        };
        std::thread artnet(store, static_cast<uint8_t>(2 * round % 250 + 1));
        std::thread widget(store, static_cast<uint8_t>(2 * round % 250 + 2));
        while (ready < 2)
            std::this_thread::yield();
        go = true;
        artnet.join();
        widget.join();
        device.process_pending();
        const qvl_iodmx::universe received = device.received_universe();
        for (int channel = 0; channel < qvl_iodmx::channel_count; ++channel)
            ASSERT_EQ(listener.values[static_cast<size_t>(channel)], received[static_cast<size_t>(channel)] *
                                                                         qvl_iodmx::byte_value)
                << "round " << round << ", channel " << channel + 1;
    }
    device.remove_listener(&listener);
}
