/*
 * Counts pauses instead of setting a flag, so nested ones keep drawing_paused above zero until the
 * last ends.
 */
#include "app/qvl_drawing_pause.h"

#include "app/qvl_globals.h"

qvl_drawing_pause::qvl_drawing_pause()
{
    ++drawing_paused;
}

qvl_drawing_pause::~qvl_drawing_pause()
{
    --drawing_paused;
}
