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
