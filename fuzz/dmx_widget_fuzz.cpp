// Messages of a DMX USB widget of any content: the widget reader takes the
// fuzz input as the bytes the converter delivers and either refuses a
// message or gives at most 512 channels.
#include "io/qvl_enttecwidget.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// What the converter delivers next.
std::vector<uint8_t> pending;
// Index of the next byte of pending to hand out; it must not pass pending.size(), because deliver
// subtracts it from that size without a sign.
size_t cursor = 0;
int the_handle = 0;

// Hands out at most what is left: with 19 bytes pending and the cursor at 16, a request for 5 gets
// 3. Once all is read it still reports success, with a count of 0.
qvl_ft_status deliver(qvl_ft_handle, void* buffer, uint32_t count, uint32_t* read)
{
    *read = static_cast<uint32_t>(std::min<size_t>(count, pending.size() - cursor));
    std::copy_n(pending.begin() + static_cast<std::ptrdiff_t>(cursor), *read, static_cast<uint8_t*>(buffer));
    cursor += *read;
    return 0;
}

qvl_ft_status take(qvl_ft_handle, const void*, uint32_t count, uint32_t* written)
{
    *written = count;
    return 0;
}

qvl_ft_status open_one(int, qvl_ft_handle* handle)
{
    *handle = &the_handle;
    return 0;
}

qvl_ft_status no_error_handle(qvl_ft_handle) { return 0; }
qvl_ft_status no_error_mask(qvl_ft_handle, uint32_t) { return 0; }
qvl_ft_status no_error_times(qvl_ft_handle, uint32_t, uint32_t) { return 0; }
qvl_ft_status no_latency(qvl_ft_handle, unsigned char*) { return 1; }
qvl_ft_status no_version(qvl_ft_handle, uint32_t*) { return 1; }

qvl_ftdi_functions converter()
{
    qvl_ftdi_functions functions;
    functions.open = open_one;
    functions.close = no_error_handle;
    functions.read = deliver;
    functions.write = take;
    functions.purge = no_error_mask;
    functions.set_timeouts = no_error_times;
    functions.get_latency_timer = no_latency;
    functions.get_driver_version = no_version;
    return functions;
}

// The widget opened against a converter that answers the parameter and
// serial requests.
qvl_enttecwidget& opened_widget()
{
    static const qvl_ftdi_functions functions = converter();
    static qvl_enttecwidget widget(functions);
    if (!widget.is_open()) {
        // Two replies, each framed by 0x7E and 0xE7, with a label and a low-byte-first length
        // before the data: label 3 with 5 data bytes, then label 10 with 4.
        pending = {0x7E, 3, 5, 0, 1, 2, 3, 4, 5, 0xE7, 0x7E, 10, 4, 0, 1, 2, 3, 4, 0xE7};
        cursor = 0;
        if (!widget.open(0))
            std::abort();
    }
    return widget;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Fetched before the input is stored, since opening the widget overwrites pending and cursor.
    qvl_enttecwidget& widget = opened_widget();
    pending.assign(data, data + size);
    cursor = 0;
    uint8_t channels[qvl_enttecwidget::universe_size + 1] = {};
    // The extra byte past the universe is a sentinel: a write one channel too far changes it and
    // aborts the run.
    channels[qvl_enttecwidget::universe_size] = 0xA5;
    size_t count = 0;
    // Ends only when the cursor reaches the end of the input, so it relies on receive_dmx
    // consuming bytes on each call.
    while (cursor < pending.size()) {
        widget.receive_dmx(qvl_enttecwidget::label_received_dmx, channels, count);
        if (channels[qvl_enttecwidget::universe_size] != 0xA5 || count > qvl_enttecwidget::max_received_data + 1)
            std::abort();
    }
    // Rewinds so that the reply reader gets the same bytes from the start.
    cursor = 0;
    uint8_t reply[5] = {};
    widget.receive_reply(qvl_enttecwidget::label_parameters, reply, sizeof reply);
    return 0;
}
