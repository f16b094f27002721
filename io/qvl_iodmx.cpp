#include "io/qvl_iodmx.h"

qvl_iodmx* the_dmx_device = nullptr;

qvl_iodmx::qvl_iodmx() : qvl_iobase("dmxmappings")
{
}

wxString qvl_iodmx::key_to_text(int, int key_b) const
{
    return key_b == qvl_no_key ? wxString("---") : wxString::Format("%d", key_b);
}

void qvl_iodmx::text_to_key(const wxString& text, int& key_a, int& key_b) const
{
    int channel = 0;
    const bool read = text.ToInt(&channel);
    key_a = read ? 0 : qvl_no_key;
    key_b = read ? channel : qvl_no_key;
}
