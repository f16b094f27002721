// The set-file reader on a file of any content: it is a set, or it is
// refused with a reason; a set is printed and read again.
#include "fuzz/qvl_fuzz_environment.h"
#include "mixer/qvl_set.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    wxString problem;
    if (!qvl_set::parse_set(text, document, problem)) {
        if (problem.empty())
            std::abort();
        return 0;
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    TiXmlDocument again;
    if (!qvl_set::parse_set(printer.Str(), again, problem))
        std::abort();
    return 0;
}
