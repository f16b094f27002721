// The text medium taking a text of any content, as the string of an OSC
// "settext" or inside a saved clip's media element: the block it renders is
// never larger than the render output, and it draws into the shared texture.
#include <GL/glew.h>

#include "core/qvl_settings.h"
#include "core/qvl_xml_text.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "media/qvl_cachedtext.h"
#include "widgets/qvl_oscmessage.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int render_width = 320;
const int render_height = 240;

qvl_cachedtext& fuzz_medium()
{
    qvl_fuzz_environment();
    qvl_fuzz_make_gl_current();
    static qvl_use<qvl_settings> settings;
    settings->set_bool("/windows/out/", "use_different_rendersize", true);
    settings->set_int("/windows/out/", "rendersizeX", render_width);
    settings->set_int("/windows/out/", "rendersizeY", render_height);
    static qvl_cachedtext medium;
    return medium;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static qvl_cachedtext& medium = fuzz_medium();
    if (size == 0)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        // An OSC string ends at its first zero byte.
        medium.handle_osc({"/qvl/clip/media", {std::string("settext"), std::string(input.c_str())}}, "");
    } else {
        TiXmlDocument document;
        wxString problem;
        parse_xml_text(input, document, problem);
        if (document.RootElement())
            medium.load_xml(document.RootElement());
    }
    if (medium.block_width > render_width || medium.block_height > render_height)
        std::abort();
    GLuint texture = 0;
    medium.get_texture(texture, nullptr, 0);
    return 0;
}
