// 1000 control changes through PortMidi's loopback pair until the MIDI
// device has them all pending (its input thread at its 1 ms cadence),
// against a bare reader thread on the same kind of stream at 1 ms cadence.
#include "core/qvl_settings.h"
#include "io/qvl_iomidi.h"
#include "tests/support/qvl_midi_loop.h"
#include "tests/support/qvl_temp_resources.h"
#include "widgets/qvl_iolistener.h"

#include "bench/qvl_bench_rounds.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

constexpr int changes = 1000;
constexpr auto cadence = std::chrono::milliseconds(1);

// 1000 distinct key pairs: 16 channels, controllers 0..62.
void send_changes()
{
    // The low four bits of the status byte carry the channel. For i = 37 the message is status
    // 0xB5, controller 2, value 64; the last, i = 999, has controller 62.
    for (int i = 0; i < changes; ++i)
        qvl_midi_loop::receive(Pm_Message(0xB0 | (i % 16), i / 16, 64));
}

class counting_listener : public qvl_iolistener {
public:
    bool on_io_event(int, int, qvl_iovalue, int) override
    {
        ++count;
        return true;
    }
    int count = 0;
};

void device_until_pending(benchmark::State& state)
{
    qvl_temp_resources resources;
    {
        qvl_use<qvl_settings> settings;
        wxArrayString selected;
        selected.Add(qvl_midi_loop::port_name);
        // The port is selected in the settings and added to the loop before the device is
        // constructed.
        settings->set_string_array("/io/midi/devices/", "active_midi_devices", selected);
    }
    qvl_midi_loop::add();
    qvl_iomidi device;
    counting_listener listener;
    device.add_listener(&listener);
    // The greeting the device sends comes back through the loop first.
    while (listener.count == 0) {
        std::this_thread::sleep_for(cadence);
        device.process_pending();
    }
    qvl_bench_rounds(state, [&] {
        // Reset before sending, so that no event of this round is lost from the count. The
        // greeting was waited for above and cannot stand in for one of the 1000.
        listener.count = 0;
        send_changes();
        while (listener.count < changes) {
            std::this_thread::sleep_for(cadence);
            device.process_pending();
        }
    });
    // The listener is declared after the device and is destroyed first, so it must be taken off
    // while both exist.
    device.remove_listener(&listener);
}

void bare_reader(benchmark::State& state)
{
    qvl_midi_loop::add();
    int input = -1;
    for (int id = 0; id < Pm_CountDevices(); ++id) {
        const PmDeviceInfo* info = Pm_GetDeviceInfo(id);
        if (info && info->input && std::strcmp(info->name, qvl_midi_loop::port_name) == 0)
            input = id;
    }
    PortMidiStream* stream = nullptr;
    // The index test comes first, so -1 never reaches Pm_OpenInput. The buffer of 4096 events
    // holds a whole round of 1000.
    if (input < 0 || Pm_OpenInput(&stream, input, nullptr, 4096, nullptr, nullptr) != pmNoError) {
        state.SkipWithError("no loopback input");
        return;
    }
    std::atomic<int> read{0};
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            PmEvent event{};
            // Drains everything waiting before sleeping; an error from either call also ends the
            // inner loop.
            while (Pm_Poll(stream) == TRUE && Pm_Read(stream, &event, 1) == 1)
                ++read;
            std::this_thread::sleep_for(cadence);
        }
    });
    qvl_bench_rounds(state, [&] {
        read = 0;
        send_changes();
        while (read < changes)
            std::this_thread::sleep_for(cadence);
    });
    // The reader must have ended before the stream is closed, since it polls the stream until it
    // sees stop.
    stop = true;
    reader.join();
    Pm_Close(stream);
    Pm_Terminate();
}

} // namespace

// Both benchmarks spend much of their time asleep, which processor time would not show, so wall
// time is reported.
BENCHMARK(device_until_pending)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_reader)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
