#pragma once
// The settings of a benchmark's program: a render size of its own and the
// number of tracks.
#include "core/qvl_settings.h"

inline void qvl_bench_render_size(int width, int height, int tracks)
{
    qvl_use<qvl_settings> settings;
    settings->set_int("/windows/out/", "use_different_rendersize", 1);
    settings->set_int("/windows/out/", "rendersizeX", width);
    settings->set_int("/windows/out/", "rendersizeY", height);
    settings->set_int("/windows/misc/", "track_count", tracks);
}
