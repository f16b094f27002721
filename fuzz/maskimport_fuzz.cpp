// The keystone mask's picture import on a file of any content: the first
// byte chooses the file name's extension (and so the picture format the
// import reads), the rest is the file. A picture that loads becomes the mask
// and is exported again; anything else leaves the mask as it was.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "keystone/qvl_bitmask.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

const char* const picture_extensions[] = {"png", "bmp", "jpg", "tga", "tif", "gif", "psd", "pcx", "ppm", "ico"};
const int start_width = 32;
const int start_height = 24;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const std::string& folder = qvl_fuzz_environment();
    static qvl_use<qvl_settings> settings; // one use for the whole run
    const std::string path = folder + "/mask." + picture_extensions[data[0] % std::size(picture_extensions)];
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    qvl_fuzz_make_gl_current();
    qvl_widgetregistry& registry = qvl_widgetregistry::create();
    {
        auto mask = std::make_unique<qvl_bitmask>();
        mask->resize(start_width, start_height);
        if (mask->load_file(wxFileName(wxString::FromUTF8(path))))
            mask->save_file(wxFileName(wxString::FromUTF8(folder + "/exported.png")));
        mask->undo();
    }
    registry.delete_queued();
    qvl_widgetregistry::destroy();
    return 0;
}
