/*
 * Builds a clip with four named trigger buttons and, when the clip goes, queues its children for
 * deletion through the widget registry, if one still exists.
 */
#include "media/qvl_preloadclip.h"

#include "widgets/qvl_button.h"
#include "widgets/qvl_widgetregistry.h"

namespace {

const char* const trigger_names[] = {"Add", "Once", "Trigger", "Flipflop"};

} // namespace

qvl_preloadclip::qvl_preloadclip()
{
    for (const char* name : trigger_names)
        add_child(name, qvl_ptr<qvl_widget>(new qvl_button));
}

qvl_preloadclip::~qvl_preloadclip()
{
    if (qvl_widgetregistry* registry = qvl_widgetregistry::instance()) {
        for (size_t i = 0; i < child_count(); ++i)
            registry->queue_delete(get_child(i));
    }
}
