// The video file decoder taking a file of any content: it refuses it with a
// code or decodes pictures and sound of the size it found at open, seeks in
// it and closes it.
#include "fuzz/qvl_fuzz_environment.h"
#include "video/qvl_fobs_decoder.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

namespace {

// Pictures and sound frames read per input, so one input stays quick.
constexpr int most_reads = 30;

void read_some(fobs::Decoder& decoder)
{
    for (int i = 0; i < most_reads && decoder.next_frame() == fobs::OkCode; ++i) {
        decoder.get_yuv();
        decoder.get_bgra();
    }
    for (int i = 0; i < most_reads && decoder.next_audio_frame() == fobs::OkCode; ++i)
        decoder.get_audio_samples();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string file = qvl_fuzz_environment() + "/input.video";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    fobs::Decoder decoder(file);
    if (decoder.open() != fobs::OkCode)
        return 0;
    read_some(decoder);
    decoder.set_position(decoder.get_duration_ms() / 2);
    read_some(decoder);
    decoder.set_position(0);
    read_some(decoder);
    decoder.close();
    return 0;
}
