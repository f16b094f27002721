#pragma once
// The base of every input and output device: the last value received for
// each key pair. The devices post their input here; routes and scripts read
// it back.
#include <wx/string.h>

#include <map>
#include <utility>

class qvl_iobase {
public:
    // Stands for a key pair that the device does not know.
    static constexpr float no_value = -33;

    qvl_iobase() = default;
    virtual ~qvl_iobase() = default;
    qvl_iobase(const qvl_iobase&) = delete;
    qvl_iobase& operator=(const qvl_iobase&) = delete;

    // The last value received for the key pair; no_value when none came.
    float get_last_value(int key_a, int key_b) const;
    // Sends a value back to the control mapped to the receiver address
    // (motor faders, lit buttons). A device without an output ignores it.
    virtual void send_feedback(const wxString& address, float value);

    // Runs an IO command: its comma-separated items, trimmed, in order. An
    // item that begins with "/" is a text OSC line, a receiver address with
    // an optional number, given to the widget of that address; the devices'
    // own items wait for the devices.
    static void simulate_event_list(const wxString& text);

protected:
    std::map<std::pair<int, int>, float> last_values;
};
