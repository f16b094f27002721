#pragma once
// The DMX input device: mapping name "dmxmappings", key pairs (0, channel)
// written as the channel number. Its universes come with the DMX interfaces;
// until then it receives and sends nothing.
#include "io/qvl_iobase.h"

class qvl_iodmx : public qvl_iobase {
public:
    qvl_iodmx();

    wxString device_name() const override { return "DMX"; }
    // "---" without a channel, else the channel.
    wxString key_to_text(int key_a, int key_b) const override;
    // (0, n) for a text that is the integer n.
    void text_to_key(const wxString& text, int& key_a, int& key_b) const override;
};

// The DMX device of the object graph; none while it does not exist.
extern qvl_iodmx* the_dmx_device;
