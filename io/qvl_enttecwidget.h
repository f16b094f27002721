#pragma once
// The DMX USB Pro widget, reached through the USB serial interface library:
// messages of a start code 0x7E, a label, a 16-bit data length (low byte
// first), the data and the end code 0xE7. Every exchange holds one
// process-wide lock, so the device thread's polling and the main thread's
// sending never interleave.
#include "io/qvl_ftdilibrary.h"

#include <cstddef>
#include <cstdint>

class qvl_enttecwidget {
public:
    // Labels of the messages used.
    static constexpr int label_parameters = 3;
    static constexpr int label_received_dmx = 5;
    static constexpr int label_send_dmx = 6;
    static constexpr int label_serial = 10;
    static constexpr uint8_t start_code = 0x7E;
    static constexpr uint8_t end_code = 0xE7;
    static constexpr size_t universe_size = 512;
    // Data of a received DMX message ahead of the channels: the receive
    // status and the DMX start code.
    static constexpr size_t received_prefix = 2;
    // The longest data length taken: the prefix and a whole universe.
    static constexpr size_t max_received_data = universe_size + received_prefix;
    // Tries to open the converter, and the pause after each.
    static constexpr int open_tries = 3;
    static constexpr int open_pause_ms = 750;

    explicit qvl_enttecwidget(const qvl_ftdi_functions& functions) : ftdi_(functions) {}
    ~qvl_enttecwidget() { close(); }
    qvl_enttecwidget(const qvl_enttecwidget&) = delete;
    qvl_enttecwidget& operator=(const qvl_enttecwidget&) = delete;

    // Opens the converter of the index, asks the widget for its parameters
    // and serial number and logs them; false (and closed) when it does not
    // answer.
    bool open(int index);
    void close();
    bool is_open() const { return handle_ != nullptr; }

    bool send(int label, const uint8_t* data, size_t length);
    // The next message of the label: its channels (at most 512) into
    // channels; count is the data length and end code. A message that is
    // broken, too long, too short to hold a channel or of another label is
    // refused (false); the next call's search for a start code skips what
    // is left of it.
    bool receive_dmx(int label, uint8_t* channels, size_t& count);
    // The first size bytes of the data of the next message of the label.
    bool receive_reply(int label, uint8_t* destination, size_t size);

private:
    bool read_exactly(uint8_t* buffer, uint32_t count);
    bool read_waiting(uint8_t* buffer, uint32_t count, uint32_t& read);
    bool find_start();
    bool write_all(const uint8_t* data, uint32_t count);
    bool try_open(int index);
    bool request_parameters();
    void log_driver();
    void log_widget(const uint8_t* parameters);

    const qvl_ftdi_functions& ftdi_;
    qvl_ft_handle handle_ = nullptr;
};
