// The keystone loader on a document of any content that its check lets
// through, as a keystone file's is (a known version, numbers a layout
// holds): the surfaces and grabbers (a UVRA grabber starts its connection
// to the local machine, where no server answers), their pivots and pivot
// states, the "Bitmask" and the animation controller's
// references under the root are read into a keystone editor as a keystone
// file is, the layout is saved again and warped once at a small render
// size. Network grabbers start their streams inside a network namespace of
// the target's own, which has no way out.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "fuzz/qvl_fuzz_xml.h"
#include "keystone/qvl_keystone2.h"
#include "widgets/qvl_widgetregistry.h"

#include <GL/glew.h>
#include <tinyxml.h>

#include <sched.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

const int fuzz_render_width = 64;
const int fuzz_render_height = 48;

void use_small_render_size()
{
    qvl_use<qvl_settings> settings;
    settings->set_int("/windows/out/", "use_different_rendersize", 1);
    settings->set_int("/windows/out/", "rendersizeX", fuzz_render_width);
    settings->set_int("/windows/out/", "rendersizeY", fuzz_render_height);
}

// The calling thread, and the threads it starts, leave the machine's
// network: a fuzz input's streams send nowhere.
void leave_the_network()
{
    static const bool left = unshare(CLONE_NEWNET) == 0 || unshare(CLONE_NEWUSER | CLONE_NEWNET) == 0;
    (void)left;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_load_xml(data, size, [](const TiXmlDocument& document, qvl_widgetregistry& registry) {
        const TiXmlElement* root = document.RootElement();
        if (!root || !qvl_keystone2::layout_fault(*root).empty())
            return;
        qvl_fuzz_make_gl_current();
        use_small_render_size();
        leave_the_network();
        {
            auto editor = std::make_unique<qvl_keystone2>();
            editor->load_layout(*root);
            TiXmlElement saved("Saved");
            for (const qvl_ptr<qvl_keystone2element>& element : editor->elements())
                element->save_xml(saved);
            editor->mask().save_xml(saved);
            editor->animation_controller().save_xml(saved);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0, 1, 0, 1, -1, 1);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            editor->render_output(0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        registry.delete_queued();
    });
    return 0;
}
