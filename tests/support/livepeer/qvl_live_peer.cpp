// The other side of the live sources, run by the tests as a process of its
// own:
//   jitter <index> <width> <height> <red> <green> <blue>
//       loads the jitter bridge's plug-in through the patching host, places
//       its box with "@index <index>" (its object writes the bridge's table)
//       and hands it one matrix of 4 planes (alpha 255 and the colour) of
//       that size; a size of 0 x 0 places the box only;
//   jitter-steps <index>
//       places the box likewise, then hands it a matrix for every line
//       "<width> <height> <row stride> <red> <green> <blue>" on its input
//       (row stride 0: rows packed) and answers the sink's result on its
//       output ("0", or its four characters); ends at the end of its input;
//   jitter-run <index> <width> <height> <rate> <seconds> <row stride>
//       places the box likewise and hands it rate x seconds matrices, one
//       period of the rate apart; frame n (from 1) holds n in its three
//       colour planes in every pixel;
//   bridge <region> <total bytes> <red> <green> <blue>
//       joins the video bridge region and writes one frame of the colour in
//       the channel order and picture size of its header;
//   share <application> <server>
//       publishes a frame for every line "<width> <height> <red> <green>
//       <blue>" on its input and answers "published" on its output; ends at
//       the end of its input.
// Exit status 0 when the work was done.
#include "platform/patchhost/qvl_patch_matrix.h"
#include "platform/patchhost/qvl_patchhost.h"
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

const char* const plugin_box = "jit.quorvelle";
constexpr int largest_side = 1023;
// A row stride of 0 asks for packed rows.
constexpr int packed_rows = 0;
// What padding bytes hold, so that a copy that takes them shows.
constexpr uint8_t padding = 0x5a;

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

// The sink's result as the tests read it.
std::string result_text(qvl_patch_error result)
{
    if (result == 0)
        return "0";
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<size_t>(i)] = static_cast<char>((static_cast<uint32_t>(result) >> (24 - 8 * i)) & 0xff);
    return text;
}

// The plug-in loaded and its box placed on the channel, removed at the end
// as a patch that is closed removes it; an empty box, reported, when
// loading or placing fails.
class placed_box {
public:
    explicit placed_box(const char* channel)
    {
        int main_result = 0;
        std::string problem;
        if (!qvl_patchhost::load(QVL_JITTER_PLUGIN, main_result, problem))
            fail(problem);
        else if (main_result != 0)
            fail("the plug-in's main answered " + std::to_string(main_result));
        else if (!(box_ = qvl_patchhost::place(plugin_box, {"@index", channel})))
            fail("the plug-in's box could not be placed");
    }
    ~placed_box() { qvl_patchhost::remove(box_); }
    placed_box(const placed_box&) = delete;
    placed_box& operator=(const placed_box&) = delete;

    void* get() const { return box_; }

private:
    void* box_ = nullptr;
};

// A char matrix of 4 planes whose pixels are alpha 255 and the colour.
struct frame {
    frame(int width, int height, int row_stride, const uint8_t colour[3])
    {
        qvl_matrix_info record = qvl_patch_matrix::packed(_jit_sym_char, 4, {width, height});
        if (row_stride != packed_rows)
            record.stride[1] = row_stride;
        matrix = qvl_patch_matrix::make(&record, true);
        if (!matrix)
            return;
        std::memset(matrix->data, padding, matrix->length);
        for (int y = 0; y < height; ++y) {
            uint8_t* cell = matrix->data + static_cast<size_t>(record.stride[1]) * static_cast<size_t>(y);
            for (int x = 0; x < width; ++x, cell += 4) {
                cell[0] = opaque;
                std::memcpy(cell + 1, colour, 3);
            }
        }
    }
    ~frame() { jit_object_free(matrix); }
    frame(const frame&) = delete;
    frame& operator=(const frame&) = delete;

    qvl_patch_matrix* matrix = nullptr;
};

bool fits(int width, int height, int row_stride)
{
    return width >= 0 && height >= 0 && width <= largest_side + 1 && height <= largest_side + 1 &&
           (row_stride == packed_rows || row_stride >= width * 4);
}

int play_jitter(char** arguments)
{
    const int width = std::atoi(arguments[1]);
    const int height = std::atoi(arguments[2]);
    const uint8_t colour[3] = {static_cast<uint8_t>(std::atoi(arguments[3])),
                               static_cast<uint8_t>(std::atoi(arguments[4])),
                               static_cast<uint8_t>(std::atoi(arguments[5]))};
    const placed_box placed(arguments[0]);
    void* box = placed.get();
    if (!box)
        return EXIT_FAILURE;
    if (width == 0 && height == 0)
        return EXIT_SUCCESS;
    if (!fits(width, height, packed_rows))
        return fail("no such frame size");
    const frame matrix(width, height, packed_rows, colour);
    const qvl_patch_error result = qvl_patchhost::send(box, matrix.matrix);
    return result == 0 ? EXIT_SUCCESS : fail("matrix refused: " + result_text(result));
}

int step_jitter(char** arguments)
{
    const placed_box placed(arguments[0]);
    void* box = placed.get();
    if (!box)
        return EXIT_FAILURE;
    int width = 0;
    int height = 0;
    int row_stride = 0;
    int colour[3] = {};
    while (std::cin >> width >> height >> row_stride >> colour[0] >> colour[1] >> colour[2]) {
        if (!fits(width, height, row_stride))
            return fail("no such frame size");
        const uint8_t bytes[3] = {static_cast<uint8_t>(colour[0]), static_cast<uint8_t>(colour[1]),
                                  static_cast<uint8_t>(colour[2])};
        const frame matrix(width, height, row_stride, bytes);
        std::cout << result_text(qvl_patchhost::send(box, matrix.matrix)) << std::endl;
    }
    return EXIT_SUCCESS;
}

int run_jitter(char** arguments)
{
    const int width = std::atoi(arguments[1]);
    const int height = std::atoi(arguments[2]);
    const int rate = std::atoi(arguments[3]);
    const int seconds = std::atoi(arguments[4]);
    const int row_stride = std::atoi(arguments[5]);
    constexpr int most_frames = 100000;
    if (!fits(width, height, row_stride) || rate < 1 || seconds < 1 || rate * int64_t(seconds) > most_frames)
        return fail("no such frame size, rate or time");
    const placed_box placed(arguments[0]);
    void* box = placed.get();
    if (!box)
        return EXIT_FAILURE;
    // Frames at most at the rate: a late one is not followed by others to
    // catch up, as a patch that drops frames under load sends them.
    const auto period = std::chrono::nanoseconds(std::chrono::seconds(1)) / rate;
    auto next = std::chrono::steady_clock::now();
    for (int n = 1; n <= rate * seconds; ++n) {
        std::this_thread::sleep_until(next);
        next = std::chrono::steady_clock::now() + period;
        const uint8_t value[3] = {static_cast<uint8_t>(n), static_cast<uint8_t>(n), static_cast<uint8_t>(n)};
        const frame matrix(width, height, row_stride, value);
        const qvl_patch_error result = qvl_patchhost::send(box, matrix.matrix);
        if (result != 0)
            return fail("frame " + std::to_string(n) + " refused: " + result_text(result));
    }
    return EXIT_SUCCESS;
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
    if (mode == "jitter-steps" && count == 3)
        return step_jitter(arguments + 2);
    if (mode == "jitter-run" && count == 8)
        return run_jitter(arguments + 2);
    if (mode == "bridge" && count == 7)
        return write_bridge_frame(arguments + 2);
    if (mode == "share" && count == 4)
        return share_frames(arguments + 2);
    return fail("usage: jitter <index> <width> <height> <r> <g> <b> | jitter-steps <index> | "
                "jitter-run <index> <width> <height> <rate> <seconds> <row stride> | "
                "bridge <region> <total> <r> <g> <b> | share <application> <server>");
}
