#include "media/qvl_syncmaster.h"

#include "core/qvl_settings.h"

double qvl_syncmaster::get_audio_skew()
{
    qvl_use<qvl_settings> settings;
    return settings->get_double("/audiomanager/syncmaster/", "audio_skew_default_in_seconds", 0);
}
