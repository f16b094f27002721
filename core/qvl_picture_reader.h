#pragma once
// Every picture the program reads, from a file or from a document's bytes,
// goes through here: the file through the opener of show files, the format
// found by the image library from the content (else the name's extension),
// the size the header states read by the library itself without a pixel
// and checked against the one bound of a picture's size, and only then the
// pixels decoded, from what was opened. A file of a few bytes may state any
// size: the check comes before the library takes memory for it.
#include "core/qvl_freeimage.h"
#include "core/qvl_show_file.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>

class qvl_picture_reader {
public:
    // The most pixels a picture may have: 8192 x 4352, the largest video
    // picture too. A picture of four bytes a pixel then holds 136 MiB.
    static constexpr int64_t largest_picture_pixels = int64_t(8192) * 4352;
    // The same in the user's words.
    static const char* const largest_picture_text;
    // The most pixels of a picture decoded while a frame is drawn (a frame of
    // a sequence that plays from its pictures): on one core a picture at the
    // bound above takes over two seconds to decode, one of 2048 x 2048 about
    // a fifth of a second.
    static constexpr int64_t largest_frame_step_pixels = int64_t(2048) * 2048;
    static const char* const largest_frame_step_text;
    // The most bytes the pictures shown hold together: the decoded or
    // compressed pixels and the textures of still pictures, and the textures
    // of a picture's size that each clip draws its effect passes into, of
    // any medium. A still picture at the bound above takes about 356 MB so
    // (a compressed copy, its texture and one clip's pass texture): four
    // such pictures fit, or a show of many smaller ones. A still picture
    // beyond is not loaded, a clip beyond shows black.
    static constexpr int64_t loaded_pictures_bytes = int64_t(1536) << 20;
    // The bytes of picture work a frame step starts (uploads of pictures and
    // new textures of a picture's size): a texture for a pass over a picture
    // at the bound above, 0.5 to 0.7 s of the main thread to make. Work
    // beyond waits for the next frame steps (qvl_picture_work_budget).
    static constexpr int64_t frame_step_picture_bytes = int64_t(256) << 20;

    // The picture of the file (any thread).
    explicit qvl_picture_reader(const wxString& path);
    // The picture held in the bytes, which must outlive the reader; name is
    // what reports call it.
    qvl_picture_reader(const unsigned char* bytes, size_t size, const wxString& name);
    ~qvl_picture_reader();
    qvl_picture_reader(const qvl_picture_reader&) = delete;
    qvl_picture_reader& operator=(const qvl_picture_reader&) = delete;

    // A reader of pictures of a bound of their own (the keystone mask's, as
    // large as the render) takes that many pixels, named by the text, where
    // every other one takes largest_picture_pixels.
    void take_pixels_up_to(int64_t most, const wxString& text);

    // Whether the picture may be decoded: its file opened, the library reads
    // its format and can tell its size before its pixels, and the size has
    // sides of 1 to largest_side pixels (0: any) and at most
    // largest_picture_pixels (or the reader's own bound). Otherwise refusal
    // says why and what to do.
    bool acceptable(int largest_side = 0);
    // Whether the picture may be decoded while a frame is drawn: acceptable,
    // and of at most largest_frame_step_pixels.
    bool acceptable_in_frame_step();
    const wxString& refusal() const { return refusal_; }
    FREE_IMAGE_FORMAT format() const { return format_; }
    int64_t stated_width() const { return stated_width_; }
    int64_t stated_height() const { return stated_height_; }
    // Whether the header states transparency (an alpha channel or a
    // transparent colour).
    bool stated_transparency() const { return stated_transparency_; }
    // Whether the picture may be decoded as acceptable() says, when it is
    // held stretched to a square of edge x edge pixels once a side passes
    // edge (as still pictures are): the square must lie within
    // largest_picture_pixels too. Otherwise refusal says why and what to do.
    bool acceptable_stretched(int edge);

    // The pixels of an acceptable picture, with the library's load flags;
    // none, with the refusal, when they cannot be read or come out larger
    // than the bound.
    qvl_freeimage_bitmap decode(int flags = 0);
    // The same in 32 bits per pixel (B, G, R, A bytes, bottom row first).
    qvl_freeimage_bitmap decode_32_bits();

    // What the image library reads from.
    struct source;

private:
    // Reads the format and the stated size once.
    void read_header();
    bool refuse(const wxString& reason);

    std::unique_ptr<qvl_show_file> file_;
    std::unique_ptr<source> source_;
    wxString name_;
    wxString refusal_;
    FREE_IMAGE_FORMAT format_ = FIF_UNKNOWN;
    int64_t stated_width_ = 0;
    int64_t stated_height_ = 0;
    bool stated_transparency_ = false;
    bool header_read_ = false;
    bool header_ok_ = false;
    int64_t most_pixels_ = largest_picture_pixels;
    wxString most_pixels_text_ = largest_picture_text;
};
