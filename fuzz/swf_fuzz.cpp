// The SWF layer reading a movie file of any content: the header query and
// the full parse either refuse it or give a movie whose every frame can be
// shown.
#include "fuzz/qvl_fuzz_environment.h"
#include "platform/qvl_swfdefinition.h"
#include "platform/qvl_swfinstance.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qvl_fuzz_environment() + "/movie.swf";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    swf_movie_info(path);
    const auto movie = qvl_swfdefinition::parse(std::vector<unsigned char>(data, data + size));
    if (!movie)
        return 0;
    qvl_swfinstance instance(movie);
    for (size_t frame = 0; frame < movie->frames.size() && frame < 1000; ++frame)
        instance.goto_frame(int(frame));
    instance.advance(10.0f);
    instance.restart();
    return 0;
}
