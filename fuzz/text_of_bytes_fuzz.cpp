// Bytes of any content read as text from outside: the text names each byte
// that is no UTF-8 and is itself UTF-8 that reads back the same.
#include "core/qvl_text_of_bytes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString text = qvl_text_of_bytes(reinterpret_cast<const char*>(data), size);
    if (text.empty() != (size == 0))
        std::abort();
    if (qvl_text_of_bytes(text.utf8_string()) != text)
        std::abort();
    return 0;
}
