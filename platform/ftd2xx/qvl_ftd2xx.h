#pragma once
// The USB serial interface library of the DMX USB widgets, as this program
// calls it: fourteen C functions that each answer 0 on success. A handle is
// an opaque pointer; counts are 32-bit.
#include <cstdint>

extern "C" {

using qvl_ft_status = uint32_t;
using qvl_ft_handle = void*;

// The flag of FT_ListDevices that asks for the number of devices (into the
// first argument).
constexpr uint32_t qvl_ft_list_number_only = 0x80000000u;
// FT_Purge masks.
constexpr uint32_t qvl_ft_purge_rx = 1;
constexpr uint32_t qvl_ft_purge_tx = 2;

qvl_ft_status FT_ListDevices(void* first, void* second, uint32_t flags);
qvl_ft_status FT_Open(int index, qvl_ft_handle* handle);
qvl_ft_status FT_OpenEx(void* argument, uint32_t flags, qvl_ft_handle* handle);
qvl_ft_status FT_Close(qvl_ft_handle handle);
qvl_ft_status FT_Read(qvl_ft_handle handle, void* buffer, uint32_t count, uint32_t* read);
qvl_ft_status FT_Write(qvl_ft_handle handle, const void* buffer, uint32_t count, uint32_t* written);
qvl_ft_status FT_Purge(qvl_ft_handle handle, uint32_t mask);
qvl_ft_status FT_SetTimeouts(qvl_ft_handle handle, uint32_t read_ms, uint32_t write_ms);
qvl_ft_status FT_SetBaudRate(qvl_ft_handle handle, uint32_t baud);
qvl_ft_status FT_GetLatencyTimer(qvl_ft_handle handle, unsigned char* latency);
qvl_ft_status FT_GetDriverVersion(qvl_ft_handle handle, uint32_t* version);
qvl_ft_status FT_ResetDevice(qvl_ft_handle handle);
qvl_ft_status FT_GetStatus(qvl_ft_handle handle, uint32_t* rx, uint32_t* tx, uint32_t* events);
qvl_ft_status FT_GetQueueStatus(qvl_ft_handle handle, uint32_t* rx);
}
