/*
 * Supplies the mode names by index from a list built once.
 */
#include "media/qvl_clip_playstate.h"

const std::vector<wxString>& qvl_clip_playstate::mode_names()
{
    static const std::vector<wxString> names{"stop", "loop", "oneshot", "bounce", "jitter", "random", "stop"};
    return names;
}
