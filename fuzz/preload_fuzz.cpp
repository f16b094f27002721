// The preload file reader on a file of any content: the bank of fifteen
// places reads it (or refuses it and keeps its places), then writes itself
// out again.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "mixer/qvl_preloadbank.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings; // one use for the whole run
    // No progress window shows itself during a run.
    settings->set_int("/performance/", "millis_before_progress_dialog_showing_up", 1 << 30);
    const std::string path = folder + "/fuzz.qvlpreload";
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                  static_cast<std::streamsize>(size));
    qvl_widgetregistry::create();
    {
        qvl_preloadbank bank;
        bank.create_places(5, 3);
        bank.read_preload_file(wxString::FromUTF8(path));
        while (!bank.state_text()) {
        }
    }
    qvl_widgetregistry::destroy();
    return 0;
}
