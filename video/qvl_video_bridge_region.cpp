/*
 * Places a header and one picture frame in named shared memory, so that programs opening the same
 * name agree on the picture's size. create_or_join fills the private header copy, maps the region
 * and takes its semaphore; then it either writes that copy into the memory or lets join replace it
 * with the header found there. The copy describes the mapped memory only after create_or_join has
 * returned true.
 */
#include "video/qvl_video_bridge_region.h"

#include "core/qvl_picture_reader.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

const wchar_t* const video_bridge_region::magic_text = L"ThisIsAQVLVideoIPC";

void copy_as_wide(wchar_t* destination, const std::string& text)
{
    std::memset(destination, 0, video_bridge_header::text_units * sizeof(wchar_t));
    const size_t converted = std::mbstowcs(destination, text.c_str(), video_bridge_header::text_units - 1);
    // Text the locale can't convert may leave a converted beginning behind; clearing again makes
    // the result empty rather than cut.
    if (converted == static_cast<size_t>(-1))
        std::memset(destination, 0, video_bridge_header::text_units * sizeof(wchar_t));
}

video_bridge_region::video_bridge_region()
{
    std::memset(&header_, 0, sizeof header_);
    header_.header_size = video_bridge_header::header_bytes;
    std::wcsncpy(header_.magic, magic_text, video_bridge_header::text_units - 1);
}

bool video_bridge_region::usable_picture(int64_t sizeX, int64_t sizeY, int64_t channels)
{
    // The sides are bounded before they are multiplied, so the 64-bit product can't overflow.
    return sizeX >= 1 && sizeX <= largest_side && sizeY >= 1 && sizeY <= largest_side &&
           sizeX * sizeY <= qvl_picture_reader::largest_picture_pixels && channels >= fewest_channels &&
           channels <= most_channels;
}

bool video_bridge_region::create_or_join(int32_t sizeX, int32_t sizeY, int32_t channels,
                                         const std::string& region_name)
{
    if (!usable_picture(sizeX, sizeY, channels))
        return false;
    // Widened before multiplying: 640 x 480 x 4 gives 1228800 + 416 = 1229216 bytes. The largest
    // usable sides and channels stay below 2^31, so the narrowing casts of totals lose nothing.
    header_.total = video_bridge_header::header_bytes + int64_t(sizeX) * sizeY * channels;
    copy_as_wide(header_.name, region_name);
    // Opens the name as cut for the header, at most 31 characters.
    std::wstring name(header_.name);
    if (!Create(name, static_cast<int32_t>(header_.total), -1))
        return false;
    if (!try_take() || !mMemory)
        return false;
    if (mExisted)
        return join();
    header_.channels = channels;
    header_.sizeX = sizeX;
    header_.sizeY = sizeY;
    std::memcpy(mMemory, &header_, sizeof header_);
    return true;
}

// The creator's header is taken when it is sound: this header size, the
// magic, a usable picture whose frame fills the declared total, and a total
// that the region's file holds (the view then maps all of it).
bool video_bridge_region::join()
{
    // Checked on a local copy, so a refused header leaves header_ unchanged.
    video_bridge_header joined;
    std::memcpy(&joined, mMemory, sizeof joined);
    // Counts the terminating 0, so longer text that merely begins with the magic is refused.
    const size_t magic_units = std::wcslen(magic_text) + 1;
    if (joined.header_size != video_bridge_header::header_bytes ||
        std::wmemcmp(joined.magic, magic_text, magic_units) != 0 ||
        !usable_picture(joined.sizeX, joined.sizeY, joined.channels) ||
        joined.total != video_bridge_header::header_bytes + int64_t(joined.sizeX) * joined.sizeY * joined.channels)
        return false;
    if (joined.total != mSize && !remap(static_cast<int32_t>(joined.total)))
        return false;
    joined.name[video_bridge_header::text_units - 1] = 0;
    header_ = joined;
    return true;
}
