/*
 * Drives one converter through a libftdi context that the object owns from open to destructor.
 * Received bytes take one path: fill moves them from the converter to the end of ahead_, and read
 * hands them out from its front. waiting uses the same fill, so counting loses nothing. Whatever
 * discards received data must therefore empty ahead_ too, as purge and reset do. Writes go
 * straight to the converter.
 */
#include "platform/ftd2xx/qvl_ftd2xx_device.h"

#include <ftdi.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The DMX line.
constexpr int dmx_baud = 250000;
// Pause between two looks at the converter while a read waits.
constexpr auto read_pause = std::chrono::milliseconds(1);
constexpr int chunk_size = 4096;

} // namespace

int qvl_ftd2xx_device::count()
{
    ftdi_context* context = ftdi_new();
    if (!context)
        return -1;
    ftdi_device_list* list = nullptr;
    // The list is only needed for its length; it starts null so that freeing it also works when
    // nothing was found.
    const int found = ftdi_usb_find_all(context, &list, vendor_id, product_id);
    ftdi_list_free(&list);
    ftdi_free(context);
    return found;
}

qvl_ftd2xx_device* qvl_ftd2xx_device::open(int index, const char* serial)
{
    ftdi_context* context = ftdi_new();
    if (!context)
        return nullptr;
    const int opened = serial ? ftdi_usb_open_desc(context, vendor_id, product_id, nullptr, serial)
                              : ftdi_usb_open_desc_index(context, vendor_id, product_id, nullptr, nullptr,
                                                         static_cast<unsigned>(index));
    if (opened < 0 || ftdi_set_baudrate(context, dmx_baud) < 0 ||
        ftdi_set_line_property(context, BITS_8, STOP_BIT_2, NONE) < 0 || ftdi_setflowctrl(context, SIO_DISABLE_FLOW_CTRL) < 0) {
        // No object owns the context yet, so a failure in opening or in any line setting has to
        // release it here.
        ftdi_usb_close(context);
        ftdi_free(context);
        return nullptr;
    }
    return new qvl_ftd2xx_device(context);
}

qvl_ftd2xx_device::~qvl_ftd2xx_device()
{
    ftdi_usb_close(context_);
    ftdi_free(context_);
}

// True does not promise the wanted bytes, only that no read failed. It may also fetch more than
// wanted, which stays for later.
bool qvl_ftd2xx_device::fill(uint32_t wanted)
{
    uint8_t chunk[chunk_size];
    while (ahead_.size() < wanted) {
        const int got = ftdi_read_data(context_, chunk, chunk_size);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        ahead_.insert(ahead_.end(), chunk, chunk + got);
    }
    return true;
}

bool qvl_ftd2xx_device::read(uint8_t* buffer, uint32_t count, uint32_t& read)
{
    // One deadline covers the whole read. With a time-out of 0 it has passed at the first check,
    // so the read takes what one fill finds.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(read_timeout_ms_);
    while (true) {
        if (!fill(count))
            return false;
        if (ahead_.size() >= count || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(read_pause);
    }
    read = static_cast<uint32_t>(std::min<size_t>(count, ahead_.size()));
    std::copy_n(ahead_.begin(), read, buffer);
    // With 64 bytes held, a read of 10 leaves 54 for the next one.
    ahead_.erase(ahead_.begin(), ahead_.begin() + read);
    return true;
}

bool qvl_ftd2xx_device::write(const uint8_t* buffer, uint32_t count, uint32_t& written)
{
    const int sent = ftdi_write_data(context_, buffer, static_cast<int>(count));
    written = sent > 0 ? static_cast<uint32_t>(sent) : 0;
    return sent >= 0;
}

bool qvl_ftd2xx_device::waiting(uint32_t& count)
{
    // The count can exceed chunk_size: 4000 bytes held and 1000 more fetched give 5000.
    if (!fill(chunk_size))
        return false;
    count = static_cast<uint32_t>(ahead_.size());
    return true;
}

bool qvl_ftd2xx_device::purge(bool receive, bool transmit)
{
    if (receive)
        ahead_.clear();
    // A failed receive flush skips the transmit flush.
    return (!receive || ftdi_tciflush(context_) == 0) && (!transmit || ftdi_tcoflush(context_) == 0);
}

void qvl_ftd2xx_device::set_timeouts(uint32_t read_ms, uint32_t write_ms)
{
    // The read time-out is kept here for the loop in read; the write time-out is handed to
    // libftdi.
    read_timeout_ms_ = read_ms;
    context_->usb_write_timeout = static_cast<int>(write_ms);
}

bool qvl_ftd2xx_device::set_baud_rate(uint32_t baud)
{
    return ftdi_set_baudrate(context_, static_cast<int>(baud)) == 0;
}

bool qvl_ftd2xx_device::latency(unsigned char& milliseconds)
{
    return ftdi_get_latency_timer(context_, &milliseconds) == 0;
}

bool qvl_ftd2xx_device::reset()
{
    ahead_.clear();
    return ftdi_usb_reset(context_) == 0;
}
