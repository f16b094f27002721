#include "io/qvl_iomidi.h"

#include <wx/tokenzr.h>

qvl_iomidi* the_midi_device = nullptr;

qvl_iomidi::qvl_iomidi() : qvl_iobase("midimappings")
{
}

wxString qvl_iomidi::key_to_text(int key_a, int key_b) const
{
    if (key_a == qvl_no_key && key_b == qvl_no_key)
        return "--/--";
    return wxString::Format("%d/%d", key_a, key_b);
}

void qvl_iomidi::text_to_key(const wxString& text, int& key_a, int& key_b) const
{
    key_a = key_b = qvl_no_key;
    const wxArrayString pieces = wxStringTokenize(text, "/", wxTOKEN_STRTOK);
    int first = 0;
    int second = 0;
    if (pieces.size() == 2 && pieces[0].ToInt(&first) && pieces[1].ToInt(&second)) {
        key_a = first;
        key_b = second;
    }
}

void qvl_iomidi::apply_packed_timecode(int32_t, int32_t, int32_t, int32_t)
{
}
