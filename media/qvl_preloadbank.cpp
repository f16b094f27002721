/*
 * Fills the bank with new clips and hands old ones to the widget registry's delete queue.
 */
#include "media/qvl_preloadbank.h"

#include "media/qvl_preloadclip.h"
#include "widgets/qvl_widgetregistry.h"

qvl_preloadbank::~qvl_preloadbank()
{
    shutdown();
}

void qvl_preloadbank::create_places(int rows, int columns)
{
    // The old clips go first, so place numbers start again at 0: 2 rows of 4 give 0 to 7.
    shutdown();
    for (int i = 0; i < rows * columns; ++i)
        clips_.emplace_back(new qvl_preloadclip);
}

qvl_ptr<qvl_clip> qvl_preloadbank::preload_clip(int index) const
{
    if (index < 0 || index >= place_count())
        return qvl_ptr<qvl_clip>();
    return clips_[static_cast<size_t>(index)];
}

void qvl_preloadbank::shutdown()
{
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance()) {
        for (const qvl_ptr<qvl_preloadclip>& clip : clips_)
            registry->queue_delete(clip);
    }
    // Emptied, so that a second shutdown queues nothing twice.
    clips_.clear();
}
