// The settings store reading a config.xml of any content: it either loads it
// or puts it aside, and then answers every kind of getter, every number of
// the table of ranges and every address of its forms among them.
#include "core/qvl_resources.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    const std::filesystem::path config = settings_folder().utf8_string();
    std::error_code ignored;
    std::filesystem::remove_all(config, ignored);
    std::filesystem::create_directories(config);
    std::ofstream(config / "config.xml", std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    qvl_use<qvl_settings> settings;
    for (const qvl_int_setting* setting : qvl_int_setting::all())
        settings->get(*setting, "fuzz");
    for (const qvl_double_setting* setting : qvl_double_setting::all())
        settings->get(*setting, "fuzz");
    for (const qvl_text_setting* setting : qvl_text_setting::all())
        settings->get(*setting);
    settings->get_bool("/windows/misc/", "kiosk_mode", false);
    settings->get_string("/stability/", "lasterror", "noerror");
    settings->get_string_array("/files/", "recent");
    settings->set_int("/stability/", "runcount", 1);
    return 0;
}
