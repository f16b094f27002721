/*
 * Makes layers the way the editor does and multiplies a patch in a saved set file. The repetition
 * works on the XML text, so a set of many patches needs only one to be built in the program.
 */
#include "tests/mixer/qvl_written_set.h"

#include "media/qvl_mediamanager.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_test_files.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

namespace {

std::string printed_element(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}

} // namespace

void add_picture_layer(const std::string& picture, int slot)
{
    qvl_cached_media* medium = the_media_manager->open_media(wxString::FromUTF8(picture), false, false);
    // A failed assertion returns from this helper only; the caller carries on.
    ASSERT_TRUE(medium);
    ASSERT_TRUE(qvl_trackmanager::instance()->add_layer(qvl_editor::instance()->create_clip_for_media(medium), 0,
                                                        slot));
}

std::string repeated_patch(const std::string& file, int64_t count)
{
    TiXmlDocument document;
    // Text that does not parse to a set yields null elements below, and so the empty string.
    document.Parse(qvl_read_file(file).c_str());
    const TiXmlElement* set = document.FirstChildElement(qvl_set::root_name);
    const TiXmlElement* environment = set ? set->FirstChildElement("Environment") : nullptr;
    const TiXmlElement* patch = set ? set->FirstChildElement(qvl_patch::element_name) : nullptr;
    if (!environment || !patch)
        return std::string();
    std::string text = "<QuorvelleSet_V2_0>" + printed_element(*environment);
    // The patch is printed once and appended count times; a count of 0 leaves a set with just its
    // environment.
    const std::string patch_text = printed_element(*patch);
    for (int64_t i = 0; i < count; ++i)
        text += patch_text;
    return text + "</QuorvelleSet_V2_0>";
}
