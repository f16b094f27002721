/*
 * Keeps a small texture of an object's output and answers remote requests for it with a JPEG
 * inside an OSC packet. send_preview asks frame_jpeg, which lets the object refresh its preview,
 * reads the texture back, crops it and compresses it; make_reply then packs the bytes. The size is
 * set by render_into_preview, and until that has run there is nothing to send. The objects share
 * one framebuffer object, made at the first drawing and freed with the last of them.
 */
#include "media/qvl_previewable.h"

#include "core/qvl_fbo_guard.h"
#include "core/qvl_globals.h"
#include "core/qvl_glstate_guard.h"
#include "core/qvl_palette.h"
#include "core/qvl_texturepool.h"
#include "platform/qvl_framebufferobject.h"
#include "widgets/qvl_osclink.h"
#include "widgets/qvl_oscmessage.h"

#include <oscpack/osc/OscOutboundPacketStream.h>

#include "core/qvl_freeimage.h"

#include <array>
#include <cmath>
#include <memory>

namespace {


// Live previewables; the shared framebuffer object lives while there are any.
int instance_count = 0;
std::unique_ptr<qvl_framebufferobject> shared_framebuffer;
const unsigned jpeg_limit = 4096;
// Good, normal, average and bad quality, tried in this order.
const std::array<int, 4> jpeg_qualities{JPEG_QUALITYGOOD, JPEG_QUALITYNORMAL, JPEG_QUALITYAVERAGE,
                                        JPEG_QUALITYBAD};

// OSC strings and blobs are padded to four bytes and carry a terminator or a
// length; a bundle adds its header, the element size, the address and the
// type tags.
size_t osc_string_bytes(size_t length)
{
    // At least one zero byte is added, hence the extra four for a full word: length 10 gives 12,
    // length 4 gives 8.
    return (length / 4 + 1) * 4;
}

void draw_unit_quad()
{
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(0, 1);
    glVertex2f(0, 1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(1, 0);
    glVertex2f(1, 0);
    glEnd();
}

// The picture as BGR bytes, rows from the bottom, as FreeImage keeps them.
FIBITMAP* read_texture_picture(GLuint texture, int width, int height)
{
    FIBITMAP* picture = FreeImage_Allocate(width, height, 24);
    if (!picture)
        return nullptr;
    std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 3);
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // This returns the whole texture level, so width and height must be the texture's full size
    // for the buffer to hold it.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGR, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Copied row by row, because FreeImage pads its rows to four bytes while the buffer is packed.
    for (int row = 0; row < height; ++row)
        std::copy_n(&pixels[static_cast<size_t>(row) * width * 3], width * 3, FreeImage_GetScanLine(picture, row));
    return picture;
}

void encode_jpeg(FIBITMAP* picture, std::vector<unsigned char>& jpeg)
{
    FIMEMORY* stream = FreeImage_OpenMemory();
    long size = 0;
    for (int quality : jpeg_qualities) {
        // Back to the start, so that this attempt overwrites the one before.
        FreeImage_SeekMemory(stream, 0, SEEK_SET);
        FreeImage_SaveToMemory(FIF_JPEG, picture, stream, quality);
        size = FreeImage_TellMemory(stream);
        // When even the last quality is too large, its result is used all the same, so the limit
        // is a goal and not a guarantee.
        if (size <= static_cast<long>(jpeg_limit))
            break;
    }
    BYTE* data = nullptr;
    DWORD stored = 0;
    FreeImage_AcquireMemory(stream, &data, &stored);
    // The stream may still hold the tail of a longer earlier attempt: after 6000 and then 3900
    // bytes only the first 3900 are the picture.
    jpeg.assign(data, data + std::min<long>(size, stored));
    FreeImage_CloseMemory(stream);
}

} // namespace

qvl_previewable::qvl_previewable()
{
    ++instance_count;
}

qvl_previewable::~qvl_previewable()
{
    if (--instance_count == 0)
        shared_framebuffer.reset();
    release_texture(texture_);
}

bool qvl_previewable::has_texture() const
{
    return texture_ != 0 && glIsTexture(texture_);
}

GLuint qvl_previewable::texture()
{
    if (width_ == 0 || height_ == 0)
        return black_texture;
    if (!has_texture())
        texture_ = acquire_texture(width_, height_, texture_tag_kept, texture_kind_plain, GL_RGBA);
    return texture_;
}

void qvl_previewable::render_into_preview(GLuint source, int w, int h)
{
    if (source == 0 || source == black_texture)
        return;
    // has_texture looks at the name and not at the size, so after a change of size the old texture
    // has to go before texture() is called.
    if (w != width_ || h != height_) {
        width_ = w;
        height_ = h;
        release_texture(texture_);
    }
    const GLuint target = texture();
    if (!shared_framebuffer)
        shared_framebuffer = std::make_unique<qvl_framebufferobject>();
    qvl_fbo_guard bound_framebuffer(false);
    qvl_glstate_guard state;
    glDisable(GL_DEPTH_TEST);
    shared_framebuffer->bind();
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    shared_framebuffer->attach_texture(target);
    glViewport(0, 0, width_, height_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glOrtho(0, 1, 0, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, source);
    glColor4f(colour_white.r, colour_white.g, colour_white.b, colour_white.a);
    draw_unit_quad();
    // Detached, so that the shared framebuffer object does not keep hold of a texture this preview
    // may give back.
    shared_framebuffer->attach_texture(0);
}

void qvl_previewable::drop_preview()
{
    release_texture(texture_);
}

bool qvl_previewable::read_jpeg(double u, double v, std::vector<unsigned char>& jpeg)
{
    FIBITMAP* picture = read_texture_picture(texture(), width_, height_);
    if (!picture)
        return false;
    const int right = static_cast<int>(std::floor(u * qvl_preview_side));
    // FreeImage_Copy counts rows from the top, so the lower part starts at the height less its
    // share: with u 0.5, v 0.25 and a height of 128 the cut runs from column 0 to 64 and from row
    // 96 to 128.
    const int top = static_cast<int>(std::floor(height_ - v * qvl_preview_side));
    FIBITMAP* cropped = FreeImage_Copy(picture, 0, top, right, height_);
    // The cut is a copy of its own, so the full picture can go before the result is tested.
    FreeImage_Unload(picture);
    if (!cropped)
        return false;
    encode_jpeg(cropped, jpeg);
    FreeImage_Unload(cropped);
    return !jpeg.empty();
}

std::vector<char> qvl_previewable::make_reply(const std::vector<unsigned char>& jpeg,
                                              const std::string& message_id, const std::string& address)
{
    // Eight bytes for the bundle's name and eight for its time tag, then four for the element
    // size.
    const size_t bundle_header = 16 + 4;
    // An upper bound: 10 is the length of "/qvl/reply" and 5 that of the type tags with their
    // comma; 8 is the time tag, 4 the blob's length and 3 its largest padding. An empty message id
    // is still counted with four bytes, though it is not written.
    const size_t message = osc_string_bytes(10) + osc_string_bytes(5) + osc_string_bytes(message_id.size()) +
                           osc_string_bytes(address.size()) + 8 + 4 + jpeg.size() + 3;
    std::vector<char> buffer(bundle_header + message);
    osc::OutboundPacketStream packet(buffer.data(), buffer.size());
    packet << osc::BeginBundle(1) << osc::BeginMessage("/qvl/reply");
    if (!message_id.empty())
        packet << message_id.c_str();
    packet << address.c_str() << osc::TimeTag(1)
           << osc::Blob(jpeg.data(), static_cast<osc::osc_bundle_element_size_t>(jpeg.size()))
           << osc::EndMessage << osc::EndBundle;
    // Cuts off what the estimate had to spare, so that only written bytes are sent.
    buffer.resize(packet.Size());
    return buffer;
}

void qvl_previewable::send_preview(const qvl_oscmessage& message, const wxString& message_id, double u, double v)
{
    qvl_osclink* osc = qvl_osclink::instance();
    // The link is tested first, so without one no preview is rendered.
    if (!osc || !frame_jpeg(u, v))
        return;
    const std::vector<char> reply = make_reply(jpeg_, message_id.utf8_string(), message.address);
    osc->send_reply(reply.data(), reply.size());
}

bool qvl_previewable::frame_jpeg(double u, double v)
{
    // The stored JPEG serves only the same part in the same frame step; a request for another part
    // refreshes the preview again and replaces it.
    if (jpeg_frame_ == frame_counter && jpeg_u_ == u && jpeg_v_ == v)
        return !jpeg_.empty();
    // Noted before the work and with the JPEG emptied, so a failure is remembered too: the same
    // request later in the step answers false without a new attempt.
    jpeg_frame_ = frame_counter;
    jpeg_u_ = u;
    jpeg_v_ = v;
    jpeg_.clear();
    update_preview();
    // The size is tested after the refresh, because the first refresh is what may set it.
    return width_ != 0 && height_ != 0 && read_jpeg(u, v, jpeg_);
}
