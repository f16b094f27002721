/*
 * Answers the serial library's calls from a single widget state held in memory. Bytes given to
 * FT_Write collect until they form whole messages; take_messages then keeps the DMX ones for the
 * test and queues replies to the two known requests, and FT_Read hands out that queue. The
 * qvl_standin_ functions work on the same state from the test's side, setting failures, adding
 * incoming bytes and collecting what was sent. One mutex guards the state, since program and test
 * may call from different threads. A test calls qvl_standin_reset first to start from known counts
 * and empty buffers.
 */
#include "tests/support/dmxwidget/qvl_standin_widget.h"

#include "platform/ftd2xx/qvl_ftd2xx.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace {

constexpr uint8_t message_start = 0x7E;
constexpr uint8_t message_end = 0xE7;
constexpr uint8_t label_parameters = 3;
constexpr uint8_t label_serial = 10;
constexpr uint8_t label_dmx_out = 6;
// The start byte, the label and two length bytes, low byte first. The data follows, then one end
// byte.
constexpr size_t message_header = 4;
constexpr qvl_ft_status ok = 0;
constexpr qvl_ft_status device_not_opened = 3;
constexpr qvl_ft_status io_error = 4;

// Firmware 1.44, break 9 units, mark-after-break 1 unit, 40 frames a second.
const std::vector<uint8_t> parameters_reply = {message_start, label_parameters, 5, 0, 44, 1, 9, 1, 40, message_end};
// The four data bytes are the serial number 0x12345678, least significant byte first.
const std::vector<uint8_t> serial_reply = {message_start, label_serial, 4, 0, 0x78, 0x56, 0x34, 0x12, message_end};

struct widget_state {
    std::mutex mutex;
    std::condition_variable delivered;
    int devices = 1;
    // Counts down with the opens that fail; failing_writes does the same for writes.
    int failing_opens = 0;
    int open_tries = 0;
    int failing_writes = 0;
    // Stays 0, so that reads do not wait, until FT_SetTimeouts sets it. A reset leaves it
    // unchanged.
    uint32_t read_timeout_ms = 0;
    std::deque<uint8_t> line;          // what the program reads next
    std::vector<uint8_t> written;      // what the program wrote, not yet a whole message
    std::vector<uint8_t> sent_dmx;     // whole DMX messages
};

widget_state& widget()
{
    // Made on the first call and shared by every handle, so all exported functions see the same
    // widget.
    static widget_state state;
    return state;
}

// Only the address is used, as a handle that is not null. Every successful open gives the same
// one.
int handle_value = 0;

// Under the lock: the whole messages at the front of what was written.
void take_messages(widget_state& state)
{
    // A loop, because one write may bring several messages, or the end of one and the start of the
    // next.
    while (state.written.size() >= message_header) {
        // Length bytes 0x01 and 0x02 give 1 + 2 * 256 = 513 data bytes, so the whole message takes
        // 4 + 513 + 1 = 518 bytes.
        const size_t length = state.written[2] | static_cast<size_t>(state.written[3]) << 8;
        const size_t whole = message_header + length + 1;
        // An unfinished message stays in written until a later FT_Write completes it.
        if (state.written.size() < whole)
            return;
        const uint8_t label = state.written[1];
        // DMX messages are kept with their framing, so the test can check the header and end byte
        // too.
        if (label == label_dmx_out)
            state.sent_dmx.insert(state.sent_dmx.end(), state.written.begin(), state.written.begin() + whole);
        const std::vector<uint8_t>* reply = label == label_parameters ? &parameters_reply
                                            : label == label_serial   ? &serial_reply
                                                                      : nullptr;
        if (reply)
            state.line.insert(state.line.end(), reply->begin(), reply->end());
        state.written.erase(state.written.begin(), state.written.begin() + whole);
    }
}

} // namespace

// C linkage keeps the names unmangled and default visibility keeps them exported, so that both the
// program and the tests can look them up by name.
#define QVL_EXPORT extern "C" __attribute__((visibility("default")))

QVL_EXPORT void qvl_standin_reset(int devices, int failing_opens)
{
    widget_state& state = widget();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.devices = devices;
    state.failing_opens = failing_opens;
    state.open_tries = 0;
    state.failing_writes = 0;
    state.line.clear();
    state.written.clear();
    state.sent_dmx.clear();
}

QVL_EXPORT void qvl_standin_fail_writes(int count)
{
    std::lock_guard<std::mutex> lock(widget().mutex);
    widget().failing_writes = count;
}

QVL_EXPORT void qvl_standin_deliver(const uint8_t* bytes, size_t count)
{
    widget_state& state = widget();
    {
        // The lock ends with this block, before the notification, so a woken reader does not run
        // straight into a held mutex.
        std::lock_guard<std::mutex> lock(state.mutex);
        state.line.insert(state.line.end(), bytes, bytes + count);
    }
    state.delivered.notify_all();
}

QVL_EXPORT size_t qvl_standin_take_sent(uint8_t* buffer, size_t capacity)
{
    widget_state& state = widget();
    std::lock_guard<std::mutex> lock(state.mutex);
    const size_t count = std::min(capacity, state.sent_dmx.size());
    std::copy_n(state.sent_dmx.begin(), count, buffer);
    // Everything is dropped, including what did not fit: with 518 bytes waiting and a capacity of
    // 100, the call returns 100 and the other 418 are gone.
    state.sent_dmx.clear();
    return count;
}

QVL_EXPORT int qvl_standin_open_tries()
{
    std::lock_guard<std::mutex> lock(widget().mutex);
    return widget().open_tries;
}

QVL_EXPORT qvl_ft_status FT_ListDevices(void* first, void*, uint32_t)
{
    std::lock_guard<std::mutex> lock(widget().mutex);
    *static_cast<uint32_t*>(first) = static_cast<uint32_t>(widget().devices);
    return ok;
}

QVL_EXPORT qvl_ft_status FT_Open(int index, qvl_ft_handle* handle)
{
    widget_state& state = widget();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Failed attempts count as well, so a test can see how often the program retried.
    ++state.open_tries;
    if (index >= state.devices || state.failing_opens > 0) {
        --state.failing_opens;
        return device_not_opened;
    }
    *handle = &handle_value;
    return ok;
}

QVL_EXPORT qvl_ft_status FT_OpenEx(void*, uint32_t, qvl_ft_handle* handle)
{
    // The search arguments are ignored and device 0 is opened. No lock is taken here, because
    // FT_Open takes the mutex itself and it cannot be locked twice by one thread.
    return FT_Open(0, handle);
}

QVL_EXPORT qvl_ft_status FT_Close(qvl_ft_handle)
{
    return ok;
}

QVL_EXPORT qvl_ft_status FT_Read(qvl_ft_handle, void* buffer, uint32_t count, uint32_t* read)
{
    widget_state& state = widget();
    std::unique_lock<std::mutex> lock(state.mutex);
    // Waiting releases the mutex, so qvl_standin_deliver can add bytes meanwhile. The wait ends
    // when count bytes are there or the timeout has passed.
    state.delivered.wait_for(lock, std::chrono::milliseconds(state.read_timeout_ms),
                             [&] { return state.line.size() >= count; });
    *read = static_cast<uint32_t>(std::min<size_t>(count, state.line.size()));
    // A timeout is no error: with 4 bytes queued and 10 asked for, the caller gets 4 and the
    // status ok.
    std::copy_n(state.line.begin(), *read, static_cast<uint8_t*>(buffer));
    state.line.erase(state.line.begin(), state.line.begin() + *read);
    return ok;
}

QVL_EXPORT qvl_ft_status FT_Write(qvl_ft_handle, const void* buffer, uint32_t count, uint32_t* written)
{
    widget_state& state = widget();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.failing_writes > 0) {
        // A failing write uses up one of the requested failures and keeps none of its bytes.
        --state.failing_writes;
        *written = 0;
        return io_error;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    state.written.insert(state.written.end(), bytes, bytes + count);
    // Replies are queued before the write returns, so a read that follows finds them without
    // waiting.
    take_messages(state);
    *written = count;
    return ok;
}

QVL_EXPORT qvl_ft_status FT_Purge(qvl_ft_handle, uint32_t)
{
    return ok;
}

QVL_EXPORT qvl_ft_status FT_SetTimeouts(qvl_ft_handle, uint32_t read_ms, uint32_t)
{
    std::lock_guard<std::mutex> lock(widget().mutex);
    widget().read_timeout_ms = read_ms;
    return ok;
}

QVL_EXPORT qvl_ft_status FT_SetBaudRate(qvl_ft_handle, uint32_t)
{
    return ok;
}

QVL_EXPORT qvl_ft_status FT_GetLatencyTimer(qvl_ft_handle, unsigned char* latency)
{
    *latency = 16;
    return ok;
}

QVL_EXPORT qvl_ft_status FT_GetDriverVersion(qvl_ft_handle, uint32_t* version)
{
    *version = 0x00020C1C;
    return ok;
}

QVL_EXPORT qvl_ft_status FT_ResetDevice(qvl_ft_handle)
{
    return ok;
}

QVL_EXPORT qvl_ft_status FT_GetStatus(qvl_ft_handle, uint32_t* rx, uint32_t* tx, uint32_t* events)
{
    std::lock_guard<std::mutex> lock(widget().mutex);
    *rx = static_cast<uint32_t>(widget().line.size());
    *tx = 0;
    *events = 0;
    return ok;
}

QVL_EXPORT qvl_ft_status FT_GetQueueStatus(qvl_ft_handle, uint32_t* rx)
{
    std::lock_guard<std::mutex> lock(widget().mutex);
    *rx = static_cast<uint32_t>(widget().line.size());
    return ok;
}
