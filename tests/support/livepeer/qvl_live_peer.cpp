// The other side of the live sources, run by the tests as a process of its
// own:
//   jitter <index> <width> <height> <red> <green> <blue>
//       places a plug-in object (it writes the bridge's table) and hands it
//       one matrix of 4 planes (alpha 255 and the colour) of that size; a
//       size of 0 x 0 places the object only;
//   bridge <region> <total bytes> <red> <green> <blue>
//       joins the video bridge region and writes one frame of the colour in
//       the channel order and picture size of its header;
//   share <application> <server>
//       publishes a frame for every line "<width> <height> <red> <green>
//       <blue>" on its input and answers "published" on its output; ends at
//       the end of its input.
// Exit status 0 when the work was done.
#include "platform/qvl_framesharing.h"
#include "platform/qvl_ipcmemory.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bridge as the plug-in writes it.
const char* const control_name = "quorvelle-jitter-bridge";
constexpr int32_t control_size = 4096;
constexpr int32_t channel_size = 4194304;
constexpr int channel_count = 4;
constexpr size_t table_start = 8;
constexpr size_t entry_size = 280;
constexpr size_t reference_offset = 256;
constexpr size_t width_offset = 264;
constexpr size_t height_offset = 272;
constexpr int64_t testing_width = 555;
constexpr int64_t testing_height = 666;
constexpr int largest_side = 1023;

// The video bridge header's fields this program reads.
constexpr size_t bridge_header_bytes = 416;
constexpr size_t bridge_channels_offset = 388;
constexpr size_t bridge_width_offset = 392;
constexpr size_t bridge_height_offset = 396;

constexpr auto semaphore_wait = std::chrono::seconds(20);
constexpr auto semaphore_step = std::chrono::milliseconds(5);
constexpr uint8_t opaque = 255;

int fail(const std::string& why)
{
    std::cerr << "qvl_live_peer: " << why << "\n";
    return EXIT_FAILURE;
}

uint8_t* at(IPCMemory& region, size_t offset)
{
    return static_cast<uint8_t*>(region.mMemory) + offset;
}

void put_int64(IPCMemory& region, size_t offset, int64_t value)
{
    std::memcpy(at(region, offset), &value, sizeof value);
}

int32_t get_int32(IPCMemory& region, size_t offset)
{
    int32_t value = 0;
    std::memcpy(&value, at(region, offset), sizeof value);
    return value;
}

// The semaphore, taken with try-waits only, as the other side never waits.
bool take_soon(IPCMemory& region)
{
    const auto until = std::chrono::steady_clock::now() + semaphore_wait;
    while (!region.try_take()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(semaphore_step);
    }
    return true;
}

size_t entry(int index)
{
    return table_start + entry_size * static_cast<size_t>(index);
}

// A plug-in object is made: its control handle, the channels, the table.
bool place_object(IPCMemory& control, std::vector<std::unique_ptr<IPCMemory>>& channels)
{
    if (!control.mReady || !control.try_take() || !control.mMemory)
        return false;
    std::memset(control.mMemory, 0, control_size);
    for (int i = 0; i < channel_count; ++i) {
        const std::string name = control_name + std::to_string(i);
        channels.push_back(std::make_unique<IPCMemory>(name, channel_size, -1));
        std::strncpy(reinterpret_cast<char*>(at(control, entry(i))), name.c_str(), reference_offset - 1);
        put_int64(control, entry(i) + reference_offset, reinterpret_cast<intptr_t>(channels.back().get()));
    }
    return true;
}

// One matrix reaches the object: the sink's steps.
bool sink(IPCMemory& control, IPCMemory& channel, int index, int width, int height, const uint8_t colour[3])
{
    if (!take_soon(control) || !control.mMemory)
        return false;
    put_int64(control, entry(index) + width_offset, testing_width);
    put_int64(control, entry(index) + height_offset, testing_height);
    const bool fits = width <= largest_side && height <= largest_side;
    if (fits) {
        put_int64(control, entry(index) + width_offset, width);
        put_int64(control, entry(index) + height_offset, height);
        if (take_soon(channel) && channel.mMemory) {
            uint8_t* cell = at(channel, 0);
            for (int i = 0; i < width * height; ++i, cell += 4) {
                cell[0] = opaque;
                std::memcpy(cell + 1, colour, 3);
            }
        }
        channel.post();
    }
    control.post();
    return fits;
}

int play_jitter(char** arguments)
{
    const int index = std::atoi(arguments[0]);
    const int width = std::atoi(arguments[1]);
    const int height = std::atoi(arguments[2]);
    const uint8_t colour[3] = {static_cast<uint8_t>(std::atoi(arguments[3])),
                               static_cast<uint8_t>(std::atoi(arguments[4])),
                               static_cast<uint8_t>(std::atoi(arguments[5]))};
    if (index < 0 || index >= channel_count)
        return fail("no such channel");
    IPCMemory control(control_name, control_size, -1);
    std::vector<std::unique_ptr<IPCMemory>> channels;
    if (!place_object(control, channels))
        return fail("the control region is not ours");
    if (width == 0 && height == 0)
        return EXIT_SUCCESS;
    return sink(control, *channels[static_cast<size_t>(index)], index, width, height, colour)
               ? EXIT_SUCCESS
               : fail("matrix refused");
}

int write_bridge_frame(char** arguments)
{
    const std::string region_name = arguments[0];
    const int32_t total = std::atoi(arguments[1]);
    const uint8_t rgb[3] = {static_cast<uint8_t>(std::atoi(arguments[2])),
                            static_cast<uint8_t>(std::atoi(arguments[3])),
                            static_cast<uint8_t>(std::atoi(arguments[4]))};
    IPCMemory region(region_name, total, -1);
    if (!region.mReady || !region.mMemory || !take_soon(region))
        return fail("cannot join the bridge");
    const int32_t channels = get_int32(region, bridge_channels_offset);
    const int64_t pixels = int64_t(get_int32(region, bridge_width_offset)) * get_int32(region, bridge_height_offset);
    if ((channels != 3 && channels != 4) || bridge_header_bytes + pixels * channels > static_cast<uint64_t>(total))
        return fail("the header does not fit the region");
    uint8_t* pixel = at(region, bridge_header_bytes);
    const uint8_t bgra[4] = {rgb[2], rgb[1], rgb[0], opaque};
    for (int64_t i = 0; i < pixels; ++i, pixel += channels)
        std::memcpy(pixel, bgra, static_cast<size_t>(channels));
    region.post();
    return EXIT_SUCCESS;
}

int share_frames(char** arguments)
{
    qvl_framesharing_server server(arguments[0], arguments[1]);
    if (!server.is_open())
        return fail("cannot share frames");
    int width = 0;
    int height = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
    while (std::cin >> width >> height >> red >> green >> blue) {
        if (width <= 0 || height <= 0 || width > largest_side || height > largest_side)
            return fail("no such frame size");
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = static_cast<uint8_t>(blue);
            pixels[i + 1] = static_cast<uint8_t>(green);
            pixels[i + 2] = static_cast<uint8_t>(red);
            pixels[i + 3] = opaque;
        }
        server.publish(pixels.data(), width, height);
        std::cout << "published" << std::endl;
    }
    return EXIT_SUCCESS;
}

} // namespace

int main(int count, char** arguments)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const std::string mode = count > 1 ? arguments[1] : "";
    if (mode == "jitter" && count == 8)
        return play_jitter(arguments + 2);
    if (mode == "bridge" && count == 7)
        return write_bridge_frame(arguments + 2);
    if (mode == "share" && count == 4)
        return share_frames(arguments + 2);
    return fail("usage: jitter <index> <width> <height> <r> <g> <b> | bridge <region> <total> <r> <g> <b> | "
                "share <application> <server>");
}
