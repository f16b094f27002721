// The playlist wizard's text file in any bytes: a byte-order mark of any
// kind, broken UTF-8 or UTF-16, Latin-1, any line ends. The lines never
// hold a line break and never outnumber the limit by more than one.
#include "playlist/qvl_wizard_text.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const size_t line_limit = 1000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<wxString> text = decode_wizard_text(bytes);
    if (!text)
        return 0;
    const wxArrayString lines = split_wizard_lines(*text, line_limit);
    if (lines.size() > line_limit + 1)
        std::abort();
    for (const wxString& line : lines) {
        if (line.find('\n') != wxString::npos || line.find('\r') != wxString::npos)
            std::abort();
    }
    return 0;
}
