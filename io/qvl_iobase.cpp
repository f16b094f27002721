#include "io/qvl_iobase.h"

#include "app/qvl_singleton.h"
#include "widgets/qvl_addressresolver.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widget.h"

#include <wx/tokenzr.h>

namespace {

void simulate_osc_line(const wxString& line)
{
    const wxString address = line.BeforeFirst(' ');
    qvl_oscmessage message{address.utf8_string(), {}};
    double value = 0;
    if (line.AfterFirst(' ').Trim().Trim(false).ToCDouble(&value))
        message.arguments.emplace_back(static_cast<float>(value));
    qvl_use<qvl_addressresolver> resolver;
    if (const qvl_ptr<qvl_widget> target = resolver->resolve(address))
        target->on_osc(message, wxString());
}

} // namespace

float qvl_iobase::get_last_value(int key_a, int key_b) const
{
    const auto found = last_values.find({key_a, key_b});
    return found == last_values.end() ? no_value : found->second;
}

void qvl_iobase::simulate_event_list(const wxString& text)
{
    wxStringTokenizer items(text, ",", wxTOKEN_RET_EMPTY);
    while (items.HasMoreTokens()) {
        wxString item = items.GetNextToken();
        item.Trim().Trim(false);
        if (item.StartsWith("/"))
            simulate_osc_line(item);
    }
}

void qvl_iobase::send_feedback(const wxString&, float)
{
}
