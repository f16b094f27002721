#pragma once
// A stand-in for the USB serial interface library with one DMX USB Pro
// widget behind it, for tests on a machine without the widget. It exports the
// fourteen entry points the program loads and these controls, which a test
// reaches through dlopen of the same file.
//
// The widget answers the parameter request (label 3) and the serial number
// request (label 10), keeps what is sent to it as DMX (label 6) and delivers
// the bytes a test hands it as if they came from the line. Opens and writes
// fail on request.
#include <cstddef>
#include <cstdint>

extern "C" {

// Starts afresh: devices on the bus, and how many opens fail before one
// works.
using qvl_standin_reset_function = void (*)(int devices, int failing_opens);
// The next count writes fail.
using qvl_standin_fail_writes_function = void (*)(int count);
// Bytes for the program's next reads.
using qvl_standin_deliver_function = void (*)(const uint8_t* bytes, size_t count);
// The DMX messages (label 6) sent since the last call, whole, one after
// the other, up to capacity bytes; the number of bytes.
using qvl_standin_take_sent_function = size_t (*)(uint8_t* buffer, size_t capacity);
// Opens tried since the reset.
using qvl_standin_open_tries_function = int (*)();

}
