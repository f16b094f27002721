#include "video/qvl_audiomanager.h"

qvl_audiomanager::qvl_audiomanager()
{
    stopwatch_.Start();
}

double qvl_audiomanager::get_time_ms()
{
    return static_cast<double>(stopwatch_.Time()) - time_offset_;
}
