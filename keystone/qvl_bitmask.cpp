/*
 * Keeps the mask's pixels in memory and mirrors them into a rectangle texture, shown through a
 * warpable surface. New sizes go through take_pixels, which replaces pixels, texture and surface
 * together; changes at the same size only upload. Uploads end in upload_rect, which counts them
 * and keeps the white flag. Undo steps are full copies of the pixels, and saving packs them with
 * LZF and Base64. Loading checks size and data before it replaces anything.
 */
#include "keystone/qvl_bitmask.h"

#include "core/qvl_glcontext_guard.h"
#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "keystone/qvl_keystone_file_reading.h"
#include "widgets/qvl_xml_attributes.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <liblzf/lzf.h>
#include <tinyxml.h>
#include <wx/base64.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

const int bytes_per_pixel = 4;
const unsigned char white_byte = 255;
const int surface_pivots = 2;
const int surface_precision = 32;
const qvl_floatrect surface_corners{-0.5f, -0.5f, 0.5f, 0.5f};
const double brightness_factor = 1.0101009607 * 2.55;
// LZF writes at most 264 bytes for the three bytes of its longest back
// reference: packed pixels never unpack to more than this many times their size.
const size_t lzf_largest_ratio = 88;

size_t byte_size_of(int width, int height)
{
    // Widened before multiplying, so large sides do not overflow int. Sides must not be negative,
    // as they would turn into huge sizes. A mask of 1920 x 1080 takes 8294400 bytes.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * bytes_per_pixel;
}

} // namespace

int qvl_bitmask::largest_texture_side()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

qvl_bitmask::qvl_bitmask() : qvl_filesaveable("keystone2bitmap", "*.png", _("Please Select a PNG File"))
{
}

qvl_bitmask::~qvl_bitmask()
{
    if (quad) {
        qvl_widgetregistry::give_back(quad);
    }
    // glIsTexture is false for name 0, so a mask that was never sized deletes nothing.
    if (glIsTexture(texture_name))
        glDeleteTextures(1, &texture_name);
    if (glIsTexture(pick_texture))
        glDeleteTextures(1, &pick_texture);
    if (pick_program != 0 && glIsProgram(pick_program))
        glDeleteProgram(pick_program);
}

void qvl_bitmask::set_brightness(int value)
{
    // Adding 0.5 before the cut to int rounds to the nearest: 1 gives 0, 50 gives 126 and 100
    // gives 255.
    grey = static_cast<int>(static_cast<float>((value - 1) * brightness_factor + 0.5));
}

// ---- Size and content ----

void qvl_bitmask::resize(int new_width, int new_height)
{
    // Must come before take_pixels, which replaces the pixels the step is to keep. Without a
    // surface there is no earlier mask to return to.
    if (quad)
        record_step();
    std::vector<unsigned char> bytes(byte_size_of(std::max(new_width, 0), std::max(new_height, 0)), white_byte);
    take_pixels(new_width, new_height, bytes);
}

// The vector must hold width x height x 4 bytes, because the upload reads that many. It is swapped
// in, so the caller gets the old pixels back in it. The size is set first since texture and
// surface are built from it, and the texture needs its storage before the upload can fill it.
void qvl_bitmask::take_pixels(int new_width, int new_height, std::vector<unsigned char>& bytes)
{
    width = std::max(new_width, 0);
    height = std::max(new_height, 0);
    pixels.swap(bytes);
    make_texture();
    make_surface();
    upload();
}

void qvl_bitmask::resize_to_output()
{
    int w = 1;
    int h = 1;
    current_render_size(w, h);
    resize(w, h);
    // Resize has recorded the mask before the change; this records the white one after it, so redo
    // can reach it.
    record_step();
}

void qvl_bitmask::clear()
{
    resize(width, height);
}

void qvl_bitmask::set_pixels(const std::vector<unsigned char>& bytes)
{
    // A shorter input leaves the remaining pixels as they were and a longer one is cut, so the
    // buffer keeps the size the texture expects.
    std::copy_n(bytes.begin(), std::min(bytes.size(), pixels.size()), pixels.begin());
    upload();
}

void qvl_bitmask::make_texture()
{
    if (glIsTexture(texture_name))
        glDeleteTextures(1, &texture_name);
    glGenTextures(1, &texture_name);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture_name);
    // The null pointer only reserves storage; its content is undefined until upload fills it.
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

void qvl_bitmask::make_surface()
{
    if (quad) {
        qvl_widgetregistry::give_back(quad);
    }
    // The second rectangle is in pixels because rectangle textures are addressed by pixel and not
    // by 0..1. That is why a new size needs a new surface, which also loses any warp of the old
    // one.
    auto* made = new qvl_keystone2element(surface_pivots, surface_precision, qvl_keystone2element::type_mask,
                                          surface_corners,
                                          {0, 0, static_cast<float>(width), static_cast<float>(height)}, 0);
    made->set_position(0.5, 0.5);
    made->bshowconstruction = true;
    made->fopacity = 1;
    made->deletable = false;
    made->set_element_name("Bitmask");
    quad = qvl_ptr<qvl_keystone2element>(made);
}

void qvl_bitmask::upload()
{
    // all_of is true for an empty range, so the separate test keeps a mask without pixels from
    // counting as white.
    all_white = !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [](unsigned char b) { return b == white_byte; });
    upload_rect(0, 0, width, height);
}

bool qvl_bitmask::rect_is_white(int x1, int y1, int x2, int y2) const
{
    for (int y = y1; y < y2; ++y) {
        // The rectangle must already lie within the mask. With a width of 100, x1 = 10 and y = 2
        // start at byte (200 + 10) x 4 = 840.
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>((static_cast<size_t>(y) * width + x1) * bytes_per_pixel);
        if (!std::all_of(row, row + static_cast<std::ptrdiff_t>(x2 - x1) * bytes_per_pixel,
                         [](unsigned char b) { return b == white_byte; }))
            return false;
    }
    return true;
}

// The pixels of x1 <= x < x2, y1 <= y < y2, limited to the mask. A white mask
// stays white only when these pixels are; one that was not is taken as not
// white until the next whole upload.
void qvl_bitmask::upload_rect(int x1, int y1, int x2, int y2)
{
    // Counted before the clipping, so an upload that ends up with no pixels counts too.
    ++pixel_changes;
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, width);
    y2 = std::min(y2, height);
    if (pixels.empty() || x1 >= x2 || y1 >= y2)
        return;
    // The flag can only fall here. Testing just the changed rectangle is enough while the rest is
    // known to be white, and spares a scan of the whole mask for each dab.
    if (all_white)
        all_white = rect_is_white(x1, y1, x2, y2);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture_name);
    // The rectangle is read out of the full mask, whose rows are width pixels apart; without this
    // GL would take its rows as lying directly behind each other. The setting belongs to the
    // context, so it is put back to 0 for later uploads.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, x1, y1, x2 - x1, y2 - y1, GL_BGRA, GL_UNSIGNED_BYTE,
                    pixels.data() + (static_cast<size_t>(y1) * width + x1) * bytes_per_pixel);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

// ---- Undo ----

void qvl_bitmask::record_step()
{
    push_state(qvl_ptr<qvl_widget>(this));
}

qvl_mask_state qvl_bitmask::get_state()
{
    // Each step holds a full copy of the pixels; passing the state around afterwards shares that
    // copy.
    return std::make_shared<const qvl_mask_snapshot>(qvl_mask_snapshot{width, height, pixels});
}

void qvl_bitmask::set_state(qvl_mask_state state)
{
    if (!state)
        return;
    const qvl_glcontext_guard context;
    // The snapshot stays in the history unchanged, so a copy is made for the swap. Bytes it lacks
    // for its size become white.
    std::vector<unsigned char> bytes(state->pixels);
    bytes.resize(byte_size_of(state->width, state->height), white_byte);
    // At the same size the surface and its warp survive an undo; another size brings a new surface
    // with default corners. Neither path records a step.
    if (state->width != width || state->height != height) {
        take_pixels(state->width, state->height, bytes);
        return;
    }
    pixels.swap(bytes);
    upload();
}

// ---- XML ----

void qvl_bitmask::save_xml(TiXmlElement& parent)
{
    append_saved(parent, true);
}

void qvl_bitmask::save_key(TiXmlElement& parent)
{
    append_saved(parent, false);
}

void qvl_bitmask::append_saved(TiXmlElement& parent, bool with_pixels)
{
    // A mask never sized has nothing to keep.
    if (!quad)
        return;
    TiXmlElement& saved = append_xml_element(parent, "Bitmask");
    saved.SetAttribute("width", width);
    saved.SetAttribute("height", height);
    if (with_pixels) {
        // lzf_compress returns 0 when its output does not fit, which would save a mask without
        // data, so the buffer's room is worked out from the pixel count.
        std::vector<unsigned char> packed(static_cast<size_t>(packed_room(static_cast<int64_t>(pixels.size()))));
        const unsigned length = pixels.empty() ? 0
                                               : lzf_compress(pixels.data(), static_cast<unsigned>(pixels.size()),
                                                              packed.data(), static_cast<unsigned>(packed.size()));
        saved.SetAttribute("data", wxBase64Encode(packed.data(), length).utf8_string());
    } else {
        saved.SetAttribute("changes", std::to_string(pixel_changes));
    }
    quad->save_xml(saved);
}

void qvl_bitmask::load_xml(const TiXmlElement* parent, int64_t load_offset)
{
    const TiXmlElement* saved = parent ? parent->FirstChildElement("Bitmask") : nullptr;
    if (!saved)
        return;
    try {
        int new_width = 0;
        int new_height = 0;
        read_int_attribute(*saved, "width", new_width);
        read_int_attribute(*saved, "height", new_height);
        const int largest = largest_texture_side();
        // Checked before any memory is taken for the pixels, and because the texture could not be
        // made at a larger side.
        if (new_width < 0 || new_height < 0 || new_width > largest || new_height > largest) {
            QVL_ERROR(qvl_keystone_file_reading::report(
                wxString::Format(_("Keystone mask of %d x %d pixels refused: each side must lie within 0..%d"),
                                 new_width, new_height, largest)));
            return;
        }
        // Unpacked into a separate vector, so a refusal leaves the present mask untouched.
        std::vector<unsigned char> bytes;
        if (!unpack(saved->Attribute("data"), byte_size_of(new_width, new_height), bytes)) {
            QVL_ERROR(qvl_keystone_file_reading::report(
                wxString::Format(_("Keystone mask of %d x %d pixels refused: its pixels do not unpack to that size. "
                                   "The mask is kept as it was."),
                                 new_width, new_height)));
            return;
        }
        // Makes the surface that the saved element is then read into; in the other order the
        // loaded corners would be thrown away with the old surface.
        take_pixels(new_width, new_height, bytes);
        if (const TiXmlElement* element = saved->FirstChildElement("Keystone2Element")) {
            quad->load_xml(element, load_offset);
            quad->fopacity = 1;
        }
    } catch (const std::exception& error) {
        QVL_ERROR(qvl_keystone_file_reading::report(wxString::FromUTF8(error.what())));
    } catch (...) {
        QVL_ERROR(qvl_keystone_file_reading::report("cannot load keystone2 bitmask"));
    }
}

// The strict Base64 of the LZF-packed pixels, unpacked to exactly the size;
// false for anything else. Packed bytes that cannot hold the size are
// refused before the room for it is taken.
bool qvl_bitmask::unpack(const char* data, size_t size, std::vector<unsigned char>& unpacked)
{
    if (!data)
        return false;
    size_t error_at = 0;
    const wxMemoryBuffer packed = wxBase64Decode(data, wxNO_LEN, wxBase64DecodeMode_Strict, &error_at);
    // A mask of no pixels needs an empty text. A failed decode gives an empty buffer too, so
    // error_at is checked as well.
    if (size == 0)
        return packed.GetDataLen() == 0 && error_at == 0;
    // For 1000 x 1000 pixels, 4000000 / 88 gives 45454, so fewer packed bytes than that are
    // refused. The division rounds down, leaving borderline cases to the unpacking itself.
    if (packed.GetDataLen() == 0 || size / lzf_largest_ratio > packed.GetDataLen())
        return false;
    unpacked.resize(size);
    const unsigned length = lzf_decompress(packed.GetData(), static_cast<unsigned>(packed.GetDataLen()),
                                           unpacked.data(), static_cast<unsigned>(unpacked.size()));
    // lzf_decompress returns 0 on damaged data or when the output would not fit, and a smaller
    // length for too few pixels; size is above 0 here, so one comparison catches them all.
    return length == size;
}
