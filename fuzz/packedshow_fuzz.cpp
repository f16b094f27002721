// The packed show reader on a file of any content: it is a complete, intact
// zip archive whose member entries are read back, or it is refused; entries
// written again read back to the same bytes.
#include "fuzz/qvl_fuzz_environment.h"
#include "mixer/qvl_packedshow.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> entries;
    wxString problem;
    if (!qvl_packedshow::read_entries(bytes, entries, problem))
        return 0;
    const std::vector<std::pair<std::string, std::string>> written(entries.begin(), entries.end());
    std::map<std::string, std::string> again;
    if (!qvl_packedshow::read_entries(qvl_packedshow::write_entries(written), again, problem) || again != entries)
        std::abort();
    return 0;
}
