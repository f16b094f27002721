/*
 * Loads the USB serial interface library with dlopen and fills a table of its entry points by
 * name. The first call of functions picks the path, opens the library and looks up each name;
 * later calls return the same table or the same null. A failed load is thus final for the process,
 * and a path changed in the settings afterwards has no effect until the next start.
 */
#include "io/qvl_ftdilibrary.h"

#include "core/qvl_log.h"
#include "core/qvl_settings.h"
#include "core/qvl_singleton.h"

#include <dlfcn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include <mutex>

namespace {

const char* const default_library = "../lib/quorvelle/libqvl_ftd2xx.so";

template <typename function>
void look_up(void* library, const char* name, function& entry)
{
    // dlsym gives null for a name the library lacks; the load goes on and complete finds the gap
    // later.
    entry = reinterpret_cast<function>(dlsym(library, name));
}

qvl_ftdi_functions load_functions()
{
    qvl_ftdi_functions table;
    void* library = dlopen(qvl_ftdilibrary::library_path().fn_str(), RTLD_NOW);
    if (!library) {
        QVL_ERROR("Cannot load ftdi library");
        return table;
    }
    look_up(library, "FT_ListDevices", table.list_devices);
    look_up(library, "FT_Open", table.open);
    look_up(library, "FT_OpenEx", table.open_ex);
    look_up(library, "FT_Close", table.close);
    look_up(library, "FT_Read", table.read);
    look_up(library, "FT_Write", table.write);
    look_up(library, "FT_Purge", table.purge);
    look_up(library, "FT_SetTimeouts", table.set_timeouts);
    look_up(library, "FT_SetBaudRate", table.set_baud_rate);
    look_up(library, "FT_GetLatencyTimer", table.get_latency_timer);
    look_up(library, "FT_GetDriverVersion", table.get_driver_version);
    look_up(library, "FT_ResetDevice", table.reset_device);
    look_up(library, "FT_GetStatus", table.get_status);
    look_up(library, "FT_GetQueueStatus", table.get_queue_status);
    return table;
}

} // namespace

bool qvl_ftdi_functions::complete() const
{
    return list_devices && open && open_ex && close && read && write && purge && set_timeouts && set_baud_rate &&
           get_latency_timer && get_driver_version && reset_device && get_status && get_queue_status;
}

wxString qvl_ftdilibrary::library_path()
{
    qvl_use<qvl_settings> settings;
    const wxString configured = settings->get_string("/io/dmx/", "ftdi_library", "");
    if (!configured.empty())
        return configured;
    const wxFileName program(wxStandardPaths::Get().GetExecutablePath());
    // For a program in /opt/q/bin this gives /opt/q/bin/../lib/quorvelle/libqvl_ftd2xx.so.
    return program.GetPath() + wxFileName::GetPathSeparator() + default_library;
}

const qvl_ftdi_functions* qvl_ftdilibrary::functions()
{
    static std::once_flag loaded;
    static qvl_ftdi_functions table;
    // Threads that call at the same time wait here until the table is filled.
    std::call_once(loaded, [] { table = load_functions(); });
    return table.complete() ? &table : nullptr;
}
