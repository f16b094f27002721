/*
 * Sets up the widgets that patch tests share and turns XML text into patches and back. build_show
 * has to run before the helpers that reach the track manager. Patches from new_patch and
 * patch_from are kept in made_patches until TearDown queues them for deletion, ahead of the base
 * fixture's own teardown.
 */
#include "tests/mixer/patch_fixture.h"

#include "media/qvl_clip.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

int64_t xml_nodes_of(const TiXmlElement& element)
{
    // The 1 is the element itself: an element with two attributes and one bare child gives 1 + 2 +
    // 1 = 4. Text and comments are not counted.
    int64_t count = 1;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        ++count;
    for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement())
        count += xml_nodes_of(*child);
    return count;
}

void qvl_patch_test::build_show(int tracks)
{
    set_setting("/windows/misc/", "track_count", tracks);
    build_mixer();
    editor = new qvl_editor;
    bring_to_front(editor);
    set = new qvl_set;
    bring_to_front(set);
}

void qvl_patch_test::TearDown()
{
    for (const qvl_ptr<qvl_patch>& patch : made_patches)
        qvl_widgetregistry::instance()->queue_delete(patch);
    qvl_mixer_test::TearDown();
}

qvl_ptr<qvl_patch> qvl_patch_test::new_patch()
{
    made_patches.emplace_back(new qvl_patch);
    return made_patches.back();
}

qvl_ptr<qvl_layer> qvl_patch_test::show_colour(int track, int slot, qvl_rgba colour)
{
    return manager->add_layer(solid_clip(colour, 320, 240), track, slot);
}

void qvl_patch_test::mix_tracks()
{
    update_clips();
    for (const qvl_ptr<qvl_track>& t : manager->tracks())
        t->mix();
}

qvl_ptr<qvl_patch> qvl_patch_test::patch_from(const std::string& element_text)
{
    TiXmlDocument document;
    document.Parse(element_text.c_str());
    const qvl_ptr<qvl_patch> patch = new_patch();
    // Text without a root element leaves the patch as it was constructed.
    if (document.RootElement())
        patch->load(*document.RootElement());
    return patch;
}

std::string qvl_patch_test::text_of(const TiXmlElement& element)
{
    TiXmlPrinter printer;
    element.Accept(&printer);
    return printer.Str();
}
