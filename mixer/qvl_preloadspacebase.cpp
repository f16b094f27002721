/*
 * Ties a preload clip to the button that frames it and switches the cell between its small and its
 * enlarged view. The constructor links the button, the clip and the clip's close button back to
 * the place, so that their releases arrive in on_linked_value, which calls open or close. Both set
 * opened_ and tell the clip in the same step; draw then picks the enlarged clip, the bare button
 * or the small clip with an outline.
 */
#include "mixer/qvl_preloadspacebase.h"

#include "core/qvl_gldraw.h"
#include "mixer/qvl_preloadbutton.h"
#include "mixer/qvl_preloadclip.h"
#include "widgets/qvl_textbutton.h"
#include "widgets/qvl_widgetregistry.h"

#include <wx/intl.h>

namespace {

const float button_shade = 5.0f;
const float gap_share = 0.1f;
const float close_button_width = 2.0f;
const float close_button_height = 0.25f;
const int right_aligned = 2;
const qvl_color filled_outline{0.55f, 0.55f, 0.55f, 1.0f};

} // namespace

qvl_preloadspacebase::qvl_preloadspacebase(int number)
    : button_(new qvl_preloadbutton), clip_(new qvl_preloadclip(number))
{
    const qvl_ptr<qvl_widget> self(this);
    button_->set_label(_("Preload place - drop file here"));
    button_->set_shade(button_shade);
    button_->link_to(self, link_button);
    button_->set_command_receiver(clip_);
    button_->set_parent(clip_);
    clip_->link_to(self, link_clip);
    qvl_textbutton& close_button = clip_->close_button();
    close_button.set_text(_("Close Preview"));
    close_button.alignment = right_aligned;
    close_button.set_x2(close_button_width);
    close_button.set_y2(close_button_height);
    close_button.link_to(self, link_close);
}

qvl_preloadspacebase::~qvl_preloadspacebase()
{
    // Both widgets are handed to the registry's queue instead of being deleted here; without a
    // registry nothing is queued.
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance()) {
        registry->queue_delete(clip_);
        registry->queue_delete(button_);
    }
}

float qvl_preloadspacebase::get_cell_width() const
{
    return button_->get_width();
}

float qvl_preloadspacebase::get_cell_height() const
{
    return button_->get_height();
}

float qvl_preloadspacebase::get_gap_x() const
{
    return gap_share * button_->get_width();
}

void qvl_preloadspacebase::open()
{
    opened_ = true;
    clip_->open_preview();
}

void qvl_preloadspacebase::close()
{
    opened_ = false;
    clip_->close_preview();
}

void qvl_preloadspacebase::on_linked_value(const qvl_linkmessage& message)
{
    if (static_cast<int>(message.state) != qvl_mouse::release)
        return;
    switch (static_cast<int>(message.link_id)) {
    case link_button:
    case link_clip:
        open();
        break;
    case link_close:
        close();
        break;
    default:
        break;
    }
}

void qvl_preloadspacebase::draw()
{
    if (opened_) {
        clip_->draw_opened();
        return;
    }
    if (!clip_->get_media()) {
        button_->draw_framed();
        return;
    }
    clip_->draw_small();
    // The outline has to lie over the preview just drawn, so the depth test is off for it; the
    // pushed enable bits bring back whatever state it had.
    glPushAttrib(GL_ENABLE_BIT);
    glDisable(GL_DEPTH_TEST);
    gl_set_color(filled_outline);
    button_->draw_outline();
    glPopAttrib();
}
