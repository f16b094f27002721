#include "mixer/qvl_layer.h"

#include "media/qvl_clip.h"

void qvl_layer::set_clip(const qvl_ptr<qvl_clip>& clip)
{
    clip_ = clip;
}
