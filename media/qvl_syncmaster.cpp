/*
 * Reads the audio skew from the shared settings, held during the call.
 */
#include "media/qvl_syncmaster.h"

#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"

double qvl_syncmaster::get_audio_skew()
{
    qvl_use<qvl_settings> settings;
    return settings->get(qvl_ranges::audio_skew_seconds);
}
