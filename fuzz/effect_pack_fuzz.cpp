// The effect-pack reader taking a pack file of any content: it unpacks the
// pictures into the private picture folder, reads the first shader source
// and preprocesses it, or refuses the pack.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "media/qvl_fxpack.h"

#include <wx/mstream.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings; // errors are reported through it
    wxMemoryInputStream pack_bytes(data, size);
    qvl_fxpack pack("fx");
    std::string source;
    if (!pack.unpack(pack_bytes, source))
        return 0;
    wxMemoryInputStream source_bytes(source.data(), source.size());
    wxString errors;
    pack.preprocess(source_bytes, errors);
    return 0;
}
