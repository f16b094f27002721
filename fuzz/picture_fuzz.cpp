// The one reader of pictures on a file and on bytes of any content: the
// first byte chooses the file name's extension (the format the reader falls
// back on when the content names none) and the check of its sides, the rest
// is the picture. Its stated size is checked before its pixels are decoded; whatever the image library
// does with what passes shows here.
#include "core/qvl_picture_reader.h"
#include "fuzz/qvl_fuzz_environment.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* const picture_extensions[] = {"png", "bmp", "jpg", "tga", "tif", "gif", "psd", "pcx", "ppm", "ico"};
// A side the reader is asked to keep to, as the mask and the dome maps ask.
const int fuzz_largest_side = 4096;
// The side beyond which a still picture is stretched to a square: the
// largest texture of the software renderer.
const int fuzz_stretched_side = 16384;

void read_through(qvl_picture_reader& reader, bool with_side)
{
    if (with_side ? reader.acceptable(fuzz_largest_side) : reader.acceptable_stretched(fuzz_stretched_side))
        reader.decode_32_bits();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string path = qvl_fuzz_environment() + "/picture." +
                             picture_extensions[data[0] % std::size(picture_extensions)];
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    qvl_picture_reader file(wxString::FromUTF8(path));
    read_through(file, (data[0] & 0x80) != 0);
    qvl_picture_reader held(data + 1, size - 1, "picture");
    read_through(held, false);
    return 0;
}
