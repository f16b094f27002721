#pragma once
// The USB serial interface library of the DMX USB widget, loaded at run time
// at most once per process and never unloaded, with its fourteen entry
// points. The path is the setting "ftdi_library" under "/io/dmx/" or, when
// that is empty, lib/quorvelle/libqvl_ftd2xx.so beside the folder of the
// program.
#include "platform/ftd2xx/qvl_ftd2xx.h"

#include <wx/string.h>

struct qvl_ftdi_functions {
    decltype(&FT_ListDevices) list_devices = nullptr;
    decltype(&FT_Open) open = nullptr;
    decltype(&FT_OpenEx) open_ex = nullptr;
    decltype(&FT_Close) close = nullptr;
    decltype(&FT_Read) read = nullptr;
    decltype(&FT_Write) write = nullptr;
    decltype(&FT_Purge) purge = nullptr;
    decltype(&FT_SetTimeouts) set_timeouts = nullptr;
    decltype(&FT_SetBaudRate) set_baud_rate = nullptr;
    decltype(&FT_GetLatencyTimer) get_latency_timer = nullptr;
    decltype(&FT_GetDriverVersion) get_driver_version = nullptr;
    decltype(&FT_ResetDevice) reset_device = nullptr;
    decltype(&FT_GetStatus) get_status = nullptr;
    decltype(&FT_GetQueueStatus) get_queue_status = nullptr;

    // Every entry point is known.
    bool complete() const;
};

class qvl_ftdilibrary {
public:
    // The entry points, the library loaded on the first call ("Cannot load
    // ftdi library" when it does not load); null unless all fourteen are
    // known.
    static const qvl_ftdi_functions* functions();
    // Where the library is looked for.
    static wxString library_path();
};
