// Stored route formulas of any content as the expression editor reads its
// base and range sliders from them: the text as UTF-8 (or byte by byte when
// it is none), and both sliders always within their range.
#include "dialogs/tools/qvl_routedialog.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    wxString formula = wxString::FromUTF8(bytes, size);
    if (formula.empty())
        formula = wxString::From8BitData(bytes, size);
    const qvl_routedialog::slider_values sliders = qvl_routedialog::sliders_from_formula(formula);
    if (sliders.base < 0 || sliders.base > qvl_routedialog::slider_steps || sliders.range < 0 ||
        sliders.range > qvl_routedialog::slider_steps)
        std::abort();
    return 0;
}
