// The mapping-file loader on a file of any content: the file is refused and
// the set stays, or its lines are loaded and stored; a stored set saves and
// loads again to the same lines.
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_iokeyboard.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

size_t line_count(const qvl_iobase& device)
{
    size_t lines = 0;
    for (const auto& row : device.mapping_table()) {
        for (const auto& entry : row.second)
            lines += entry.second.lines.size();
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = qvl_fuzz_environment();
    static qvl_iokeyboard keyboard;
    const wxString input = wxString::FromUTF8(folder + "/input.keyboardmappings");
    const wxString output = wxString::FromUTF8(folder + "/output.keyboardmappings");
    std::ofstream(input.utf8_string(), std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                static_cast<std::streamsize>(size));
    if (!keyboard.load_file(wxFileName(input)))
        return 0;
    const size_t loaded = line_count(keyboard);
    if (!keyboard.save_file(wxFileName(output)) || !keyboard.load_file(wxFileName(output)) ||
        line_count(keyboard) != loaded)
        std::abort();
    return 0;
}
