#pragma once
// A MIDI port pair of PortMidi's own, for tests on a machine without MIDI
// hardware: an input and an output both named "QVL Loop". What a stream
// writes to the output is recorded and comes back on the input; a test can
// also hand the input words and system-exclusive bytes with time stamps of
// its choosing. PortMidi's filter, queue and time stamps run as with a real
// port.
//
// add() initialises PortMidi and adds the pair; a device that terminates
// PortMidi takes them away again, so add them before each device.
#include <portmidi.h>

#include <cstdint>
#include <vector>

namespace qvl_midi_loop {

// The port name of both directions.
extern const char* const port_name;

void add();
// What arrives on the input at its next poll, stamped with PortTime now.
void receive(PmMessage word);
// The same with the stamp given.
void receive(PmMessage word, PmTimestamp stamp);
// System-exclusive bytes (F0 ... F7) for the input.
void receive_sysex(const std::vector<unsigned char>& bytes);
// The words written to the output since the last call.
std::vector<PmMessage> take_written();
// Whether the input is open.
bool input_open();

} // namespace qvl_midi_loop
