#include "io/qvl_scriptengine.h"

void qvl_scriptengine::acquire_runtime()
{
}

void qvl_scriptengine::release_runtime()
{
}

void qvl_scriptengine::compile_script(qvl_iobase&, qvl_iomapline&)
{
}

void qvl_scriptengine::release_script(qvl_iobase&, qvl_iomapline&)
{
}

void qvl_scriptengine::run_trigger(qvl_iobase&, qvl_iomapline&, float)
{
}

void qvl_scriptengine::run_frame_hooks(qvl_iobase&)
{
}
