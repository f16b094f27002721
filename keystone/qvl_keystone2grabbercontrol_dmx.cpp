/*
 * Draws the controls of one selected DMX grabber and hands their reports on to it. Both buttons
 * are linked to the page itself, so what they report arrives in on_linked_value. Drawing and
 * handling each look the grabber up afresh through single_grabber, and no pointer to it is kept
 * between calls. With no such grabber, draw shows just the page's face and reports are dropped.
 */
#include "keystone/qvl_keystone2grabbercontrol_dmx.h"

#include "core/qvl_gldraw.h"
#include "core/qvl_palette.h"
#include "keystone/qvl_dialogdmxgrabber.h"
#include "keystone/qvl_keystone2_controls.h"
#include "keystone/qvl_keystone2grabber_dmx.h"

#include <GL/glew.h>
#include <wx/intl.h>

namespace {

const qvl_floatrect dmx_control_box{0, 0, 17.25f, 6};
const float dmx_button_width = 8;
const float dmx_margin = 0.5f;
// From the top dmx_edge down to the colour matrix's lower dmx_edge.
const float dmx_matrix_drop = 1.5f;

} // namespace

qvl_keystone2grabbercontrol_dmx::qvl_keystone2grabbercontrol_dmx()
    : patch_file(_("Patch files (*.qvldmxpatch)|*.qvldmxpatch"))
{
    set_bbox(dmx_control_box.x1, dmx_control_box.y1, dmx_control_box.x2, dmx_control_box.y2);
    const qvl_ptr<qvl_widget> self(this);
    set_up_text_button(define_fixture, _("Define Fixture"), dmx_button_width, self, link_define_fixture);
    set_up_text_button(patch_file, _("Set Patchfile"), dmx_button_width, self, link_patch_file);
}

qvl_keystone2grabber_dmx* qvl_keystone2grabbercontrol_dmx::single_grabber() const
{
    // The cast gives null for an element of another kind, so callers need a single null test for
    // both an unsuitable selection and an unsuitable element.
    const qvl_ptr<qvl_keystone2element> single = get_single_element(false);
    return single ? dynamic_cast<qvl_keystone2grabber_dmx*>(single.get()) : nullptr;
}

void qvl_keystone2grabbercontrol_dmx::draw()
{
    glPushMatrix();
    draw_grabber_page_face(box_);
    if (qvl_keystone2grabber_dmx* grabber = single_grabber()) {
        glTranslatef(0, 0, qvl_depth_step);
        gl_set_color(colour_keystone_face);
        glPushMatrix();
        // The caption is set again at every draw, so a patch that changed elsewhere shows without
        // any notification. A patch without a table, or with an empty source, brings back the
        // prompt.
        glTranslatef(dmx_margin, dmx_margin, 0);
        // The patch button names the file of the patch the grabber applies.
        patch_file.set_text(grabber->patch.has_table() && !grabber->patch.source().empty() ? grabber->patch.source()
                                                                                           : _("Set Patchfile"));
        // Any send type other than send_dmx gets the patch button.
        qvl_textbutton& button = grabber->send_type != qvl_keystone2grabber_dmx::send_dmx
                                     ? static_cast<qvl_textbutton&>(patch_file)
                                     : define_fixture;
        button.draw();
        button.draw_outline();
        glPopMatrix();
        // The pop above has dropped the button's offset, so this counts from the page's own
        // corner: 6 - 1.5 puts the matrix at height 4.5.
        glTranslatef(dmx_margin, box_.y2 - dmx_matrix_drop, 0);
        grabber->colour_matrix().draw();
    }
    glPopMatrix();
}

void qvl_keystone2grabbercontrol_dmx::on_linked_value(const qvl_linkmessage& message)
{
    qvl_keystone2grabber_dmx* grabber = single_grabber();
    if (!grabber)
        return;
    const int link = static_cast<int>(message.link_id);
    const int state = static_cast<int>(message.state);
    // The patch button counts on a caption change, not on a release: its new text is the file name
    // that the grabber reads.
    if (link == link_patch_file && state == qvl_link_caption_changed)
        grabber->patch_readfile(patch_file.get_text());
    else if (link == link_define_fixture && state == qvl_mouse::release)
        qvl_dialogdmxgrabber::open_layout_dialog(*grabber);
}
