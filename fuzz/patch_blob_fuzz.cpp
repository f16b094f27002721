// Packed tracks of any content as a blob brings them: unpacked within the
// limit or refused, and parsed; nothing may be read or written out of
// bounds.
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_patchblob.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    std::string text;
    if (qvl_patchblob::unpack(data, size, text) && text.size() > qvl_patchblob::text_limit)
        std::abort();
    qvl_patchblob::load(data, size);
    return 0;
}
