#include "keystone/qvl_bitmask.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_shell.h"
#include "core/qvl_utils.h"
#include "media/qvl_output_stage.h"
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
const qvl_color transparent{0, 0, 0, 0};
const qvl_color white{1, 1, 1, 1};
// LZF writes at most 264 bytes for the three bytes of its longest back
// reference: packed pixels never unpack to more than this many times their size.
const size_t lzf_largest_ratio = 88;

size_t byte_size_of(int width, int height)
{
    return static_cast<size_t>(width) * static_cast<size_t>(height) * bytes_per_pixel;
}

int largest_texture_side()
{
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return side;
}

} // namespace

qvl_bitmask::~qvl_bitmask()
{
    if (quad) {
        qvl_widgetregistry::give_back(quad);
    }
    if (glIsTexture(texture_name))
        glDeleteTextures(1, &texture_name);
}

void qvl_bitmask::set_brightness(int value)
{
    grey = static_cast<int>(static_cast<float>((value - 1) * brightness_factor + 0.5));
}

// ---- Size and content ----

void qvl_bitmask::resize(int new_width, int new_height)
{
    std::vector<unsigned char> bytes(byte_size_of(std::max(new_width, 0), std::max(new_height, 0)), white_byte);
    take_pixels(new_width, new_height, bytes);
}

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
}

void qvl_bitmask::clear()
{
    resize(width, height);
}

void qvl_bitmask::set_pixels(const std::vector<unsigned char>& bytes)
{
    std::copy_n(bytes.begin(), std::min(bytes.size(), pixels.size()), pixels.begin());
    upload();
}

void qvl_bitmask::make_texture()
{
    if (glIsTexture(texture_name))
        glDeleteTextures(1, &texture_name);
    glGenTextures(1, &texture_name);
    glBindTexture(GL_TEXTURE_RECTANGLE, texture_name);
    glTexImage2D(GL_TEXTURE_RECTANGLE, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

void qvl_bitmask::make_surface()
{
    if (quad) {
        qvl_widgetregistry::give_back(quad);
    }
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
    all_white = !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [](unsigned char b) { return b == white_byte; });
    if (pixels.empty())
        return;
    glBindTexture(GL_TEXTURE_RECTANGLE, texture_name);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, width);
    glTexSubImage2D(GL_TEXTURE_RECTANGLE, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_RECTANGLE, 0);
}

// ---- Drawing ----

void qvl_bitmask::draw()
{
    glPushMatrix();
    gl_set_color(transparent);
    qvl_widget::draw();
    glTranslatef(0, 0, qvl_depth_step);
    if (qvl_output_stage* render = qvl_output_stage::instance()) {
        double u = 1;
        double v = 1;
        if (the_shell())
            render_texcoord_max(u, v);
        const float x1 = box_.x1;
        const float y1 = box_.y1;
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, render->output_texture(false));
        gl_set_color(white);
        glBegin(GL_QUADS);
        glTexCoord2d(0, 0);
        glVertex2f(x1, y1);
        glTexCoord2d(0, v);
        glVertex2f(x1, box_.y2);
        glTexCoord2d(u, v);
        glVertex2f(box_.x2, box_.y2);
        glTexCoord2d(u, 0);
        glVertex2f(box_.x2, y1);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    glTranslatef(0, 0, qvl_depth_step);
    if (quad) {
        glEnable(GL_TEXTURE_RECTANGLE);
        glBindTexture(GL_TEXTURE_RECTANGLE, texture_name);
        quad->fopacity = preview_opacity;
        quad->draw();
        glBindTexture(GL_TEXTURE_RECTANGLE, 0);
        glDisable(GL_TEXTURE_RECTANGLE);
    }
    glPopMatrix();
}

// ---- XML ----

void qvl_bitmask::save_xml(TiXmlElement& parent)
{
    TiXmlElement saved("Bitmask");
    saved.SetAttribute("width", width);
    saved.SetAttribute("height", height);
    std::vector<unsigned char> packed(static_cast<size_t>(packed_room(static_cast<int64_t>(pixels.size()))));
    const unsigned length = pixels.empty() ? 0
                                           : lzf_compress(pixels.data(), static_cast<unsigned>(pixels.size()),
                                                          packed.data(), static_cast<unsigned>(packed.size()));
    saved.SetAttribute("data", wxBase64Encode(packed.data(), length).utf8_string());
    quad->save_xml(saved);
    parent.InsertEndChild(saved);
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
        if (new_width < 0 || new_height < 0 || new_width > largest || new_height > largest) {
            QVL_ERROR(wxString::Format(_("Keystone mask of %d x %d pixels refused: each side must lie within 0..%d"),
                                       new_width, new_height, largest));
            return;
        }
        std::vector<unsigned char> bytes;
        if (!unpack(saved->Attribute("data"), byte_size_of(new_width, new_height), bytes)) {
            QVL_ERROR(wxString::Format(_("Keystone mask of %d x %d pixels refused: its pixels do not unpack to "
                                         "that size. The mask is kept as it was."),
                                       new_width, new_height));
            return;
        }
        take_pixels(new_width, new_height, bytes);
        if (const TiXmlElement* element = saved->FirstChildElement("Keystone2Element")) {
            quad->load_xml(element, load_offset);
            quad->fopacity = 1;
        }
    } catch (const std::exception& error) {
        QVL_ERROR(wxString::FromUTF8(error.what()));
    } catch (...) {
        QVL_ERROR("cannot load keystone2 bitmask");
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
    if (size == 0)
        return packed.GetDataLen() == 0 && error_at == 0;
    if (packed.GetDataLen() == 0 || size / lzf_largest_ratio > packed.GetDataLen())
        return false;
    unpacked.resize(size);
    const unsigned length = lzf_decompress(packed.GetData(), static_cast<unsigned>(packed.GetDataLen()),
                                           unpacked.data(), static_cast<unsigned>(unpacked.size()));
    return length == size;
}
