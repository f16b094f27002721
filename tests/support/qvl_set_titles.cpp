/*
 * Gathers patch titles as UTF-8 from the live set or from a parsed set file, so that a test can
 * compare the two lists directly.
 */
#include "tests/support/qvl_set_titles.h"

#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_test_files.h"

#include <tinyxml.h>

std::vector<std::string> patches_shown()
{
    std::vector<std::string> shown;
    for (const qvl_ptr<qvl_patch>& patch : qvl_set::instance()->patches())
        shown.push_back(patch->title().utf8_string());
    return shown;
}

std::vector<std::string> patches_in_file(const std::string& file)
{
    TiXmlDocument document;
    document.Parse(qvl_read_file(file).c_str());
    const TiXmlElement* set = document.FirstChildElement(qvl_set::root_name);
    std::vector<std::string> held;
    // An unreadable file parses as empty text, which leaves no set element and skips the loop.
    for (const TiXmlElement* patch = set ? set->FirstChildElement(qvl_patch::element_name) : nullptr; patch;
         patch = patch->NextSiblingElement(qvl_patch::element_name)) {
        const char* title = patch->Attribute("title");
        // An untitled patch keeps its place as an empty string.
        held.emplace_back(title ? title : "");
    }
    return held;
}
