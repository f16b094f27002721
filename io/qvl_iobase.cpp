#include "io/qvl_iobase.h"

float qvl_iobase::get_last_value(int key_a, int key_b) const
{
    const auto found = last_values.find({key_a, key_b});
    return found == last_values.end() ? no_value : found->second;
}

void qvl_iobase::send_feedback(const wxString&, float)
{
}
