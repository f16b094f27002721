// The shader preprocessor reading an effect source of any content: it
// removes the comments, reads every uniform name and either accepts the
// source or explains why not. No line comment outlives the removal.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "media/qvl_effectbase.h"

#include <wx/mstream.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class fuzz_effect : public qvl_effectbase {
public:
    fuzz_effect() { name = "fx"; }
    bool load() override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings; // errors are reported through it
    wxMemoryInputStream stream(data, size);
    fuzz_effect effect;
    wxString errors;
    effect.preprocess(stream, errors);
    if (effect.get_source().Contains("//"))
        std::abort();
    return 0;
}
