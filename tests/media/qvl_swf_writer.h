#pragma once
// Writes small SWF movies for the tests: a background colour, rectangles of
// solid colour and one placement per frame.
#include <cstdint>
#include <string>
#include <vector>

struct qvl_swf_rect {
    int x, y, width, height; // pixels
    uint8_t r, g, b;
};

class qvl_swf_writer {
public:
    qvl_swf_writer(int width, int height, int fps, uint8_t r, uint8_t g, uint8_t b);

    // One frame showing the rectangle at depth 1 (replacing the one before).
    void add_frame(const qvl_swf_rect& rect);
    // A frame without changes.
    void add_empty_frame();
    // A script (an empty DoAction tag), which the player skips.
    void add_script();
    // The movie as an FWS file, or a CWS file with its body packed by zlib.
    std::vector<unsigned char> file(bool compressed, int frame_count) const;
    std::vector<unsigned char> file(bool compressed) const { return file(compressed, frames); }
    // The movie as a ZWS file, its body packed by LZMA.
    std::vector<unsigned char> lzma_file() const;

private:
    std::vector<unsigned char> body(int frame_count) const;

    std::vector<unsigned char> tags;
    int width, height, fps;
    int frames = 0;
};

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes);
