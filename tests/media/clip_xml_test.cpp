// The "Clip" element: what a clip writes, what a fresh clip reads back, and
// the medium it reopens.
#include "tests/media/qvl_clip_test.h"

#include "media/qvl_cached_media.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>

#include <clocale>
#include <cstdlib>
#include <regex>
#include <string>

namespace {

// The element as text, with widget ids, the position slider and the current
// frame left out: ids are remapped by every load and a loaded clip starts at
// its key-in.
std::string comparable(const TiXmlElement& element)
{
    // Works on a copy, since the caller still loads from or compares the element it passed in.
    TiXmlElement copy(element);
    copy.RemoveAttribute("currentFrame");
    if (TiXmlElement* position = copy.FirstChildElement("slider_pos"))
        copy.RemoveChild(position);
    TiXmlPrinter printer;
    copy.Accept(&printer);
    // For example id="17" and id="42" both become id="*", so two saves differ only where something
    // other than a number given at load time differs.
    return std::regex_replace(printer.CStr(), std::regex("id=\"[0-9]+\""), "id=\"*\"");
}

TiXmlElement saved(const qvl_ptr<qvl_clip>& clip)
{
    TiXmlElement parent("layer");
    clip->save_xml(parent);
    // Returned by value: the parent owns the "Clip" child and deletes it when this function ends.
    // The dereference relies on save_xml having added that child.
    return *parent.FirstChildElement("Clip");
}

class clip_xml : public qvl_clip_test {
protected:
    // Loads the element into a fresh clip with a new load offset.
    qvl_ptr<qvl_clip> loaded(const TiXmlElement& element)
    {
        const qvl_ptr<qvl_clip> clip = make_clip();
        // One element may be loaded several times in a test, each time under an offset of its own,
        // so the ids of the copies do not collide with those of the clip that was saved.
        clip->load_xml(&element, qvl_widgetregistry::instance()->new_load_offset());
        return clip;
    }

    float child_value(const qvl_ptr<qvl_clip>& clip, const char* label)
    {
        return clip->find_child(label)->get_value();
    }
};

} // namespace

TEST_F(clip_xml, a_loaded_clip_saves_what_it_read_and_starts_at_its_key_in)
{
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(write_shots("shots"), false);
    ASSERT_NE(clip->get_media(), nullptr);
    clip->find_child("KeyIn")->set_value(0.25f);
    clip->find_child("KeyOut")->set_value(0.75f);
    // Differs from the key-in on purpose: a copy that resumed at the saved position would stand at
    // 0.5 and not at the 0.25 expected below.
    clip->find_child("Position")->set_value(0.5f);
    clip->find_child("Speed")->set_value(0.3f);
    clip->set_mode_by_name("bounce");
    clip->scale = 0.5f;
    clip->set_translation(1.5f, -2.25f);
    clip->set_volume(0.75);
    clip->set_audio_channel(3);
    clip->set_cascading_fade(false);
    clip->set_effect_chain({"Invert", "0-No-Effect", "Brightness"});

    const TiXmlElement first = saved(clip);
    const qvl_ptr<qvl_clip> copy = loaded(first);
    const TiXmlElement second = saved(copy);

    // A value that save_xml left out would be missing from both texts and go unnoticed here, so
    // the checks below also ask the copy itself.
    EXPECT_EQ(comparable(second), comparable(first));
    // Compares pointers: the copy must get the very medium the first clip still holds, not a
    // second one opened on the same folder.
    EXPECT_EQ(copy->get_media(), clip->get_media());
    EXPECT_FLOAT_EQ(copy->get_position(), 0.25f);
    // The key-in of 0.25 over ten pictures is frame 2.5.
    EXPECT_FLOAT_EQ(copy->get_current_frame(), 2.5f);
    EXPECT_EQ(copy->get_mode_name(), "bounce");
    EXPECT_FLOAT_EQ(copy->live_translation_y, -2.25f);
    EXPECT_EQ(copy->effect_chain(), clip->effect_chain());
    EXPECT_EQ(copy->get_audio_channel(), 3);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(clip_xml, an_empty_clip_writes_no_medium_and_loads_empty)
{
    const TiXmlElement element = saved(make_clip());
    // TinyXML gives a null pointer for an absent attribute, so an attribute written with an empty
    // value would fail here.
    EXPECT_EQ(element.Attribute("movie"), nullptr);
    EXPECT_EQ(element.FirstChildElement("media"), nullptr);
    for (const char* child : {"slider_begin", "slider_end", "slider_pos", "slider_speed", "slider_mode", "fxbatch",
                              "InnerWidget"})
        EXPECT_NE(element.FirstChildElement(child), nullptr) << child;
    EXPECT_EQ(loaded(element)->get_media(), nullptr);
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(clip_xml, a_path_with_non_ascii_letters_survives_the_c_locale)
{
    // The two escaped bytes are one letter in UTF-8; the second escape ends before the h, which is
    // no hexadecimal digit. The picture is written before the locale changes, so only loading and
    // saving run under "C".
    const wxString path = write_picture("B\xC3\xBChne/front.png", colour(3));
    // Copied into a string, because the next setlocale call may overwrite the text this pointer
    // leads to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(path, false);
    const TiXmlElement element = saved(clip);
    const qvl_ptr<qvl_clip> copy = loaded(element);
    // Restored before the first ASSERT: a failing one returns from the test and would leave the
    // "C" locale to the tests that follow.
    std::setlocale(LC_ALL, previous.c_str());

    ASSERT_NE(clip->get_media(), nullptr);
    ASSERT_NE(element.Attribute("movie"), nullptr);
    EXPECT_EQ(std::string(element.Attribute("movie")), path.utf8_string());
    ASSERT_NE(copy->get_media(), nullptr);
    EXPECT_EQ(copy->get_media()->file_name, path);
}

TEST_F(clip_xml, two_elements_of_one_file_share_the_medium)
{
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(write_picture("shared.png", colour(1)), false);
    const TiXmlElement element = saved(clip);
    const qvl_ptr<qvl_clip> first = loaded(element);
    const qvl_ptr<qvl_clip> second = loaded(element);
    ASSERT_NE(first->get_media(), nullptr);
    EXPECT_EQ(first->get_media(), second->get_media());
    // The three consumers are the saved clip and the two loaded from its element.
    EXPECT_EQ(first->get_media()->consumer_count(), 3u);
}

TEST_F(clip_xml, cascading_fade_is_on_for_any_number_but_zero)
{
    // Where the attribute is present, before is the opposite of after, so a load that ignored it
    // would fail. A null attribute stands for an absent one, which must leave the clip's setting
    // as it was, whether on or off.
    const struct {
        const char* attribute;
        bool before;
        bool after;
    } cases[] = {{"2", false, true}, {"1", false, true}, {"0", true, false}, {nullptr, true, true}, {nullptr, false, false}};
    for (const auto& c : cases) {
        TiXmlElement element = saved(make_clip());
        element.RemoveAttribute("use_cascading_fade");
        if (c.attribute)
            element.SetAttribute("use_cascading_fade", c.attribute);
        const qvl_ptr<qvl_clip> clip = make_clip();
        clip->set_cascading_fade(c.before);
        clip->load_xml(&element, qvl_widgetregistry::instance()->new_load_offset());
        EXPECT_EQ(clip->cascading_fade(), c.after) << (c.attribute ? c.attribute : "absent") << " " << c.before;
    }
}

TEST_F(clip_xml, the_same_movie_is_found_through_the_home_folder)
{
    const char* home = std::getenv("HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned.
    const std::string previous_home = home ? home : "";
    setenv("HOME", media_folder.c_str(), 1);
    const qvl_ptr<qvl_clip> clip = make_clip();
    clip->load_media(write_picture("home.png", colour(2)), false);
    write_picture("other.png", colour(4));
    // The second path matches only once "." and ".." are resolved, and this test creates no folder
    // x. The third names a picture that exists but is another one, and the last shows that an
    // equal file name without its folder is not enough.
    const struct {
        const char* movie;
        bool same;
    } cases[] = {{"~/home.png", true}, {"~/./x/../home.png", true}, {"~/other.png", false}, {"home.png", false}};
    for (const auto& c : cases) {
        TiXmlElement element("Clip");
        element.SetAttribute("movie", c.movie);
        EXPECT_EQ(clip->xml_is_same_movie(element), c.same) << c.movie;
    }
    // A clip without a medium has no movie to match, even against an element that names one.
    EXPECT_FALSE(make_clip()->xml_is_same_movie(saved(clip)));
    setenv("HOME", previous_home.c_str(), 1);
}
