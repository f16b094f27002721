#pragma once
// One opened FTDI serial converter of a DMX USB widget, over libftdi1: the
// line set for DMX (250 kBaud, 8 data bits, 2 stop bits), reads that wait up
// to the read time-out, and a look-ahead buffer that answers how many bytes
// are waiting.
#include <cstdint>
#include <vector>

struct ftdi_context;

class qvl_ftd2xx_device {
public:
    // USB ids of the converter of the widget.
    static constexpr int vendor_id = 0x0403;
    static constexpr int product_id = 0x6001;

    // The number of converters on the bus; negative when the bus cannot be
    // searched.
    static int count();
    // The converter of that index, or the one with that serial number (when
    // serial is not null); null when it does not open.
    static qvl_ftd2xx_device* open(int index, const char* serial);
    ~qvl_ftd2xx_device();
    qvl_ftd2xx_device(const qvl_ftd2xx_device&) = delete;
    qvl_ftd2xx_device& operator=(const qvl_ftd2xx_device&) = delete;

    // Up to count bytes, waiting at most the read time-out for them.
    bool read(uint8_t* buffer, uint32_t count, uint32_t& read);
    bool write(const uint8_t* buffer, uint32_t count, uint32_t& written);
    // Bytes that a read would get at once.
    bool waiting(uint32_t& count);
    bool purge(bool receive, bool transmit);
    void set_timeouts(uint32_t read_ms, uint32_t write_ms);
    bool set_baud_rate(uint32_t baud);
    bool latency(unsigned char& milliseconds);
    bool reset();

private:
    explicit qvl_ftd2xx_device(ftdi_context* context) : context_(context) {}
    bool fill(uint32_t wanted);

    ftdi_context* context_;
    std::vector<uint8_t> ahead_;
    uint32_t read_timeout_ms_ = 0;
};
