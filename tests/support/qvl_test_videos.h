#pragma once
// Video and sound files made by tests with the ffmpeg program, and the
// frame index that test videos show: frame k holds k in binary as 16 x 16
// blocks (white for a one), lowest bit at the top left, row by row.
#include <cstdint>
#include <string>
#include <vector>

// Runs ffmpeg quietly with the arguments, overwriting its output; true when
// it succeeded.
bool qvl_run_ffmpeg(const std::vector<std::string>& arguments);

// The RGB24 bytes of frames 0 .. frames - 1 of width x height.
std::string qvl_indexed_frames(int width, int height, int frames);

// The index shown by a luma plane (or any one byte per pixel picture).
int qvl_shown_index(const uint8_t* luma, int width, int height);
// The same for BGRA rows.
int qvl_shown_index_bgra(const uint8_t* bgra, int width, int height);

// A 2 s 25 fps 64 x 48 video of indexed frames coded with the codec
// arguments (e.g. {"-c:v", "libx264", "-pix_fmt", "yuv420p"}), with a 1 kHz
// stereo AAC tone when sound is asked for. The folder holds the raw frames
// on the way.
bool qvl_make_indexed_video(const std::string& path, const std::vector<std::string>& codec, bool sound);

// Width and height of the indexed test videos, their rate and frame count.
constexpr int qvl_video_width = 64;
constexpr int qvl_video_height = 48;
constexpr int qvl_video_fps = 25;
constexpr int qvl_video_frames = 50;
