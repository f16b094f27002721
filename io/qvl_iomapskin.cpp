/*
 * Loads a device's picture into a texture and builds one clickable area per usable face of its XML
 * description. The picture has to come first, because its pixel size turns the face coordinates
 * into fractions and the file loader stops without a texture. The root's type selects both the
 * device object and the facet kind; each face then passes through add_face, which picks a style
 * from kind and shape. Errors are logged and leave the skin with no picture or no facets.
 */
#include "io/qvl_iomapskin.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_resources.h"
#include "core/qvl_text_of_bytes.h"
#include "core/qvl_texturepool.h"
#include "io/qvl_iodmx.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iomidi.h"
#include "widgets/qvl_picturefile.h"

#include <tinyxml.h>
#include <wx/intl.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace {

constexpr int facet_pieces_of_face = 6;
// A piano key is ten times as tall as wide or more: a fader.
constexpr int fader_aspect = 10;

struct map_type {
    const char* iotype;
    int kind;
};

const map_type map_types[] = {
    {"keyboard", qvl_mapfacet::kind_keyboard},
    {"midi", qvl_mapfacet::kind_midi},
    {"dmx", qvl_mapfacet::kind_dmx},
};

// The result can be null while the device does not exist, so the caller has to check it. Any kind
// other than keyboard and MIDI gets the DMX device.
qvl_iobase* device_of_kind(int kind)
{
    switch (kind) {
    case qvl_mapfacet::kind_keyboard:
        return the_keyboard_device;
    case qvl_mapfacet::kind_midi:
        return the_midi_device;
    default:
        return the_dmx_device;
    }
}

// The decimal integer at the start of the attribute's text (0 when it does
// not start with one), or false when the attribute is missing.
bool leading_integer(const TiXmlElement& element, const char* name, int& value)
{
    const char* text = element.Attribute(name);
    if (!text)
        return false;
    const long number = std::strtol(text, nullptr, 10);
    // Limits the number to the int range before the cast, which matters where long is wider than
    // int.
    value = static_cast<int>(std::max<long>(INT_MIN, std::min<long>(INT_MAX, number)));
    return true;
}

// An explicit piano key colour wins over the shape. Otherwise an area of 10 by 101 pixels is a
// fader (100 < 101), 10 by 100 is still a pad because the comparison is strict, and 40 by 40 is a
// knob. The corners may come in either order, and long long keeps the difference of two extreme
// coordinates from overflowing.
int midi_style(int x1, int y1, int x2, int y2, const char* claviature)
{
    if (claviature && std::string(claviature) == "white")
        return qvl_mapfacet::style_white_key;
    if (claviature && std::string(claviature) == "black")
        return qvl_mapfacet::style_black_key;
    const long long w = std::llabs(static_cast<long long>(x1) - x2);
    const long long h = std::llabs(static_cast<long long>(y1) - y2);
    if (fader_aspect * w < h)
        return qvl_mapfacet::style_fader;
    if (w == h)
        return qvl_mapfacet::style_knob;
    return qvl_mapfacet::style_pad;
}

int style_of(int kind, int x1, int y1, int x2, int y2, const char* claviature)
{
    if (kind == qvl_mapfacet::kind_midi)
        return midi_style(x1, y1, x2, y2, claviature);
    return kind == qvl_mapfacet::kind_dmx ? qvl_mapfacet::style_level : qvl_mapfacet::style_pad;
}

} // namespace

qvl_iomapskin::qvl_iomapskin(const wxString& name) : base_path_(resource_path("./skin/") + name)
{
    load_picture(base_path_ + ".png");
    load_faces(base_path_ + ".xml");
}

qvl_iomapskin::~qvl_iomapskin()
{
    // Destroys the facets from last to first while the texture still exists; left to the member
    // destructors, they would go only after its release.
    while (!facets_.empty())
        facets_.pop_back();
    release_texture(texture_);
}

void qvl_iomapskin::load_picture(const wxString& path)
{
    const qvl_freeimage_bitmap picture = qvl_picture_reader(path).decode_32_bits();
    // Returning here leaves the texture at 0, which load_faces takes as the sign to stop.
    if (!picture) {
        QVL_ERROR("cannot load skin texture");
        return;
    }
    width_ = static_cast<int>(FreeImage_GetWidth(picture.get()));
    height_ = static_cast<int>(FreeImage_GetHeight(picture.get()));
    texture_ = acquire_texture(width_, height_, texture_tag_kept, texture_kind_plain, GL_RGBA);
    upload_picture(texture_, picture.get());
}

void qvl_iomapskin::load_faces(const wxString& path)
{
    if (texture_ == 0 || !glIsTexture(texture_)) {
        QVL_ERROR("cannot init eventmap w/o bitmap");
        return;
    }
    // File names are UTF-8 here, whatever the locale says.
    TiXmlDocument document;
    if (!document.LoadFile(path.utf8_str()) || !document.RootElement()) {
        QVL_ERROR("no keymap file");
        return;
    }
    load_faces(*document.RootElement());
}

void qvl_iomapskin::load_faces(const TiXmlElement& root)
{
    const char* iotype = root.Attribute("iotype");
    const map_type* type = nullptr;
    for (const map_type& candidate : map_types)
        if (iotype && std::string(iotype) == candidate.iotype)
            type = &candidate;
    qvl_iobase* device = type ? device_of_kind(type->kind) : nullptr;
    // An unknown or missing type and a device that does not exist end the same way, with a log
    // entry and no facets. The type is compared exactly, including its case.
    if (!type || !device) {
        QVL_ERROR("please specify type of map");
        return;
    }
    for (const TiXmlElement* face = root.FirstChildElement("face"); face; face = face->NextSiblingElement("face"))
        add_face(*face, *device, type->kind);
}

void qvl_iomapskin::add_face(const TiXmlElement& face, qvl_iobase& device, int kind)
{
    static const char* const names[facet_pieces_of_face] = {"x1", "y1", "x2", "y2", "keyA", "keyB"};
    int values[facet_pieces_of_face] = {};
    // A face that lacks one of the six attributes is skipped without a log entry. One that is
    // present but not numeric counts as 0 and keeps the face. The order of the names must match
    // the structured binding below.
    for (int i = 0; i < facet_pieces_of_face; ++i)
        if (!leading_integer(face, names[i], values[i]))
            return;
    const auto [x1, y1, x2, y2, key_a, key_b] = values;
    const int style = style_of(kind, x1, y1, x2, y2, face.Attribute("claviature"));
    auto facet = std::make_unique<qvl_mapfacet>(device, kind, style, key_a, key_b);
    const char* comment = face.Attribute("comment");
    // An empty comment is treated like a missing one and gets the translated hint.
    facet->set_label(comment && *comment ? qvl_text_of_bytes(comment)
                                         : _("Drag patch/slider/button here to connect"));
    const float w = static_cast<float>(width_);
    const float h = static_cast<float>(height_);
    // The float sizes make this a fractional division: x1 = 200 in a picture 800 pixels wide
    // becomes 0.25.
    facet->set_bbox(x1 / w, y1 / h, x2 / w, y2 / h);
    facets_.push_back(std::move(facet));
}

void qvl_iomapskin::draw_facets()
{
    for (const std::unique_ptr<qvl_mapfacet>& facet : facets_) {
        // GL keeps its current colour between calls, so it is set again before each facet;
        // otherwise a facet would start with whatever colour the one before it left.
        gl_set_color({0, 0, 0, 0});
        facet->draw();
    }
}
