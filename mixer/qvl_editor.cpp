#include "mixer/qvl_editor.h"

#include "media/qvl_clip.h"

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
