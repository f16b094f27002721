// Unpacking a stored script from any text: never more than the largest
// script, and a script that unpacks packs and unpacks to itself.
#include "io/qvl_scripttext.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const wxString packed = wxString::FromUTF8(reinterpret_cast<const char*>(data), size);
    const wxString script = decode_script_text(packed);
    if (script.utf8_string().size() > qvl_max_script_bytes)
        std::abort();
    if (!script.empty() && decode_script_text(encode_script_text(script)) != script)
        std::abort();
    return 0;
}
