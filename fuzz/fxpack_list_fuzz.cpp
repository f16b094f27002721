// Pack lists of any content as a pack server may send them: every entry taken
// for download is a plain pack name (no folder, not hidden, no system pack)
// with a digest that is empty or 64 lower-case hexadecimal digits.
#include "dialogs/tools/qvl_fxpack_list.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const qvl_fxpack_list::entry& entry : qvl_fxpack_list::read(text)) {
        if (!entry.valid)
            continue;
        const std::string name = entry.name.utf8_string();
        if (!qvl_fxpack_list::is_pack_name(name) || name.find('/') != std::string::npos || name[0] == '.')
            std::abort();
        if (!entry.sha256.empty() &&
            (entry.sha256.size() != 64 || entry.sha256.find_first_not_of("0123456789abcdef") != std::string::npos))
            std::abort();
    }
    return 0;
}
