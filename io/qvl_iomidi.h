#pragma once
// The MIDI input device: mapping name "midimappings", key pairs (channel
// from 0, controller or note number) written "channel/number". Its inputs
// and outputs come with the MIDI ports; until then it receives and sends
// nothing.
#include "io/qvl_iobase.h"

#include <cstdint>

class qvl_iomidi : public qvl_iobase {
public:
    qvl_iomidi();

    wxString device_name() const override { return "Midi"; }
    // "--/--" for no key, else "a/b".
    wxString key_to_text(int key_a, int key_b) const override;
    // Exactly two integers between slashes (empty pieces skipped).
    void text_to_key(const wxString& text, int& key_a, int& key_b) const override;
    // The four words of a time code packed into an OSC message; the time
    // code itself comes with the MIDI ports, until then they are dropped.
    void apply_packed_timecode(int32_t i0, int32_t i1, int32_t i2, int32_t i3);
};

// The MIDI device of the object graph; none while it does not exist.
extern qvl_iomidi* the_midi_device;
