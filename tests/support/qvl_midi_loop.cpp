/*
 * Gives PortMidi a pair of devices that live in memory. A word written to the output is recorded
 * and also queued as an arrival, and PortMidi's poll of the input moves the queued arrivals into
 * its own reading functions. The driver's operations and the test's functions share one loop_state
 * behind its mutex. Opening the input empties the queue, so a test calls add(), has the input
 * opened, and only then hands over what should arrive.
 */
#include "tests/support/qvl_midi_loop.h"

#include <porttime.h>

#include <deque>
#include <mutex>

// PortMidi's interface for host drivers: a device is a name, a direction,
// the driver's descriptor and a table of 13 operations that PortMidi calls
// with its own stream record.
extern "C" {
struct qvl_pm_stream; // PortMidi's stream record, opaque here

// The tables below are filled by position and PortMidi calls through them, so the order and
// signatures of these members must match PortMidi's own table.
struct qvl_pm_driver_table {
    PmError (*write_short)(qvl_pm_stream*, PmEvent*);
    PmError (*begin_sysex)(qvl_pm_stream*, PmTimestamp);
    PmError (*end_sysex)(qvl_pm_stream*, PmTimestamp);
    PmError (*write_byte)(qvl_pm_stream*, unsigned char, PmTimestamp);
    PmError (*write_realtime)(qvl_pm_stream*, PmEvent*);
    PmError (*write_flush)(qvl_pm_stream*, PmTimestamp);
    PmTimestamp (*synchronize)(qvl_pm_stream*);
    PmError (*open)(qvl_pm_stream*, void*);
    PmError (*abort)(qvl_pm_stream*);
    PmError (*close)(qvl_pm_stream*);
    PmError (*poll)(qvl_pm_stream*);
    unsigned int (*has_host_error)(qvl_pm_stream*);
    void (*host_error)(qvl_pm_stream*, char*, unsigned int);
};

PmError pm_add_device(char* interface_name, char* name, int input, void* descriptor, qvl_pm_driver_table* table);
void pm_read_short(qvl_pm_stream* stream, PmEvent* event);
unsigned int pm_read_bytes(qvl_pm_stream* stream, const unsigned char* data, int length, PmTimestamp stamp);
}

namespace qvl_midi_loop {

const char* const port_name = "QVL Loop";

namespace {

char interface_name[] = "QVL";
char device_name[] = "QVL Loop";

// The stamp in the event counts for both kinds; the event's message is used only when sysex is
// empty.
struct arrival {
    std::vector<unsigned char> sysex; // empty for a short message
    PmEvent event;
};

struct loop_state {
    std::mutex mutex;
    // Null while the input is closed. Only input_open() reads it; the poll uses the stream it is
    // handed.
    qvl_pm_stream* input = nullptr;
    std::deque<arrival> arrivals;
    std::vector<PmMessage> written;
};

loop_state& state()
{
    static loop_state the_state;
    return the_state;
}

PmError write_short(qvl_pm_stream*, PmEvent* event)
{
    loop_state& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    loop.written.push_back(event->message);
    // The word comes back stamped with the time of the write, not with the event's own stamp.
    loop.arrivals.push_back({{}, {event->message, Pt_Time()}});
    return pmNoError;
}

PmError no_error_at(qvl_pm_stream*, PmTimestamp)
{
    return pmNoError;
}

// PortMidi passes system-exclusive output on byte by byte; those bytes are accepted here but
// neither recorded nor sent back.
PmError no_byte(qvl_pm_stream*, unsigned char, PmTimestamp)
{
    return pmNoError;
}

PmError no_event(qvl_pm_stream*, PmEvent*)
{
    return pmNoError;
}

PmTimestamp synchronize(qvl_pm_stream*)
{
    return 0;
}

PmError open_input(qvl_pm_stream* stream, void*)
{
    loop_state& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    loop.input = stream;
    // Arrivals left from an earlier stream, or queued before this open, must not reach the new
    // one.
    loop.arrivals.clear();
    return pmNoError;
}

PmError open_output(qvl_pm_stream*, void*)
{
    return pmNoError;
}

PmError close_input(qvl_pm_stream*)
{
    loop_state& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    loop.input = nullptr;
    return pmNoError;
}

PmError no_error(qvl_pm_stream*)
{
    return pmNoError;
}

// PortMidi polls the input: every waiting arrival goes into its queue
// through its filter.
PmError poll_input(qvl_pm_stream* stream)
{
    // The lock is held until the queue is empty, so a receive() from another thread waits for the
    // whole poll.
    loop_state& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    while (!loop.arrivals.empty()) {
        arrival& next = loop.arrivals.front();
        if (next.sysex.empty())
            pm_read_short(stream, &next.event);
        else
            pm_read_bytes(stream, next.sysex.data(), static_cast<int>(next.sysex.size()), next.event.timestamp);
        // Removed only after the read, because "next" refers to this element.
        loop.arrivals.pop_front();
    }
    return pmNoError;
}

unsigned int no_host_error(qvl_pm_stream*)
{
    return 0;
}

void no_host_error_text(qvl_pm_stream*, char* text, unsigned int length)
{
    // A buffer of length 0 has no room even for the terminator.
    if (length > 0)
        text[0] = 0;
}

qvl_pm_driver_table input_table = {no_event,  no_error_at, no_error_at, no_byte,    no_event,
                                   no_error_at, synchronize, open_input, no_error, close_input,
                                   poll_input, no_host_error, no_host_error_text};
qvl_pm_driver_table output_table = {write_short, no_error_at, no_error_at, no_byte,   no_event,
                                    no_error_at, synchronize, open_output, no_error, no_error,
                                    no_error,    no_host_error, no_host_error_text};

void queue(arrival&& next)
{
    loop_state& loop = state();
    std::lock_guard<std::mutex> lock(loop.mutex);
    loop.arrivals.push_back(std::move(next));
}

} // namespace

void add()
{
    Pm_Initialize();
    // PortTime may still run from an earlier add(), so it is started only when needed, with a
    // resolution of 1 ms and no callback.
    if (!Pt_Started())
        Pt_Start(1, nullptr, nullptr);
    pm_add_device(interface_name, device_name, true, nullptr, &input_table);
    pm_add_device(interface_name, device_name, false, nullptr, &output_table);
    // Words recorded for an earlier device are dropped here; waiting arrivals stay until the input
    // is opened.
    std::lock_guard<std::mutex> lock(state().mutex);
    state().written.clear();
}

void receive(PmMessage word)
{
    receive(word, Pt_Time());
}

void receive(PmMessage word, PmTimestamp stamp)
{
    // The empty byte list marks this arrival as a short message.
    queue({{}, {word, stamp}});
}

void receive_sysex(const std::vector<unsigned char>& bytes)
{
    // The bytes must not be empty: the poll would take such an arrival for a short message with
    // the word 0.
    queue({bytes, {0, Pt_Time()}});
}

std::vector<PmMessage> take_written()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    std::vector<PmMessage> words;
    // The swap empties the record under the lock, so each word is handed out once.
    words.swap(state().written);
    return words;
}

bool input_open()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().input != nullptr;
}

} // namespace qvl_midi_loop
