#include "mixer/qvl_editor.h"

#include "media/qvl_clip.h"
#include "media/qvl_mediamanager.h"

qvl_editor::qvl_editor()
{
    instance_ = this;
}

qvl_editor::~qvl_editor()
{
    if (instance_ == this)
        instance_ = nullptr;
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
    if (the_media_manager)
        the_media_manager->compressor->toggle_suspended(medium);
}

void qvl_editor::render_keystone_output(float u, float v)
{
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glColor4f(1, 1, 1, 1);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(0, 0);
    glTexCoord2f(u, 0);
    glVertex2f(1, 0);
    glTexCoord2f(u, v);
    glVertex2f(1, 1);
    glTexCoord2f(0, v);
    glVertex2f(0, 1);
    glEnd();
    glPopAttrib();
}
