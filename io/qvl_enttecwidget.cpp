/*
 * Talks to a DMX USB widget through the FTDI library's function table: it opens the converter,
 * exchanges framed messages with it and closes it again. Opening runs in a fixed order: handle,
 * driver information, long time-outs, emptied receive buffer, parameter request, and at last the
 * short time-outs for normal running. send builds a message from three writes, while receive_dmx
 * and receive_reply both hunt for a start code before they read a length. They all share the
 * handle and one recursive lock, and a null handle makes them fail at once.
 */
#include "io/qvl_enttecwidget.h"

#include "core/qvl_log.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Time-outs while the widget is asked for its parameters, and afterwards.
constexpr uint32_t opening_timeout_ms = 5000;
constexpr uint32_t running_timeout_ms = 10;
constexpr size_t header_size = 4;
// Label and the two length bytes after the start code.
constexpr uint32_t header_rest = 3;
constexpr size_t parameter_size = 5;
constexpr size_t serial_size = 4;
// Break and mark-after-break times count in units of 10.67 microseconds.
constexpr double time_unit_us = 10.67;
constexpr int break_time_offset_us = 100;

// Recursive because open holds it while it calls send, receive_reply and close, which lock it
// again; a plain mutex would deadlock there.
std::recursive_mutex& ftdi_mutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

// ---- Opening ----

bool qvl_enttecwidget::open(int index)
{
    std::lock_guard<std::recursive_mutex> lock(ftdi_mutex());
    if (!try_open(index))
        return false;
    log_driver();
    ftdi_.set_timeouts(handle_, opening_timeout_ms, opening_timeout_ms);
    ftdi_.purge(handle_, qvl_ft_purge_rx);
    if (!request_parameters()) {
        close();
        return false;
    }
    return true;
}

bool qvl_enttecwidget::try_open(int index)
{
    bool opened = false;
    for (int attempt = 0; attempt < open_tries && !opened; ++attempt) {
        QVL_INFO(wxString::Format("------ D2XX ------- Opening [Device %d] ------ Try %d", index, attempt));
        opened = ftdi_.open(index, &handle_) == 0;
        // The pause follows a successful try as well, so opening takes at least 750 ms, and three
        // failures take at least 2250 ms, with the lock held.
        std::this_thread::sleep_for(std::chrono::milliseconds(open_pause_ms));
    }
    if (!opened)
        handle_ = nullptr;
    return opened;
}

void qvl_enttecwidget::log_driver()
{
    uint32_t version = 0;
    if (ftdi_.get_driver_version(handle_, &version) == 0)
        QVL_INFO(wxString::Format("D2XX Driver Version:: %u %u %u", (version >> 16) & 0xFF, (version >> 8) & 0xFF,
                                  version & 0xFF));
    else
        QVL_INFO("Unable to Get D2XX Driver Version");
    unsigned char latency = 0;
    if (ftdi_.get_latency_timer(handle_, &latency) == 0)
        QVL_INFO(wxString::Format("Latency Timer:: %u", latency));
    else
        QVL_INFO("Unable to Get Latency Timer");
}

bool qvl_enttecwidget::request_parameters()
{
    const uint8_t request[2] = {0, 0};
    if (send(label_parameters, request, sizeof request)) {
        QVL_INFO("PRO Connected Succesfully");
    } else {
        // A failed write may leave part of a message queued; it is thrown away before the request
        // is sent once more.
        ftdi_.purge(handle_, qvl_ft_purge_tx);
        if (!send(label_parameters, request, sizeof request)) {
            QVL_INFO("GET_WIDGET_PARAMS: got no response ... ");
            return false;
        }
    }
    uint8_t parameters[parameter_size] = {};
    // The second call runs only when the first fails, and reads on from where that one stopped;
    // the request itself is not sent again.
    if (!receive_reply(label_parameters, parameters, parameter_size) &&
        !receive_reply(label_parameters, parameters, parameter_size)) {
        QVL_INFO("GET_WIDGET_PARAMS_REPLY: got no response ... ");
        return false;
    }
    log_widget(parameters);
    // Only now, because the serial number exchange in log_widget still runs under the long
    // time-outs.
    ftdi_.set_timeouts(handle_, running_timeout_ms, running_timeout_ms);
    return true;
}

void qvl_enttecwidget::log_widget(const uint8_t* parameters)
{
    const uint8_t request[2] = {0, 0};
    uint8_t serial[serial_size] = {};
    // The results are not looked at: without a serial reply the array stays zero, is logged as
    // 00000000, and opening still succeeds.
    send(label_serial, request, sizeof request);
    receive_reply(label_serial, serial, serial_size);
    QVL_INFO("-----------::PRO Connected [Information Follows]::------------");
    QVL_INFO(wxString::Format("\t\t  FIRMWARE VERSION: %d %d", parameters[1], parameters[0]));
    QVL_INFO(wxString::Format("\t\t  BREAK TIME: (micro sec) %d",
                              static_cast<int>(parameters[2] * time_unit_us) + break_time_offset_us));
    QVL_INFO(wxString::Format("\t\t  MAB TIME: (micro sec)%d", static_cast<int>(parameters[3] * time_unit_us)));
    QVL_INFO(wxString::Format("\t\t  SEND REFRESH RATE: (packets/sec)%d", parameters[4]));
    // The bytes are printed last to first: 78 56 34 12 in hexadecimal is logged as 12345678.
    QVL_INFO(wxString::Format("\t\t  SERIAL: %02X%02X%02X%02X", serial[3], serial[2], serial[1], serial[0]));
    QVL_INFO("\n");
}

void qvl_enttecwidget::close()
{
    std::lock_guard<std::recursive_mutex> lock(ftdi_mutex());
    if (handle_)
        ftdi_.close(handle_);
    handle_ = nullptr;
}

// ---- Messages ----

bool qvl_enttecwidget::write_all(const uint8_t* data, uint32_t count)
{
    uint32_t written = 0;
    return ftdi_.write(handle_, data, count, &written) == 0 && written == count;
}

bool qvl_enttecwidget::send(int label, const uint8_t* data, size_t length)
{
    std::lock_guard<std::recursive_mutex> lock(ftdi_mutex());
    if (!handle_)
        return false;
    const uint8_t header[header_size] = {start_code, static_cast<uint8_t>(label), static_cast<uint8_t>(length & 0xFF),
                                         static_cast<uint8_t>((length >> 8) & 0xFF)};
    return write_all(header, header_size) && write_all(data, static_cast<uint32_t>(length)) &&
           write_all(&end_code, 1);
}

bool qvl_enttecwidget::read_exactly(uint8_t* buffer, uint32_t count)
{
    uint32_t read = 0;
    // When a time-out ends the read, the library still reports success but with fewer bytes, so
    // the count has to be compared too.
    return ftdi_.read(handle_, buffer, count, &read) == 0 && read == count;
}

bool qvl_enttecwidget::find_start()
{
    uint8_t byte = 0;
    do {
        if (!read_exactly(&byte, 1))
            return false;
    } while (byte != start_code);
    return true;
}

bool qvl_enttecwidget::receive_dmx(int label, uint8_t* channels, size_t& count)
{
    std::lock_guard<std::recursive_mutex> lock(ftdi_mutex());
    uint8_t header[header_rest] = {};
    if (!handle_ || !find_start() || !read_exactly(header, header_rest) || header[0] != label)
        return false;
    const size_t length = header[1] | static_cast<size_t>(header[2]) << 8;
    if (length < received_prefix || length > max_received_data)
        return false;
    // One byte more than the length, so data and end code come in one read; nothing reaches the
    // caller until the end code has matched.
    std::vector<uint8_t> data(length + 1);
    if (!read_exactly(data.data(), static_cast<uint32_t>(data.size())) || data.back() != end_code)
        return false;
    count = data.size();
    std::copy_n(data.begin() + received_prefix, length - received_prefix, channels);
    return true;
}

bool qvl_enttecwidget::receive_reply(int label, uint8_t* destination, size_t size)
{
    std::lock_guard<std::recursive_mutex> lock(ftdi_mutex());
    if (!handle_ || !find_start())
        return false;
    uint8_t byte = 0;
    // Copes with start codes in a row: for label 3 and the bytes 7E 7E 03, the second 7E is not
    // the label, so the byte after it is tried. After any other byte the search moves on to the
    // next 7E, which may also be a data byte of the message being skipped.
    while (true) {
        if (!read_exactly(&byte, 1))
            return false;
        if (byte == label)
            break;
        if (byte != start_code && !find_start())
            return false;
    }
    uint8_t low = 0;
    uint8_t high = 0;
    if (!read_exactly(&low, 1) || !read_exactly(&high, 1))
        return false;
    const size_t length = low | static_cast<size_t>(high) << 8;
    // The data may be longer than the caller wants; all of it is read to reach the end code.
    if (length > universe_size || length < size)
        return false;
    std::vector<uint8_t> data(length);
    if (!read_exactly(data.data(), static_cast<uint32_t>(length)) || !read_exactly(&byte, 1) || byte != end_code)
        return false;
    std::memcpy(destination, data.data(), size);
    return true;
}
