/*
 * Reads the skin picture into one texture at construction and draws or binds rectangles of it
 * given in pixels. Each fixed graphic is a set of coordinates passed to draw_atlas_rect, and units
 * turns pixels into texture coordinates with the size that load_atlas stored. Separate pictures
 * take another way, through a loader that has to be registered before load_picture can return any.
 */
#include "widgets/qvl_skin.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_log.h"
#include "core/qvl_picture_reader.h"
#include "core/qvl_resources.h"
#include "core/qvl_texturepool.h"

#include <wx/filename.h>

#include <memory>

#include "widgets/qvl_picturefile.h"

qvl_skin* the_skin = nullptr;

namespace {

qvl_skin::picture_loader& registered_picture_loader()
{
    // Built on first use, so a loader can be registered during static initialisation in any order.
    static qvl_skin::picture_loader loader;
    return loader;
}

// The resource as an absolute path.
wxString absolute_resource(const wxString& relative)
{
    wxFileName name(resource_path(relative));
    name.MakeAbsolute();
    return name.GetFullPath();
}

} // namespace

qvl_skin::qvl_skin()
{
    load_atlas();
}

void qvl_skin::load_atlas()
{
    const qvl_freeimage_bitmap picture = qvl_picture_reader(absolute_resource("./skin/default.bmp")).decode_32_bits();
    if (!picture) {
        QVL_ERROR("cannot load skin texture");
        // atlas_size_ keeps its initial 1 here, so units does not divide by 0.
        return;
    }
    const unsigned width = FreeImage_GetWidth(picture.get());
    const unsigned height = FreeImage_GetHeight(picture.get());
    atlas_size_ = static_cast<float>(width);
    texture_ = acquire_texture(static_cast<int>(width), static_cast<int>(height), 2,
                               texture_kind_plain, GL_RGBA);
    upload_picture(texture_, picture.get());
    loaded_ = true;
}

void qvl_skin::draw_atlas_rect(unsigned x_from, unsigned x_to, unsigned y_from, unsigned y_to)
{
    const float s0 = units(x_from);
    const float s1 = units(x_to);
    const float t0 = units(y_from);
    const float t1 = units(y_to);
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glEnable(GL_TEXTURE_2D);
    // Fixed-function texturing needs no program bound. The attribute stack does not hold the
    // program, so glPopAttrib leaves it at 0.
    glUseProgram(0);
    gl_set_color(ui_palette[11]);
    glBegin(GL_QUADS);
    glTexCoord2f(s0, t0);
    glVertex2f(0, 0);
    glTexCoord2f(s1, t0);
    glVertex2f(1, 0);
    glTexCoord2f(s1, t1);
    glVertex2f(1, 1);
    glTexCoord2f(s0, t1);
    glVertex2f(0, 1);
    glEnd();
    glPopAttrib();
}

void qvl_skin::draw_pad()
{
    draw_atlas_rect(0, 15, 351, 381);
}

// The four strips are 15 rows high and stacked edge to edge, with borders at rows 437, 452, 467,
// 482 and 497.
void qvl_skin::draw_bar_a()
{
    draw_atlas_rect(0, 240, 437, 452);
}

void qvl_skin::draw_bar_b()
{
    draw_atlas_rect(0, 240, 452, 467);
}

void qvl_skin::draw_bar_c()
{
    draw_atlas_rect(0, 240, 467, 482);
}

void qvl_skin::draw_bar_d()
{
    draw_atlas_rect(0, 240, 482, 497);
}

void qvl_skin::draw_top_a()
{
    draw_atlas_rect(0, 75, 497, 512);
}

void qvl_skin::draw_top_b()
{
    draw_atlas_rect(76, 90, 497, 512);
}

void qvl_skin::draw_top_c()
{
    draw_atlas_rect(91, 105, 497, 512);
}

void qvl_skin::draw_top_d()
{
    draw_atlas_rect(106, 210, 497, 512);
}

void qvl_skin::draw_top_e()
{
    draw_atlas_rect(211, 330, 497, 512);
}

void qvl_skin::bind_atlas_rect(unsigned x_from, unsigned x_to, unsigned y_from, unsigned y_to,
                               float angle)
{
    const float x0 = units(x_from);
    const float x1 = units(x_to);
    const float y0 = units(y_from);
    const float y1 = units(y_to);
    glMatrixMode(GL_TEXTURE);
    glLoadIdentity();
    // The calls act on a coordinate in reverse: turn about the origin, scale, then move to the
    // centre. For columns 0 to 240 of 512 without a turn, -0.5 becomes 0.234375 - 0.234375 = 0 and
    // 0.5 becomes 0.46875.
    glTranslatef((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, 0.0f);
    glScalef(x1 - x0, y1 - y0, 1.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    glBindTexture(GL_TEXTURE_2D, texture_);
}

qvl_skin_picture qvl_skin::load_picture(const std::vector<wxString>& segments)
{
    // Segments "a" and "b" give ./skin/a/b.png; an empty list gives ./skin.png.
    wxString path = "./skin";
    for (const wxString& segment : segments)
        path += "/" + segment;
    path += ".png";
    const picture_loader& loader = registered_picture_loader();
    // Calling an empty std::function would throw, so the loader is tested first.
    return loader ? loader(absolute_resource(path)) : qvl_skin_picture();
}

void qvl_skin::set_picture_loader(picture_loader loader)
{
    registered_picture_loader() = std::move(loader);
}
