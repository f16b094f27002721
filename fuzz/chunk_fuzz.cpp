// The cache chunk reader taking a chunk file of any content for a medium of
// 120 frames of 16 x 8 pixels: it either refuses the file or makes frames
// resident that unpack within their frame size, and the medium's frames
// always last a positive, finite time.
#include "core/qvl_bufferpool.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "media/qvl_cachechunk.h"
#include "media/qvl_cached_media.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_compressthread.h"
#include "media/qvl_queueingcacheloader.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

class fuzz_medium : public qvl_cached_media {
public:
    explicit fuzz_medium(const std::string& folder)
    {
        kind = media_kind_picture_folder;
        cache_folder = wxString::FromUTF8(folder + "/");
        set_format(16, 8, 120, false, false, 40);
    }
    int get_kind() const override { return media_kind_picture_folder; }
    bool open(const wxString&) override { return true; }
    void get_texture(GLuint& texture, qvl_clip*, uint32_t) override { texture = 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qvl_use<qvl_bufferpool> pool; // held for the run, as the program does
    const std::string folder = qvl_fuzz_environment() + "/chunks";
    std::filesystem::create_directories(folder);
    static fuzz_medium medium(folder);
    medium.set_raw(false);
    const wxString path = chunk_file_name(medium.cache_folder, medium, 50);
    std::ofstream(path.utf8_string(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const bool read = read_chunk(&medium, 60);
    if (!(medium.ms_per_frame > 0) || !std::isfinite(medium.ms_per_frame.load()))
        __builtin_trap(); // the play position divides by the frame time
    if (read) {
        std::vector<unsigned char> frame(medium.rgba_frame_size());
        for (uint32_t i = 50; i < 100; ++i) {
            qvl_cachedframe* buffer = medium.get_frame_buffer(i);
            buffer->read(frame.data(), int32_t(frame.size()), buffer->get_format());
        }
    }
    release_chunk(&medium, 50);
    return 0;
}
