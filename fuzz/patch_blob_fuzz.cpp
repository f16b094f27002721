// Packed tracks of any content as a blob brings them: unpacked within the
// limit or refused, and parsed as every XML text from outside (a text nested
// too deep is refused); the track they hold is loaded into the
// active track of a track manager. Nothing may be read or written out of
// bounds.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "io/qvl_patchblob.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings; // one use for the whole run
    std::string text;
    if (qvl_patchblob::unpack(data, size, text) && text.size() > qvl_patchblob::text_limit)
        std::abort();
    qvl_widgetregistry::create();
    {
        qvl_trackmanager tracks;
        qvl_patchblob::load(data, size);
    }
    qvl_widgetregistry::destroy();
    return 0;
}
