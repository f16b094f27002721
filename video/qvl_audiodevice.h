#pragma once
// One entry of the audio manager's device lists: the audio library's record
// of the device and its global index.
#include <portaudio.h>

struct qvl_audiodevice {
    const PaDeviceInfo* info;
    PaDeviceIndex index;
};
