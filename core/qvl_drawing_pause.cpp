/*
 * Adds to and takes from the count drawing_paused, so that overlapping pauses hold until the last
 * one ends.
 */
#include "core/qvl_drawing_pause.h"

#include "core/qvl_globals.h"

qvl_drawing_pause::qvl_drawing_pause()
{
    ++drawing_paused;
}

qvl_drawing_pause::~qvl_drawing_pause()
{
    --drawing_paused;
}
