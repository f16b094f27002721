/*
 * Lays out a caption, a bar and a spin control from one total width and draws them inside a single
 * outline. The bar is the inherited slider itself; the spin control has it as its target, so both
 * work on one value. Width comes before height: set_x2 puts the bar's height back to 1.
 */
#include "widgets/qvl_slider_ext.h"

#include "core/qvl_gldraw.h"
#include "widgets/qvl_gltext.h"

#include <algorithm>

namespace {

const float min_width = 10;
const float caption_share = 0.4f;
const float bar_share = 0.35f;
const float spin_share = 0.25f;
const unsigned caption_font_size = 11;

} // namespace

qvl_slider_ext::qvl_slider_ext()
{
    box_ = normal_box = enlarged_box = {0, 0, 7, 1};
    spin.set_x2(5);
    horizontal = true;
    spin.set_target(qvl_ptr<qvl_widget>(this));
}

void qvl_slider_ext::set_x2(float x2)
{
    // A width of 100 becomes 40 for the caption, 35 for the bar and 25 for the spin control; a
    // width of 4 is raised to 10.
    const float width = std::max(x2, min_width);
    caption_box.x2 = caption_share * width;
    box_.x2 = bar_share * width;
    box_.y2 = 1;
    normal_box = enlarged_box = {box_.x1, box_.y1, box_.x2, 1};
    spin.set_x2(spin_share * width);
}

void qvl_slider_ext::set_y2(float y2)
{
    box_.y2 = enlarged_box.y2 = normal_box.y2 = y2;
    spin.set_y2(y2);
}

float qvl_slider_ext::get_width() const
{
    return spin.get_width() + (box_.x2 - box_.x1) + (caption_box.x2 - caption_box.x1);
}

void qvl_slider_ext::draw()
{
    const float caption_width = caption_box.x2 - caption_box.x1;
    const float bar_width = box_.x2 - box_.x1;
    glPushMatrix();
    glTranslatef(caption_width, 0, 0);
    gl_set_color(ui_palette[4]);
    qvl_slider::draw();
    glPopMatrix();

    gl_set_color(ui_palette[4]);
    glRectf(caption_box.x1, caption_box.y1, caption_box.x2, caption_box.y2);
    glTranslatef(0, 0, qvl_depth_step);
    gl_set_color(ui_palette[7]);
    {
        qvl_use<qvl_gltext> gltext;
        gltext->draw_label_in(caption, caption_font_size, 0, caption_box);
    }

    glPushMatrix();
    glTranslatef(caption_width + bar_width, 0, 0);
    gl_set_color(ui_palette[4]);
    spin.draw();
    glPopMatrix();

    glTranslatef(0, 0, qvl_depth_step);
    const GLboolean depth_test = glIsEnabled(GL_DEPTH_TEST);
    glDisable(GL_DEPTH_TEST);
    gl_set_color(ui_palette[3]);
    const float right = caption_width + box_.x2 + spin.get_width();
    glBegin(GL_LINE_LOOP);
    glVertex2f(box_.x1, box_.y1);
    glVertex2f(box_.x1, box_.y2);
    glVertex2f(right, box_.y2);
    glVertex2f(right, box_.y1);
    glEnd();
    if (depth_test)
        glEnable(GL_DEPTH_TEST);
    // Takes back the two depth steps above, which were made outside the pushed matrices.
    glTranslatef(0, 0, -2 * qvl_depth_step);
}

void qvl_slider_ext::load_xml(const TiXmlElement* element, int64_t load_offset)
{
    // expand() keeps the present box as the normal one and collapse() returns to it, so a box set
    // by the load does not stay.
    expand();
    qvl_slider::load_xml(element, load_offset);
    collapse();
}
