// Receiver addresses of any content below "/qvl/keystone/": each input line
// (a tab and a number may follow the address) is resolved against an editor
// whose keystone layout holds a 3 x 3 surface, a plain surface and a soft
// edge; a widget found takes the number as its value, as a receiver sets it.
#include "core/qvl_settings.h"
#include "fuzz/qvl_fuzz_environment.h"
#include "fuzz/qvl_fuzz_gl.h"
#include "io/qvl_addressresolver.h"
#include "mixer/qvl_editor.h"
#include "widgets/qvl_widgetregistry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include <wx/intl.h>

namespace {

qvl_editor& fuzzed_editor()
{
    static qvl_editor* editor = [] {
        qvl_fuzz_environment();
        qvl_fuzz_make_gl_current();
        static qvl_use<qvl_settings> settings;
        qvl_widgetregistry::create();
        auto* made = new qvl_editor;
        bring_to_front(made);
        qvl_keystone2& keystone = made->keystone();
        qvl_keystone2element& first = *keystone.elements().at(0);
        first.inumpivots = 3;
        first.build_grid();
        keystone.create_element(_("Keystone"));
        keystone.create_element(_("Softedge"));
        return made;
    }();
    return *editor;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzed_editor();
    qvl_use<qvl_addressresolver> resolver;
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t');
        const std::string address = "/qvl/keystone/" + line.substr(0, tab);
        const qvl_ptr<qvl_widget> found = resolver->resolve(wxString::FromUTF8(address));
        if (found && tab != std::string::npos)
            found->set_value(std::strtof(line.c_str() + tab + 1, nullptr));
    }
    return 0;
}
