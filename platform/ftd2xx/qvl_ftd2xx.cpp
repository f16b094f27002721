// The entry points of libqvl_ftd2xx: each one answers 0 on success and 1
// (an invalid handle or argument) or 4 (an input/output error) otherwise.
#include "platform/ftd2xx/qvl_ftd2xx.h"

#include "platform/ftd2xx/qvl_ftd2xx_device.h"

#include <ftdi.h>

namespace {

// 3 comes only from open_device, when no device could be opened.
enum status_code : qvl_ft_status { status_ok = 0, status_invalid = 1, status_device_not_opened = 3, status_io_error = 4 };

// The version word: major, minor and micro number in the three low bytes.
constexpr int version_shift_major = 16;
constexpr int version_shift_minor = 8;

// Folds the yes or no of a device method into 0 or 4; bad arguments must be answered with 1 before
// the device is called.
qvl_ft_status result(bool success)
{
    return success ? status_ok : status_io_error;
}

// The handle is the device pointer itself, with no table behind it, so only a handle from FT_Open
// or FT_OpenEx that is not yet closed may come here.
qvl_ftd2xx_device* device_of(qvl_ft_handle handle)
{
    return static_cast<qvl_ftd2xx_device*>(handle);
}

// Writes the handle only on success; from then on the caller owns the device and gives it back
// through FT_Close.
qvl_ft_status open_device(qvl_ftd2xx_device* device, qvl_ft_handle* handle)
{
    if (!device)
        return status_device_not_opened;
    *handle = device;
    return status_ok;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) qvl_ft_status FT_ListDevices(void* first, void*, uint32_t flags)
{
    // Only the number of devices can be asked for. Any other query is refused with 1, and the
    // first argument must point to a 32-bit count.
    if (!(flags & qvl_ft_list_number_only) || !first)
        return status_invalid;
    // The sign is tested before the cast, since -1 as an unsigned count would read as 4294967295
    // devices.
    const int found = qvl_ftd2xx_device::count();
    if (found < 0)
        return status_io_error;
    *static_cast<uint32_t*>(first) = static_cast<uint32_t>(found);
    return status_ok;
}

__attribute__((visibility("default"))) qvl_ft_status FT_Open(int index, qvl_ft_handle* handle)
{
    // The handle pointer is checked before opening; otherwise a converter would be opened that
    // nobody could close.
    return handle ? open_device(qvl_ftd2xx_device::open(index, nullptr), handle) : status_invalid;
}

// Opens by serial number (the only way asked of this library).
__attribute__((visibility("default"))) qvl_ft_status FT_OpenEx(void* serial, uint32_t, qvl_ft_handle* handle)
{
    if (!handle || !serial)
        return status_invalid;
    // A serial that is not null decides alone, so the index 0 has no effect. The flags are not
    // looked at: the argument is taken as a null-terminated string.
    return open_device(qvl_ftd2xx_device::open(0, static_cast<const char*>(serial)), handle);
}

__attribute__((visibility("default"))) qvl_ft_status FT_Close(qvl_ft_handle handle)
{
    if (!handle)
        return status_invalid;
    // The destructor closes the USB connection and frees the context; the handle must not be used
    // afterwards, nor closed twice.
    delete device_of(handle);
    return status_ok;
}

__attribute__((visibility("default"))) qvl_ft_status FT_Read(qvl_ft_handle handle, void* buffer, uint32_t count,
                                                             uint32_t* read)
{
    if (!handle || !buffer || !read)
        return status_invalid;
    // A time-out is no error: the answer is 0 with fewer bytes in *read, so callers must compare
    // it with count. On an input/output error *read is left as it was.
    return result(device_of(handle)->read(static_cast<uint8_t*>(buffer), count, *read));
}

__attribute__((visibility("default"))) qvl_ft_status FT_Write(qvl_ft_handle handle, const void* buffer,
                                                              uint32_t count, uint32_t* written)
{
    if (!handle || !buffer || !written)
        return status_invalid;
    // Fewer bytes than count can be written with the answer 0; after an error *written is 0.
    return result(device_of(handle)->write(static_cast<const uint8_t*>(buffer), count, *written));
}

__attribute__((visibility("default"))) qvl_ft_status FT_Purge(qvl_ft_handle handle, uint32_t mask)
{
    if (!handle)
        return status_invalid;
    // Each masked bit turns into a bool: mask 3 purges both directions, mask 0 does nothing and
    // answers 0.
    return result(device_of(handle)->purge(mask & qvl_ft_purge_rx, mask & qvl_ft_purge_tx));
}

__attribute__((visibility("default"))) qvl_ft_status FT_SetTimeouts(qvl_ft_handle handle, uint32_t read_ms,
                                                                    uint32_t write_ms)
{
    if (!handle)
        return status_invalid;
    // This only stores the two values, so there is no failure to report.
    device_of(handle)->set_timeouts(read_ms, write_ms);
    return status_ok;
}

__attribute__((visibility("default"))) qvl_ft_status FT_SetBaudRate(qvl_ft_handle handle, uint32_t baud)
{
    return handle ? result(device_of(handle)->set_baud_rate(baud)) : status_invalid;
}

__attribute__((visibility("default"))) qvl_ft_status FT_GetLatencyTimer(qvl_ft_handle handle, unsigned char* latency)
{
    return handle && latency ? result(device_of(handle)->latency(*latency)) : status_invalid;
}

__attribute__((visibility("default"))) qvl_ft_status FT_GetDriverVersion(qvl_ft_handle handle, uint32_t* version)
{
    if (!handle || !version)
        return status_invalid;
    // The version is that of libftdi, not of the device: 1.5.0 would give 1 << 16 | 5 << 8 | 0 =
    // 0x010500.
    const ftdi_version_info library = ftdi_get_library_version();
    *version = static_cast<uint32_t>(library.major << version_shift_major | library.minor << version_shift_minor |
                                     library.micro);
    return status_ok;
}

__attribute__((visibility("default"))) qvl_ft_status FT_ResetDevice(qvl_ft_handle handle)
{
    return handle ? result(device_of(handle)->reset()) : status_invalid;
}

__attribute__((visibility("default"))) qvl_ft_status FT_GetStatus(qvl_ft_handle handle, uint32_t* rx, uint32_t* tx,
                                                                  uint32_t* events)
{
    if (!handle || !rx || !tx || !events)
        return status_invalid;
    *tx = 0;
    *events = 0;
    // Only the receive count is really asked for; the other two are 0 even when this call fails.
    return result(device_of(handle)->waiting(*rx));
}

__attribute__((visibility("default"))) qvl_ft_status FT_GetQueueStatus(qvl_ft_handle handle, uint32_t* rx)
{
    // Gives the same receive count as FT_GetStatus. Asking takes bytes off the converter into the
    // look-ahead buffer, where the next FT_Read finds them.
    return handle && rx ? result(device_of(handle)->waiting(*rx)) : status_invalid;
}
}
