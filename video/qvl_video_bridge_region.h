#pragma once
// The shared region of a video bridge: an IPCMemory whose first 416 bytes
// are a header naming the region and its picture (channels, sizeX, sizeY),
// followed by one frame. The first program to open the region writes the
// header; every later one takes the picture size from it. The region keeps
// its own copy of the header.
#include "platform/qvl_ipcmemory.h"

#include <cstdint>
#include <string>

// The header as it lies in the region (integers and wide text in the
// machine's byte order, wide text as 4-byte code units).
struct video_bridge_header {
    static constexpr int64_t header_bytes = 416;
    static constexpr size_t text_units = 32;

    uint8_t reserved[128];
    wchar_t name[text_units];
    wchar_t magic[text_units];
    int32_t reserved_too;
    int32_t channels;
    int32_t sizeX;
    int32_t sizeY;
    int64_t total;
    int64_t header_size;
};
static_assert(sizeof(wchar_t) == 4, "bridge text is 4 bytes a character");
static_assert(sizeof(video_bridge_header) == video_bridge_header::header_bytes, "the bridge header is 416 bytes");

class video_bridge_region : public IPCMemory {
public:
    // Sides and channel counts a region may have; its pictures hold no more
    // pixels than a picture file may (core/qvl_picture_reader.h).
    static constexpr int32_t largest_side = 16384;
    static constexpr int32_t fewest_channels = 3;
    static constexpr int32_t most_channels = 4;
    static const wchar_t* const magic_text;

    // Nothing opened; the header copy holds the header size and the magic.
    video_bridge_region();

    // Opens the region of the name for a picture of the size; a joiner takes
    // over a header that is sound and lies within the region's file. False
    // when the region cannot be opened, its semaphore is busy or a joined
    // header is not sound.
    bool create_or_join(int32_t sizeX, int32_t sizeY, int32_t channels, const std::string& region_name);

    // Whether the picture size can make a region.
    static bool usable_picture(int64_t sizeX, int64_t sizeY, int64_t channels);

    const video_bridge_header& header() const { return header_; }

private:
    bool join();

    video_bridge_header header_;
};

// The text converted with the locale's multibyte conversion, with its
// terminating 0, into the destination of text_units units (cut to fit).
void copy_as_wide(wchar_t* destination, const std::string& text);
