// A keystone element's 3DS scene from a file of any content: the chunk
// check, the 3DS library's reading of what passes, the room's names, and a
// frame of a scene that loads. Whatever the library does with a file that
// passed the check shows here.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "keystone/qvl_scene3ds.h"

#include <GL/glew.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

namespace {

const int fuzz_edge = 64;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = qvl_fuzz_environment() + "/scene.3ds";
    static qvl_use<qvl_settings> settings; // one use for the whole run
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    qvl_fuzz_make_gl_current();
    try {
        const std::shared_ptr<qvl_scene3ds> scene = qvl_scene3ds::open(wxString::FromUTF8(path));
        const std::shared_ptr<qvl_scene3ds::picture> picture =
            scene->picture_of({scene->beamer_names()[0], scene->viewer_names()[0], 60, 60}, fuzz_edge);
        scene->render(*picture, 0, 1, 1);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } catch (const qvl_scene3ds_failure&) {
    }
    return 0;
}
