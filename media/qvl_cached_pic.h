#pragma once
// A still picture (medium kind 4): decoded on a thread of its own, then
// uploaded by the first texture request that the frame step's picture work
// admits into a texture of its own. A picture above the static-texture limit
// is held DXT5-compressed and uploaded again into a frame texture in every
// frame it is asked for. What it holds counts against the bound on the
// memory of all still pictures: a picture beyond it does not open.
#include "core/qvl_picture_memory.h"
#include "media/qvl_cached_media.h"

#include <atomic>
#include <memory>
#include <string>

struct FIBITMAP;
class qvl_picturedecoder;
class qvl_picture_reader;

class qvl_cached_pic : public qvl_cached_media {
public:
    qvl_cached_pic();
    // Waits for the decoding to end.
    ~qvl_cached_pic() override;

    int get_kind() const override { return media_kind_picture; }
    bool open(const wxString& name) override;
    void get_texture(GLuint& texture, qvl_clip* consumer, uint32_t frame) override;
    bool reloads_on_access() const override { return true; }

    // Drops the decoded picture and its texture and opens the file again,
    // in this same object: the clips that show it keep it. False when the
    // file no longer opens (the picture then stays black).
    bool reload();
    // Whether the decoding thread still runs.
    bool is_decoding() const;

private:
    friend class qvl_picturedecoder;

    // The decoding thread's work: the picture's pixels, published once.
    void decode_and_publish();
    bool too_big_for_static_texture() const;
    // Whether the held bytes of a picture of the size fit the bound on the
    // memory of all still pictures; they are held then.
    bool hold_memory(int64_t picture_width, int64_t picture_height);
    // The compressed picture in this frame's texture: uploaded at the first
    // request of a frame, black while the frame step's picture work has no
    // room for its first upload.
    GLuint compressed_frame_texture(const unsigned char* decoded);
    void upload_plain(unsigned char* decoded);
    bool texture_ready(int kind) const;
    int64_t new_texture_bytes(int kind) const;
    unsigned char* decode();
    unsigned char* compress(FIBITMAP*& converted, int w, int h);
    // Waits for the decoding thread and lets it go.
    void end_decoding();

    GLuint texture_id = 0;
    int32_t dxt_bytes = 0;
    int32_t max_edge = 0;
    uint64_t pixel_bytes = 0;
    std::atomic<unsigned char*> pixels{nullptr};
    // Set while the decoding is ended: a decode waiting for its turn to take
    // memory gives up.
    std::atomic<bool> decode_given_up{false};
    // The file's name as the file system takes it, made on the main thread
    // before the decoding starts: the decoder never touches file_name.
    std::string decode_path;
    // The opened file, checked on the main thread and decoded by the
    // decoding thread, which lets it go.
    std::unique_ptr<qvl_picture_reader> reader;
    std::unique_ptr<qvl_picturedecoder> decoder;
    qvl_picture_memory memory;
    // The compressed picture's frame texture, uploaded in the round of the
    // pool's frame textures; whether it was uploaded once.
    GLuint frame_texture = 0;
    int64_t uploaded_round = -1;
    bool uploaded_once = false;
};

// Picture threads decoding at the moment.
extern std::atomic<int> pictures_loading;

// The bytes (width x height x 4) above which a picture is no longer kept as
// a plain texture: "/media/images/" image_maxbytes_for_static_texture.
uint32_t static_texture_limit();
