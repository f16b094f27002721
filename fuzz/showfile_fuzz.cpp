// The show-file list reader on a file of any content: it is either a list,
// XML without one, or not XML, and the members read back are written again.
#include "core/qvl_showfile.h"
#include "fuzz/qvl_fuzz_environment.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    qvl_showfile list;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (list.parse(text) == qvl_showfile::read_result::list) {
        qvl_showfile again;
        again.parse(list.text());
    }
    return 0;
}
