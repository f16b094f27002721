/*
 * Makes test videos whose frames carry their own number, and reads that number back from decoded
 * pixels. The writer and the reader share one block layout, so both must change together. Raw
 * frames go through a temporary file to ffmpeg, which runs as a child process that is waited for.
 */
#include "tests/support/qvl_test_videos.h"

#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int index_block = 16;
constexpr int block_middle = index_block / 2;
constexpr uint8_t bright = 128;

int index_bits(int width, int height)
{
    // 64 x 48 gives 4 x 3 blocks, so 12 bits; the 50 frames need 6.
    return (width / index_block) * (height / index_block);
}

template <int stride>
int shown_index(const uint8_t* pixels, int width, int height)
{
    const int blocks_across = width / index_block;
    int index = 0;
    for (int bit = 0; bit < index_bits(width, height); ++bit) {
        // Samples the middle of the block, away from edges that lossy coding blurs. At 64 pixels
        // wide, bit 5 is read at (24, 24).
        const int x = (bit % blocks_across) * index_block + block_middle;
        const int y = (bit / blocks_across) * index_block + block_middle;
        if (pixels[(static_cast<size_t>(y) * width + x) * stride] > bright)
            index |= 1 << bit;
    }
    return index;
}

} // namespace

bool qvl_run_ffmpeg(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of words, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, "ffmpeg", nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string qvl_indexed_frames(int width, int height, int frames)
{
    const int blocks_across = width / index_block;
    std::string bytes;
    bytes.reserve(static_cast<size_t>(width) * height * 3 * frames);
    for (int k = 0; k < frames; ++k)
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int bit = (y / index_block) * blocks_across + x / index_block;
                // Frame 5 is 101 in binary, so blocks 0 and 2 are white.
                const char value = ((k >> bit) & 1) ? '\xff' : '\0';
                bytes.append(3, value);
            }
    return bytes;
}

int qvl_shown_index(const uint8_t* luma, int width, int height)
{
    return shown_index<1>(luma, width, height);
}

int qvl_shown_index_bgra(const uint8_t* bgra, int width, int height)
{
    return shown_index<4>(bgra, width, height);
}

bool qvl_make_indexed_video(const std::string& path, const std::vector<std::string>& codec, bool sound)
{
    const std::string frames = path + ".rgb";
    {
        // The inner scope closes the file, so that all bytes are written before ffmpeg reads it.
        std::ofstream out(frames, std::ios::binary);
        out << qvl_indexed_frames(qvl_video_width, qvl_video_height, qvl_video_frames);
    }
    // ffmpeg applies options to the next file named: these describe the raw input, while the codec
    // arguments must stand after the inputs and before the output path.
    std::vector<std::string> arguments = {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                                          std::to_string(qvl_video_width) + "x" + std::to_string(qvl_video_height),
                                          "-r", std::to_string(qvl_video_fps), "-i", frames};
    if (sound)
        arguments.insert(arguments.end(), {"-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100", "-t", "2",
                                           "-c:a", "aac", "-ac", "2"});
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    arguments.push_back(path);
    const bool made = qvl_run_ffmpeg(arguments);
    // Removed whether or not ffmpeg succeeded.
    unlink(frames.c_str());
    return made;
}
