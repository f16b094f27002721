// The set-file reader on a file of any content: it is a set or it is refused
// with a reason; the patches of a set are walked as the set reads them.
#include "fuzz/qvl_fuzz_environment.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    const std::string text(reinterpret_cast<const char*>(data), size);
    TiXmlDocument document;
    wxString problem;
    if (!qvl_set::parse_set(text, document, problem)) {
        if (problem.empty())
            std::abort();
        return 0;
    }
    const TiXmlElement* root = document.FirstChildElement(qvl_set::root_name);
    for (const TiXmlElement* patch = root->FirstChildElement(qvl_patch::element_name); patch;
         patch = patch->NextSiblingElement(qvl_patch::element_name)) {
        int value = 0;
        patch->QueryIntAttribute("fade_in_time", &value);
        for (const TiXmlElement* track = patch->FirstChildElement("Track"); track;
             track = track->NextSiblingElement("Track"))
            track->QueryIntAttribute("positioninstack", &value);
    }
    return 0;
}
