// Playing 1080p picture sequences through the per-consumer textures against
// bare loops of the same work in the same run: cached frames (LZF-packed
// raw or DXT1 records unpacked and uploaded by get_texture) against
// lzf_decompress and glTexSubImage2D / glCompressedTexSubImage2D, frame by
// frame back to back, and
// uncached frames (load_frame decoding PNG files) against FreeImage_Load and
// FreeImage_ConvertTo32Bits of the same files.
#include <GL/glew.h>

#include "core/qvl_bufferpool.h"
#include "core/qvl_texturepool.h"
#include "core/qvl_utils.h"
#include "media/qvl_cachedframe.h"
#include "media/qvl_cachedpicturefolder.h"
#include "media/qvl_mediamanager.h"
#include "media/qvl_pooledmedia.h"
#include "tests/support/qvl_gl_window.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_widgetregistry.h"

#include "bench/qvl_bench_rounds.h"
#include "bench/qvl_gl_timed.h"

#include <benchmark/benchmark.h>
#include <liblzf/lzf.h>
#include <stb/stb_dxt.h>
#include <wx/filename.h>

#include "core/qvl_freeimage.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using bytes_t = std::vector<unsigned char>;

constexpr int frame_width = 1920;
constexpr int frame_height = 1080;
constexpr int frames = 8;
constexpr int png_frames = 4;

// Frame k: a smooth picture with some noise, B, G, R, A.
bytes_t test_picture(int k)
{
    bytes_t pixels(size_t(frame_width) * frame_height * 4);
    uint32_t state = 1 + uint32_t(k);
    for (int y = 0; y < frame_height; ++y)
        for (int x = 0; x < frame_width; ++x) {
            state = state * 1103515245u + 12345u;
            unsigned char* p = &pixels[(size_t(y) * frame_width + x) * 4];
            p[0] = uint8_t(x * 255 / frame_width + k);
            p[1] = uint8_t(y * 255 / frame_height);
            p[2] = uint8_t(100 + ((state >> 16) % 32));
            p[3] = 255;
        }
    return pixels;
}

bytes_t dxt1_blocks(const bytes_t& bgra)
{
    bytes_t rgba = bgra;
    swap_red_blue_32(rgba.data(), rgba.size());
    bytes_t blocks(size_t(frame_width) * frame_height / 2);
    unsigned char block[64];
    unsigned char* out = blocks.data();
    for (int by = 0; by < frame_height; by += 4)
        for (int bx = 0; bx < frame_width; bx += 4) {
            for (int y = 0; y < 4; ++y)
                std::memcpy(block + y * 16, rgba.data() + (size_t(by + y) * frame_width + bx) * 4, 16);
            stb_compress_dxt_block(out, block, 0, STB_DXT_NORMAL);
            out += 8;
        }
    return blocks;
}

bytes_t lzf_pack(const bytes_t& data)
{
    bytes_t packed(data.size() + data.size() / 16 + 64);
    packed.resize(lzf_compress(data.data(), unsigned(data.size()), packed.data(), unsigned(packed.size())));
    return packed;
}

// A cached sequence whose frames are the packed records.
class record_medium : public qvl_pooledmedia {
public:
    explicit record_medium(bool raw_records)
    {
        kind = media_kind_picture_folder;
        set_format(frame_width, frame_height, frames, false, raw_records, 40);
    }
    int get_kind() const override { return media_kind_picture_folder; }
    bool open(const wxString&) override { return true; }
};

// The GL context, the texture pool of a media manager and the packed
// records of every frame.
struct playback {
    explicit playback(bool raw) : raw(raw)
    {
        qvl_test_gui();
        qvl_make_gl_current();
        qvl_widgetregistry::create();
        manager = std::make_unique<qvl_mediamanager>();
        for (int k = 0; k < frames; ++k) {
            const bytes_t picture = test_picture(k);
            records.push_back(lzf_pack(raw ? picture : dxt1_blocks(picture)));
        }
    }
    ~playback()
    {
        manager.reset();
        qvl_widgetregistry::destroy();
    }

    GLenum format() const { return raw ? frame_format_raw_chunk : GL_COMPRESSED_RGB_S3TC_DXT1_EXT; }
    size_t unpacked_size() const
    {
        return size_t(frame_width) * frame_height * (raw ? 4 : 1) / (raw ? 1 : 2);
    }

    bool raw;
    qvl_temp_resources resources;
    std::unique_ptr<qvl_mediamanager> manager;
    std::vector<bytes_t> records;
};

// The bare loop's own texture, of the power-of-two size the texture pool gives.
class bare_upload {
public:
    explicit bare_upload(const playback& play)
        : play_(play),
          texture_(create_gl_texture(int(next_pow2(frame_width)), int(next_pow2(frame_height)),
                                     play.raw ? texture_kind_plain : texture_kind_dxt1,
                                     play.raw ? GL_BGRA : GL_COMPRESSED_RGB_S3TC_DXT1_EXT)),
          unpacked_(play.unpacked_size())
    {
    }
    ~bare_upload() { glDeleteTextures(1, &texture_); }
    bare_upload(const bare_upload&) = delete;
    bare_upload& operator=(const bare_upload&) = delete;

    void frame(uint32_t k)
    {
        const bytes_t& record = play_.records[k % frames];
        lzf_decompress(record.data(), unsigned(record.size()), unpacked_.data(), unsigned(unpacked_.size()));
        glBindTexture(GL_TEXTURE_2D, texture_);
        if (play_.raw)
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame_width, frame_height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                            unpacked_.data());
        else
            glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, frame_width, frame_height,
                                      GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GLsizei(unpacked_.size()), unpacked_.data());
    }

private:
    const playback& play_;
    GLuint texture_;
    bytes_t unpacked_;
};

// Argument 1: raw records; 0: DXT1 records. Each round plays one frame
// through get_texture and the same frame through the bare loop, back to
// back, each until the graphics card has finished it.
void cached_against_bare(benchmark::State& state)
{
    playback play(state.range(0) != 0);
    record_medium medium(play.raw);
    for (int k = 0; k < frames; ++k)
        medium.get_frame_buffer(uint32_t(k))
            ->set_chunk_data(play.records[size_t(k)].data(), int32_t(play.records[size_t(k)].size()),
                             int32_t(play.format()));
    bare_upload bare(play);
    uint32_t frame = 0;
    qvl_bench_against(
        state, qvl_gl_timed_ms, [&] { bare.frame(frame); },
        [&] {
            GLuint texture = black_texture;
            medium.get_texture(texture, nullptr, frame++ % frames);
            glFinish();
            recycle_textures_with_tag(texture_tag_frame);
        },
        "bare_ms", "cached_ms");
}

// The PNG files of an uncached sequence.
struct png_sequence {
    png_sequence()
    {
        qvl_test_gui();
        for (int k = 1; k <= png_frames; ++k) {
            const bytes_t picture = test_picture(k);
            files.push_back(wxString::FromUTF8(resources.folder()) + wxString::Format("/shot%04d.png", k));
            save_png(frame_width, frame_height, picture.data(), files.back(), 4);
        }
    }

    qvl_temp_resources resources;
    qvl_use<qvl_bufferpool> pool; // held for the run, as the media manager does
    std::vector<wxString> files;
};

void uncached_load_frame(benchmark::State& state)
{
    png_sequence sequence;
    qvl_widgetregistry::create();
    {
        qvl_cachedpicturefolder medium;
        medium.open(sequence.files[0]);
        uint32_t frame = 0;
        // Each round loads a frame that is not loaded.
        qvl_bench_rounds(
            state, [&] { medium.get_frame_buffer(frame % png_frames)->set_data(nullptr, 0, 0); },
            [&] { medium.load_frame(frame++ % png_frames, 0); });
    }
    qvl_widgetregistry::destroy();
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void bare_freeimage_load(benchmark::State& state)
{
    png_sequence sequence;
    uint32_t frame = 0;
    qvl_bench_rounds(state, [&] {
        const wxCharBuffer name = sequence.files[frame++ % png_frames].fn_str();
        FIBITMAP* loaded = FreeImage_Load(FIF_PNG, name.data(), 0);
        FIBITMAP* converted = FreeImage_ConvertTo32Bits(loaded);
        benchmark::DoNotOptimize(FreeImage_GetBits(converted));
        FreeImage_Unload(converted);
        FreeImage_Unload(loaded);
    });
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(cached_against_bare)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(4);
BENCHMARK(uncached_load_frame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(bare_freeimage_load)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
