#include "mixer/qvl_editor.h"

#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include <wx/app.h>
#include "app/qvl_dialog_kioskmode.h"
#include "app/qvl_gldraw.h"
#include "app/qvl_globals.h"
#include "app/qvl_log.h"
#include "app/qvl_settings.h"
#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"
#include "widgets/qvl_gltext.h"

#include <GL/glew.h>
#include <wx/intl.h>

namespace {

// The kiosk label: red at 30 % over the whole GUI space, in front.
const float kiosk_tint[4] = {1.0f, 0.0f, 0.0f, 0.3f};
const float kiosk_label_depth = 99.0f; // just inside the far side of the GUI projection
const float gui_width = 17.0f;
// The label's caption, white, centred in a strip at the bottom of the canvas.
const qvl_color kiosk_caption_color = {1.0f, 1.0f, 1.0f, 1.0f};
const unsigned kiosk_caption_size = 24;
const int kiosk_caption_strip = 60;

} // namespace

qvl_editor::qvl_editor()
    : qvl_filesaveable("packed_showfile", "*.qvl", _("Please Select a Quorvelle File"))
{
    instance_ = this;
    qvl_use<qvl_settings> settings;
    kiosk_mode_ = settings->get_bool("/windows/misc/", "kiosk_mode", false);
}

qvl_editor::~qvl_editor()
{
    qvl_editor* self = this;
    instance_.compare_exchange_strong(self, nullptr);
}

qvl_ptr<qvl_clip> qvl_editor::preload_clip(int) const
{
    return qvl_ptr<qvl_clip>();
}

void qvl_editor::set_compression_list(const qvl_compressjobs& jobs)
{
    compression_list_.set_media(jobs);
}

void qvl_editor::report_compression_progress(qvl_cached_media* medium, int64_t frames_queued,
                                             int64_t frames_done)
{
    compression_list_.set_progress(medium, frames_queued, frames_done);
}

void qvl_editor::toggle_compression_suspended(qvl_cached_media* medium)
{
    if (the_media_manager && the_media_manager->compressor)
        the_media_manager->compressor->toggle_suspended(medium);
}

bool qvl_editor::save_file(const wxFileName& file_name)
{
    QVL_ERROR("Packed shows cannot be written yet: " + file_name.GetFullPath());
    return false;
}

bool qvl_editor::load_file(const wxFileName& file_name)
{
    QVL_ERROR("Packed shows cannot be read yet: " + file_name.GetFullPath());
    return false;
}

void qvl_editor::draw_kiosk_label() const
{
    if (!kiosk_mode_ || canvas_width <= 0)
        return;
    const float height = gui_width * static_cast<float>(canvas_height) / static_cast<float>(canvas_width);
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_COLOR_BUFFER_BIT);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    glTranslatef(0, 0, kiosk_label_depth);
    glColor4fv(kiosk_tint);
    glRectf(0, 0, gui_width, height);
    glPopMatrix();
    gl_set_color(kiosk_caption_color);
    glWindowPos2i(0, 0);
    qvl_use<qvl_gltext> text;
    text->draw_label(_("Kiosk Mode"), kiosk_caption_size, 1, 0, 0, static_cast<float>(canvas_width),
                     kiosk_caption_strip);
    glPopAttrib();
}

void qvl_editor::run_kiosk_dialog()
{
    qvl_dialog_kioskmode dialog(the_main_frame(), wxID_ANY, _("Kiosk Mode"));
    dialog.ShowModal();
    kiosk_mode_ = !dialog.leave();
}

void qvl_editor::receive(wxMouseEvent event)
{
    // The label covers the canvas: a click anywhere on it opens the dialog,
    // once the mouse event itself is over.
    if (kiosk_mode_ && event.LeftDown())
        wxTheApp->CallAfter([] {
            if (qvl_editor* editor = instance())
                editor->run_kiosk_dialog();
        });
}

void qvl_editor::render_keystone_output(float u, float v)
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    draw_multitex_quad(1, u, v, 0, 1);
    glPopAttrib();
}
