#include "widgets/qvl_gltext.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_pbo_guard.h"

#include <GL/glew.h>
#include <wx/intl.h>

#include <algorithm>
#include <cmath>

namespace {

// Larger bitmaps are refused: a caption never comes near this.
constexpr uint64_t largest_bitmap = 16u << 20; // pixels
// The bitmap holds this many rows more than the size, and its baseline lies
// at least this many rows up from its bottom row. A face that reaches lower
// below the baseline gets its baseline higher up in the bitmap, and the
// bitmap is drawn that much lower, so that the baseline stays where it is.
constexpr unsigned extra_rows = 2;
constexpr int least_baseline_row = 2;

unsigned bitmap_rows(unsigned size)
{
    return size + extra_rows;
}

const int align_centre = 1;
const int align_right = 2;

// Horizontal move from the raster position for the alignment of a text of
// the given width in a box of the given width.
float aligned_x(float text_width, int alignment, float box_width)
{
    const int estimate = static_cast<int>(text_width);
    const bool fits = box_width > estimate;
    if (alignment == align_centre && fits)
        return (box_width - estimate) * 0.5f;
    if (alignment == align_right && fits)
        return box_width - estimate - 4;
    return 2;
}

float centred_y(unsigned size, float box_height)
{
    return box_height > size ? (box_height - size) * 0.5f : 0;
}

uint8_t colour_byte(float value)
{
    return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255 + 0.5f);
}

bool is_grey(const qvl_color& c)
{
    return c.r == c.g && c.g == c.b;
}

bool compiling_a_list()
{
    GLint list = 0;
    glGetIntegerv(GL_LIST_INDEX, &list);
    return list != 0;
}

// glDrawPixels of client memory with tightly packed rows, whatever the
// caller's pixel store and unpack buffer.
void draw_pixels(int width, int height, const std::vector<uint8_t>& pixels)
{
    qvl_pbo_guard client_memory(true);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glDrawPixels(width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPopClientAttrib();
}

// Sets the pixels of a one-bit glyph whose top row lies at row top (counted
// from the bottom) and whose left column is at left, clipped to the bitmap.
void draw_glyph(const FT_Bitmap& glyph, int left, int top, int width, int height, const uint8_t colour[4],
                std::vector<uint8_t>& pixels)
{
    for (unsigned row = 0; row < glyph.rows; ++row) {
        const int y = top - static_cast<int>(row);
        if (y < 0 || y >= height)
            continue;
        const unsigned char* bits = glyph.buffer + static_cast<std::ptrdiff_t>(row) * glyph.pitch;
        for (unsigned column = 0; column < glyph.width; ++column) {
            const int x = left + static_cast<int>(column);
            if (x < 0 || x >= width || !(bits[column / 8] & (0x80 >> (column % 8))))
                continue;
            std::copy(colour, colour + 4, pixels.begin() + (static_cast<std::ptrdiff_t>(y) * width + x) * 4);
        }
    }
}

} // namespace

qvl_gltext::qvl_gltext()
{
    if (FT_Init_FreeType(&library_) != 0) {
        library_ = nullptr;
        QVL_ERROR(_("GL text: the font library could not be started; captions are not drawn"));
        return;
    }
    if (FT_New_Face(library_, font_file, 0, &face_) != 0) {
        face_ = nullptr;
        QVL_ERROR(wxString::Format(_("GL text: the interface font %s is missing (package "
                                     "fonts-dejavu-core); captions are not drawn"),
                                   font_file));
    }
}

qvl_gltext::~qvl_gltext()
{
    if (face_)
        FT_Done_Face(face_);
    if (library_)
        FT_Done_FreeType(library_);
}

void qvl_gltext::draw_label(const wxString& text, unsigned size, int alignment, float x1, float y1,
                            float x2, float y2)
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    // Only the glyphs' own pixels reach the frame buffer, whatever the blending.
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0);
    // An empty bitmap moves the raster position; it is given a byte because a
    // display list being compiled drops a bitmap call without data.
    const GLubyte no_bits = 0;
    const float width = alignment == align_centre || alignment == align_right ? aligned_width(text, size) : 0;
    const float lower = static_cast<float>(baseline_row(size) - least_baseline_row);
    glBitmap(0, 0, 0, 0, aligned_x(width, alignment, x2 - x1), centred_y(size, y2 - y1) - lower, &no_bits);
    if (recording_)
        record(text, size, {x1, y1, x2, y2});
    draw_text_bitmap(text, size);
    glPopMatrix();
    glPopAttrib();
}

void qvl_gltext::draw_label_in(const wxString& text, unsigned size, int alignment, const qvl_floatrect& box)
{
    const qvl_floatrect window = window_rect_of(box);
    glRasterPos2f(box.x1, box.y1);
    draw_label(text, size, alignment, window.x1, window.y1, window.x2, window.y2);
}

float qvl_gltext::aligned_width(const wxString& text, unsigned size)
{
    const float estimate = 0.5f * static_cast<float>(size) * static_cast<float>(text.length());
    if (!face_ || FT_Set_Pixel_Sizes(face_, 0, size) != 0)
        return estimate;
    long pen = 0;
    for (const wxUniChar character : text)
        if (FT_Load_Char(face_, character.GetValue(), FT_LOAD_TARGET_MONO) == 0)
            pen += face_->glyph->advance.x >> 6;
    return std::max(estimate, static_cast<float>(pen));
}

void qvl_gltext::draw_text_bitmap(const wxString& text, unsigned size)
{
    const qvl_color c = current_gl_color();
    if (text.empty())
        return;
    // A list being compiled gets the pixels themselves: a cached list it
    // called could be evicted before it is replayed.
    const bool compiling = compiling_a_list();
    if (const GLuint cached = compiling ? 0 : cache_.find(text, size, c)) {
        glCallList(cached);
        return;
    }
    const uint8_t colour[4] = {colour_byte(c.r * c.a), colour_byte(c.g * c.a), colour_byte(c.b * c.a),
                               colour_byte(c.a)};
    const std::vector<uint8_t> pixels = render(text, size, colour);
    if (pixels.empty())
        return;
    const GLuint list = is_grey(c) && !compiling ? glGenLists(1) : 0;
    if (list)
        glNewList(list, GL_COMPILE_AND_EXECUTE);
    draw_pixels(static_cast<int>(text.length() * size), static_cast<int>(bitmap_rows(size)), pixels);
    if (list) {
        glEndList();
        cache_.insert(text, size, c, list);
    }
}

void qvl_gltext::set_recording(bool on)
{
    recording_ = on;
    recorded_.clear();
    recorded_icons_.clear();
    recorded_covers_.clear();
    next_whole_.clear();
}

void qvl_gltext::record_whole_text(const wxString& caption)
{
    if (recording_)
        next_whole_ = caption;
}

qvl_floatrect qvl_gltext::reach_of_drawing()
{
    GLint reach[4] = {0, 0, 0, 0};
    glGetIntegerv(glIsEnabled(GL_SCISSOR_TEST) ? GL_SCISSOR_BOX : GL_VIEWPORT, reach);
    return {static_cast<float>(reach[0]), static_cast<float>(reach[1]), static_cast<float>(reach[0] + reach[2]),
            static_cast<float>(reach[1] + reach[3])};
}

void qvl_gltext::record_icon(const qvl_floatrect& box, const qvl_color& colour)
{
    if (!recording_ || compiling_a_list())
        return;
    forget_earlier_frames();
    recorded_icons_.push_back({window_rect_of(box), colour, reach_of_drawing(), frame_counter});
}

void qvl_gltext::record_cover(const qvl_floatrect& box)
{
    if (!recording_ || compiling_a_list())
        return;
    forget_earlier_frames();
    recorded_covers_.push_back(
        {window_rect_of(box), current_gl_color(), recorded_.size(), recorded_icons_.size(), frame_counter});
}

void qvl_gltext::forget_earlier_frames()
{
    if (!recorded_.empty() && recorded_.back().frame != frame_counter)
        recorded_.clear();
    if (!recorded_icons_.empty() && recorded_icons_.back().frame != frame_counter)
        recorded_icons_.clear();
    if (!recorded_covers_.empty() && recorded_covers_.back().frame != frame_counter)
        recorded_covers_.clear();
}

// Where the bitmap that draw_text_bitmap is about to draw lands in the
// window, and which of its pixels are ink.
void qvl_gltext::record(const wxString& text, unsigned size, const qvl_floatrect& box)
{
    wxString whole;
    whole.swap(next_whole_);
    GLint valid = GL_FALSE;
    glGetIntegerv(GL_CURRENT_RASTER_POSITION_VALID, &valid);
    if (text.empty() || !valid || compiling_a_list())
        return;
    const uint8_t opaque[4] = {255, 255, 255, 255};
    const std::vector<uint8_t> pixels = render(text, size, opaque);
    if (pixels.empty())
        return;
    forget_earlier_frames();
    qvl_drawn_text drawn;
    drawn.text = text;
    drawn.whole = whole;
    drawn.colour = current_gl_color();
    drawn.box = box;
    drawn.reach = reach_of_drawing();
    GLfloat position[4] = {0, 0, 0, 0};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    drawn.x = static_cast<int>(std::floor(position[0] + 0.5f));
    drawn.y = static_cast<int>(std::floor(position[1] + 0.5f));
    drawn.width = static_cast<int>(text.length() * size);
    drawn.height = static_cast<int>(bitmap_rows(size));
    drawn.ink.resize(static_cast<size_t>(drawn.width) * static_cast<size_t>(drawn.height));
    for (size_t i = 0; i < drawn.ink.size(); ++i)
        drawn.ink[i] = pixels[i * 4 + 3] != 0;
    drawn.frame = frame_counter;
    recorded_.push_back(std::move(drawn));
}

int qvl_gltext::baseline_row(unsigned size)
{
    if (!face_ || FT_Set_Pixel_Sizes(face_, 0, size) != 0)
        return least_baseline_row;
    const long descent = (-face_->size->metrics.descender + 63) / 64;
    return static_cast<int>(std::clamp<long>(descent, least_baseline_row, static_cast<long>(bitmap_rows(size)) - 1));
}

std::vector<uint8_t> qvl_gltext::render(const wxString& text, unsigned size, const uint8_t colour[4])
{
    const uint64_t width = static_cast<uint64_t>(text.length()) * size;
    const uint64_t height = bitmap_rows(size);
    if (!face_ || width == 0)
        return {};
    if (width * height > largest_bitmap) {
        QVL_ERROR(wxString::Format(_("GL text: a text of %zu characters at size %u is too large to draw"),
                                   text.length(), size));
        return {};
    }
    if (FT_Set_Pixel_Sizes(face_, 0, size) != 0)
        return {};
    std::vector<uint8_t> pixels(width * height * 4, 0);
    const int baseline = baseline_row(size);
    int pen = 0;
    for (const wxUniChar character : text) {
        if (FT_Load_Char(face_, character.GetValue(), FT_LOAD_TARGET_MONO) != 0 ||
            FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_MONO) != 0)
            continue;
        const FT_GlyphSlot glyph = face_->glyph;
        draw_glyph(glyph->bitmap, pen + glyph->bitmap_left, baseline + glyph->bitmap_top - 1,
                   static_cast<int>(width), static_cast<int>(height), colour, pixels);
        pen += static_cast<int>(glyph->advance.x >> 6);
    }
    return pixels;
}
