#include "tests/mixer/patch_fixture.h"

#include "core/qvl_globals.h"
#include "core/qvl_resources.h"
#include "core/qvl_show_state.h"
#include "core/qvl_utils.h"
#include "core/qvl_xml_text.h"
#include "io/qvl_addressresolver.h"
#include "media/qvl_clip.h"
#include "mixer/qvl_dialog_replacepatch.h"
#include "mixer/qvl_layer.h"
#include "mixer/qvl_patch.h"
#include "mixer/qvl_set.h"
#include "mixer/qvl_track.h"
#include "mixer/qvl_trackmanager.h"
#include "tests/support/qvl_expect_dialog.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_oscmessage.h"
#include "widgets/qvl_widgetregistry.h"

#include <tinyxml.h>
#include <wx/choice.h>
#include <wx/filefn.h>
#include <wx/spinctrl.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

using namespace qvl_test_colours;

namespace {


void write_file(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// A patch of no tracks as other programs write them.
std::string small_patch(const std::string& title, const std::string& more = "")
{
    return "<QuorvellePatch_V2_0 title=\"" + title + "\"" + more + "/>";
}

std::string set_text(const std::string& patches)
{
    return "<QuorvelleSet_V2_0>" + patches + "</QuorvelleSet_V2_0>";
}

// A set of that many small patches.
std::string small_set(int64_t count)
{
    std::string patches;
    for (int64_t i = 0; i < count; ++i)
        patches += small_patch("p" + std::to_string(i));
    return set_text(patches);
}

int64_t nodes_of(const std::string& text)
{
    TiXmlDocument document;
    document.Parse(text.c_str());
    return document.RootElement() ? xml_nodes_of(*document.RootElement()) : 0;
}

class set_test : public qvl_patch_test {
protected:
    // Patches of no tracks with these titles, appended to the set.
    void add_patches(std::initializer_list<const char*> titles)
    {
        std::string patches;
        for (const char* title : titles)
            patches += small_patch(title);
        add_set_text(set_text(patches));
    }

    void add_set_text(const std::string& text)
    {
        const std::string path = resources->folder() + "/patches.qvs";
        write_file(path, text);
        ASSERT_TRUE(set->add_set_file(path));
    }

    // The operator makes a new patch of one track, named "new", with the
    // current patch's question answered "New" when there is one.
    void create_new_patch()
    {
        wxString offered;
        if (set->current_patch()) {
            wxTEST_DIALOG(set->create_patch(1), answer_replace_question(qvl_dialog_replacepatch::mode_new, 0),
                          wxExpectModal<wxTextEntryDialog>(offered, "new"));
        } else {
            wxTEST_DIALOG(set->create_patch(1), wxExpectModal<wxTextEntryDialog>(offered, "new"));
        }
    }

    // The operator makes a patch of one track that replaces the one at
    // the position.
    void replace_patch(int position)
    {
        ASSERT_TRUE(set->patch_at(position));
        set->select_patch(set->patch_at(position));
        wxTEST_DIALOG(set->create_patch(1), answer_replace_question(qvl_dialog_replacepatch::mode_replace, position));
    }

    // A set of a patch "filler" and a patch "small" of no tracks whose file
    // holds only a few elements and attributes (or bytes) less than a set
    // file may: room for a small patch, not for one of a track.
    std::string set_near_the_most_nodes()
    {
        const std::string start = "<QuorvellePatch_V2_0 title=\"filler\"><Track><listbox_mode>";
        const std::string end = "</listbox_mode></Track></QuorvellePatch_V2_0>" + small_patch("small");
        set->clear();
        add_set_text(set_text(start + end));
        const int64_t spare_nodes = 40;
        const int64_t choices = (qvl_set::most_nodes - nodes_of(set->document_text()) - spare_nodes) / 2;
        std::string filler = start;
        for (int64_t i = 0; i < choices; ++i)
            filler += "<Choice2 value=\"1\"/>";
        set->clear();
        return set_text(filler + end);
    }

    std::string set_near_the_most_bytes()
    {
        const auto with_note = [](size_t length) {
            return set_text(small_patch("filler", " note=\"" + std::string(length, 'n') + "\"") +
                            small_patch("small"));
        };
        set->clear();
        add_set_text(with_note(0));
        const size_t spare_bytes = 2000;
        const size_t note = largest_xml_file - set->document_text().size() - spare_bytes;
        set->clear();
        return with_note(note);
    }

    static qvl_expect_dialog<qvl_dialog_replacepatch> answer_replace_question(int mode, int position)
    {
        return qvl_expect_dialog<qvl_dialog_replacepatch>([mode, position](qvl_dialog_replacepatch* dialog) {
            dialog->mode_choice->SetSelection(mode);
            dialog->patch_number->SetValue(position);
            return wxID_OK;
        });
    }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (const qvl_ptr<qvl_patch>& patch : set->patches())
            result.push_back(patch->title().utf8_string());
        return result;
    }

    // The frame steps of a set loaded in steps, until it loaded or was
    // refused.
    void finish_set_steps()
    {
        EXPECT_TRUE(qvl_run_events_until([this] {
            set->update();
            return !set->loading_in_steps();
        }));
    }

    // One frame of the set, the clock moved on by the milliseconds.
    void frame(int64_t milliseconds)
    {
        global_clock += milliseconds;
        set->draw();
    }

    // The position of the current patch, -1 for none.
    int played() const
    {
        const qvl_ptr<qvl_patch>& patch = set->current_patch();
        return patch ? patch->index() : -1;
    }

    void forget_played() { set->select_patch(qvl_ptr<qvl_patch>()); }

    void send_osc(const qvl_oscmessage& message)
    {
        qvl_use<qvl_addressresolver> resolver;
        const qvl_ptr<qvl_widget> target = resolver->resolve("/qvl/set");
        ASSERT_EQ(target.get(), set);
        EXPECT_TRUE(target->on_osc(message, ""));
    }
};

} // namespace

TEST_F(set_test, a_saved_set_holds_the_environment_and_the_patches_and_loads_back_to_the_same_bytes)
{
    build_show(2);
    show_colour(0, 0, red);
    show_colour(1, 0, blue);
    mix_tracks();
    wxString offered;
    for (const char* title : {"intro", "untitled", "007"})
        wxTEST_DIALOG(set->create_patch(2), wxExpectModal<wxTextEntryDialog>(offered, title));
    ASSERT_EQ(set->patch_count(), 3u);
    set->patch_at(1)->set_title("");
    set->renumber();
    const std::string path = resources->folder() + "/show.qvs";
    ASSERT_TRUE(set->save_set_file(path));
    const std::string first = qvl_read_file(path);

    TiXmlDocument document;
    document.Parse(first.c_str());
    ASSERT_FALSE(document.Error());
    EXPECT_EQ(first.rfind("<?xml", 0), std::string::npos) << "no XML declaration";
    const TiXmlElement* root = document.RootElement();
    ASSERT_STREQ(root->Value(), "QuorvelleSet_V2_0");
    const TiXmlElement* environment = root->FirstChildElement();
    ASSERT_STREQ(environment->Value(), "Environment");
    EXPECT_TRUE(environment->FirstChildElement("Tracks"));
    EXPECT_TRUE(environment->FirstChildElement("Render"));
    std::vector<std::string> stored_titles;
    for (const TiXmlElement* patch = root->FirstChildElement("QuorvellePatch_V2_0"); patch;
         patch = patch->NextSiblingElement("QuorvellePatch_V2_0")) {
        for (const char* attribute : {"fade_in_mode", "fade_in_time", "keep_running", "title"})
            EXPECT_TRUE(patch->Attribute(attribute)) << attribute;
        EXPECT_TRUE(patch->FirstChildElement("Track")->FirstChildElement("PreviewPic"));
        stored_titles.push_back(patch->Attribute("title"));
    }
    EXPECT_EQ(stored_titles, (std::vector<std::string>{"intro", "1", "2"}));

    set->clear();
    ASSERT_EQ(set->patch_count(), 0u);
    ASSERT_TRUE(set->load_set_file(path));
    EXPECT_EQ(titles(), (std::vector<std::string>{"intro", "1", "2"}));
    const std::string second_path = resources->folder() + "/again.qvs";
    ASSERT_TRUE(set->save_set_file(second_path));
    EXPECT_EQ(qvl_read_file(second_path), first);
}

TEST_F(set_test, values_and_osc_numbers_play_a_patch_at_once_or_after_the_delay)
{
    build_show(2);
    add_patches({"a", "b", "c", "d"});
    global_clock = 1000;
    qvl_oscmessage three{"/qvl/set", {int32_t(3)}};
    send_osc(three);
    frame(40);
    EXPECT_EQ(played(), 2) << "an OSC number counts from 1 and plays with the next frame";

    for (const qvl_oscmessage& message : {qvl_oscmessage{"/qvl/set", {1.0f}}, qvl_oscmessage{"/qvl/set", {}}}) {
        SCOPED_TRACE(message.arguments.size());
        forget_played();
        send_osc(message);
        frame(40);
        frame(10);
        EXPECT_EQ(played(), -1) << "50 ms have not passed";
        frame(1);
        EXPECT_EQ(played(), 0);
        // The same delayed request again is dropped, a third one plays again.
        forget_played();
        send_osc(message);
        frame(51);
        EXPECT_EQ(played(), -1);
        send_osc(message);
        frame(51);
        EXPECT_EQ(played(), 0);
        send_osc(qvl_oscmessage{"/qvl/set", {int32_t(4)}});
        frame(1);
    }
}

// A time master's clock request sets the clock back (or its hold ends and
// the clock goes back to the program's own) while a patch waits for its
// delay: the patch waits the rest of its delay on the clock set back, where
// it waited for the clock to come back to the time it was asked at.
TEST_F(set_test, a_patch_asked_for_before_the_clock_goes_back_plays_after_the_rest_of_its_delay)
{
    build_show(2);
    add_patches({"a", "b", "c", "d"});
    global_clock = 2147483647;
    send_osc(qvl_oscmessage{"/qvl/set", {1.0f}});
    frame(40);
    global_clock = 1000;
    frame(0);
    frame(10);
    EXPECT_EQ(played(), -1) << "50 ms have not passed";
    frame(1);
    EXPECT_EQ(played(), 0);
}

TEST_F(set_test, values_outside_every_position_ask_for_no_patch_or_the_first)
{
    build_show(2);
    add_patches({"a", "b", "c"});
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        int played;
    } cases[] = {
        {std::nanf(""), 0}, {-inf, 0}, {-5, 0}, {1e30f, -1}, {inf, -1}, {2.0f / 128, 1}, {1.5f, 1}, {3, -1},
    };
    global_clock = 1000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        forget_played();
        set->set_value(c.value);
        frame(100);
        EXPECT_EQ(played(), c.played);
        // Another patch (or a repeat of it, dropped), so that the next
        // request is no repeat.
        set->set_value(2);
        frame(1);
    }
}

// The first patch was played last, then another set replaced the set: a
// request for its first patch plays it, for it is no repeat of the patch
// that went with the set before.
TEST_F(set_test, the_first_patch_of_a_set_loaded_after_the_first_patch_played_plays_when_asked)
{
    build_show(2);
    add_patches({"a", "b"});
    const std::string path = resources->folder() + "/next.qvs";
    ASSERT_TRUE(set->save_set_file(path));
    global_clock = 1000;
    set->set_value(0);
    frame(51);
    ASSERT_EQ(played(), 0);
    ASSERT_TRUE(set->load_set_file(path));
    forget_played();
    set->set_value(0);
    frame(51);
    EXPECT_EQ(played(), 0);
}

TEST_F(set_test, a_file_that_is_no_set_leaves_the_open_set_as_it_was)
{
    build_show(2);
    add_patches({"keep", "me"});
    const struct {
        const char* text;
        const char* message_start;
    } cases[] = {
        {"not xml at all", "Cannot load set: "},
        {"<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"x\">", "Cannot load set: "},
        {"<OtherRoot><QuorvellePatch_V2_0 title=\"x\"/></OtherRoot>", "Version should be QuorvelleSet_V2_0"},
        {"", "Cannot load set: "},
    };
    const std::string path = resources->folder() + "/bad.qvs";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        write_file(path, c.text);
        for (bool replace : {true, false}) {
            qvl_recorded_log log;
            EXPECT_FALSE(replace ? set->load_set_file(path) : set->add_set_file(path));
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_EQ(log.texts()[0].rfind(c.message_start, 0), 0u) << log.texts()[0];
            EXPECT_EQ(titles(), (std::vector<std::string>{"keep", "me"}));
        }
    }
    // Nesting deep enough to exhaust the parser's stack, and text that ends
    // inside a UTF-8 sequence (the parser read past its end).
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    const std::string unfinished_utf8 =
        qvl_source_file("fuzz/corpus/set_fuzz/unfinished_utf8.qvs");
    ASSERT_FALSE(unfinished_utf8.empty());
    for (const std::string& text : {"<QuorvelleSet_V2_0>" + deep, unfinished_utf8}) {
        write_file(path, text);
        qvl_recorded_log log;
        EXPECT_FALSE(set->load_set_file(path));
        EXPECT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(titles(), (std::vector<std::string>{"keep", "me"}));
    }
}

// A set is read and checked whole before the open one goes: a number no
// set holds, in its tracks, its output stage or deep inside a patch, a
// patch whose settings cannot be read, a whole number that is none (which
// TinyXML would read in part), more patches or layers than a set holds,
// more tracks in a patch than a set holds, more elements and attributes
// than its load copies within a frame's time, binary data and a file above
// the size bound are refused with the file's name and the reason, and the
// open set with its tracks and output stage stays as it was.
TEST_F(set_test, a_damaged_set_is_refused_whole_with_its_name_and_the_open_set_stays)
{
    build_show(2);
    show_colour(0, 0, red);
    mix_tracks();
    wxString offered;
    for (const char* title : {"keep", "me"})
        wxTEST_DIALOG(set->create_patch(1), wxExpectModal<wxTextEntryDialog>(offered, title));
    const std::string good_path = resources->folder() + "/good.qvs";
    ASSERT_TRUE(set->save_set_file(good_path));
    const std::string good = qvl_read_file(good_path);
    const auto replaced = [&good](const std::string& from, const std::string& to) {
        std::string text = good;
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    const auto many_patches = [](int64_t count) {
        std::string text = "<QuorvelleSet_V2_0>";
        for (int64_t i = 0; i < count; ++i)
            text += "<QuorvellePatch_V2_0 fade_in_mode=\"Plain\" fade_in_time=\"0\" keep_running=\"0\" title=\"p\" />";
        return text + "</QuorvelleSet_V2_0>";
    };
    const auto repeated = [](const std::string& element, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += element;
        return text;
    };
    std::string layers;
    for (int i = 0; i < 9; ++i)
        layers += "<Layer positioninstack=\"" + std::to_string(i % 8) + "\" clipid=\"10\"/>";
    const std::string nine_layers =
        "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"p\"><Track>" + layers + "</Track></QuorvellePatch_V2_0></QuorvelleSet_V2_0>";
    const std::string path = resources->folder() + "/damaged.qvs";
    const std::string named = "Cannot load set: " + path + ": ";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"a track's value", replaced("<Track Value=\"1\"", "<Track Value=\"-5e6\""),
         named + "the number Value=\"-5e6\" of Track lies outside what a set can hold (-1000000 to 1000000)"},
        {"a slider's range in a patch", replaced("<Slider value=\"1\"", "<Slider value=\"1\" hival=\"1e30\""),
         named + "the number hival=\"1e30\" of Slider lies outside what a set can hold (-1000000 to 1000000)"},
        {"a clip's scale in a patch", replaced("scale=\"1\"", "scale=\"2e6\""),
         named + "the number scale=\"2e6\" of Clip lies outside what a set can hold (-1000000 to 1000000)"},
        {"a patch's fade-in time", replaced("fade_in_time=\"", "fade_in_time=\"x"),
         named + "patch 1 (\"keep\"): its fade_in_time is not a whole number"},
        {"a fade-in time beyond every whole number", replaced("fade_in_time=\"", "fade_in_time=\"1e308\" was=\""),
         named + "fade_in_time=\"1e308\" of QuorvellePatch_V2_0 is no whole number"},
        {"a fade-in time longer than a patch fades", replaced("fade_in_time=\"", "fade_in_time=\"30001\" was=\""),
         named + "the number fade_in_time=\"30001\" of QuorvellePatch_V2_0 lies outside what a set can hold (0 to "
                 "30000)"},
        {"a layer's place beyond the slots",
         replaced("positioninstack=\"", "positioninstack=\"99999999999999999999\" was=\""),
         named + "the number positioninstack=\"99999999999999999999\" of Layer lies outside what a set can hold (-33 "
                 "to 7)"},
        {"a layer without its clip", replaced("clipid=\"", "clipid=\"\" was=\""),
         named + "clipid=\"\" of Layer is no whole number"},
        {"more patches than a set holds", many_patches(qvl_set::most_patches + 1),
         named + "it holds more than 1000 patches"},
        {"more layers than a track holds", nine_layers, named + "it holds more than 8 layers in one track of a patch"},
        {"more tracks in a patch than a set holds",
         "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"p\">" +
             repeated("<Track/>", static_cast<int>(qvl_set::most_patch_tracks) + 1) +
             "</QuorvellePatch_V2_0></QuorvelleSet_V2_0>",
         named + "it holds more than 16 tracks in one patch"},
        {"a layer's blend mode given 125,001 times",
         replaced("<listbox_mode>", "<listbox_mode>" + repeated("<Choice2 value=\"1\"/>", 125001)),
         named + "it holds more than 250000 elements and attributes together"},
        {"the fuzz seed", qvl_source_file("fuzz/corpus/set_fuzz/out_of_range.qvs"),
         named + "the number loval=\"1e+30\" of Slider lies outside what a set can hold (-1000000 to 1000000)"},
        {"binary junk", qvl_source_file("fuzz/corpus/set_fuzz/binary_junk.qvs"),
         named + "it holds binary data, not XML text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(path, c.text);
        for (bool replace : {true, false}) {
            const std::string before = set->document_text();
            // Every report shows: the counts of earlier cases start again.
            set_setting("/stability/", "allerrcount", 0);
            qvl_recorded_log log;
            // A large file's load goes on in frame steps, which refuse it.
            if (replace)
                set->load_set_file(path);
            else
                EXPECT_FALSE(set->add_set_file(path));
            finish_set_steps();
            EXPECT_EQ(log.texts(), std::vector<std::string>{c.message});
            EXPECT_EQ(set->document_text(), before);
            EXPECT_EQ(titles(), (std::vector<std::string>{"keep", "me"}));
        }
    }
}

// Import Set while a large set loads in frame steps is refused, naming the
// file: the set that loads would replace the patches it imported. Once the
// set loaded, the import adds to it.
TEST_F(set_test, an_import_while_a_set_loads_in_frame_steps_is_refused_until_it_loaded)
{
    build_show(2);
    add_patches({"keep"});
    const std::string large = resources->folder() + "/large.qvs";
    std::string text = small_set(2);
    text.insert(text.find('>') + 1, "<!--" + std::string(size_t(2) << 20, 'x') + "-->");
    write_file(large, text);
    const std::string one = resources->folder() + "/one.qvs";
    write_file(one, small_set(1));
    set->load_set_file(large);
    ASSERT_TRUE(set->loading_in_steps());
    qvl_recorded_log log;
    EXPECT_FALSE(set->add_set_file(one));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Cannot import set " + one +
                                                    ": a set is still loading and would replace the patches "
                                                    "imported now. Import it once the set has loaded."});
    finish_set_steps();
    EXPECT_EQ(titles(), (std::vector<std::string>{"p0", "p1"}));
    EXPECT_TRUE(set->add_set_file(one));
    EXPECT_EQ(titles(), (std::vector<std::string>{"p0", "p1", "p0"}));
}

// A valid set of one large comment above the size bound is refused by its
// size, before its text takes memory.
TEST_F(set_test, a_set_above_the_size_bound_is_refused_unread)
{
    build_show(2);
    add_patches({"keep"});
    const std::string path = resources->folder() + "/large.qvs";
    write_file(path, "<QuorvelleSet_V2_0><!--");
    std::filesystem::resize_file(path, size_t(50) << 20);
    std::ofstream(path, std::ios::binary | std::ios::app) << "--></QuorvelleSet_V2_0>";
    qvl_recorded_log log;
    const size_t growth = qvl_peak_memory_growth([&] { EXPECT_FALSE(set->load_set_file(path)); });
    EXPECT_LT(growth, size_t(8) << 20);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Cannot load set: " + path + ": it is larger than 32 MB"});
    EXPECT_EQ(titles(), (std::vector<std::string>{"keep"}));
}

TEST_F(set_test, a_set_with_an_environment_only_changes_nothing_and_an_import_appends)
{
    build_show(2);
    add_patches({"a", "b", "c", "d", "e"});
    const std::string path = resources->folder() + "/more.qvs";
    write_file(path, "<QuorvelleSet_V2_0><Environment><Tracks/></Environment></QuorvelleSet_V2_0>");
    qvl_recorded_log log;
    EXPECT_TRUE(set->add_set_file(path));
    EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    write_file(path, "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"x\"/><QuorvellePatch_V2_0 title=\"\"/>"
                     "<QuorvellePatch_V2_0 title=\"0\"/></QuorvelleSet_V2_0>");
    EXPECT_TRUE(set->add_set_file(path));
    EXPECT_EQ(titles(), (std::vector<std::string>{"a", "b", "c", "d", "e", "x", "6", "7"}));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(set_test, a_truncated_last_set_is_kept_aside_and_the_next_shutdown_writes_a_loadable_one)
{
    build_show(2);
    const std::string last = (user_data_folder() + qvl_set::last_set_name).utf8_string();
    const std::string truncated = "<QuorvelleSet_V2_0><Environment><Tracks>";
    write_file(last, truncated);
    qvl_recorded_log log;
    set->load_default_set();
    EXPECT_EQ(set->patch_count(), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(qvl_read_file(last + ".bad"), truncated);
    EXPECT_FALSE(wxFileExists(last));

    add_patches({"a"});
    {
        qvl_show_state state;
        state.add({wxString::FromUTF8(last), qvl_set::last_set_kept, [this] { return set->last_set_key(); },
                   [this] { return set->last_set_text(); }});
        state.write_now(std::chrono::seconds(10));
    }
    set->clear();
    set->load_default_set();
    EXPECT_EQ(titles(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(log.lines.size(), 1u);

    // No last set at all: an empty set and no message.
    wxRemoveFile(last);
    set->clear();
    set->load_default_set();
    EXPECT_EQ(set->patch_count(), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
}

// The patch that plays after it left the set is kept in the last set apart
// from its patches while the set's bounds leave room for it, and the last set
// loads back with it, which then plays again, or without it.
TEST_F(set_test, the_patch_that_plays_apart_from_the_set_is_kept_within_the_sets_bounds)
{
    build_show(2);
    const std::string one = resources->folder() + "/one.qvs";
    const std::string most = resources->folder() + "/most.qvs";
    write_file(one, small_set(1));
    write_file(most, small_set(qvl_set::most_patches));
    const auto last_set = [this] {
        std::optional<std::string> text;
        while (!(text = set->last_set_text())) {
        }
        return *text;
    };
    const auto kept_apart = [](const std::string& text) {
        TiXmlDocument document;
        wxString problem;
        EXPECT_TRUE(qvl_set::parse_set(text, document, problem)) << problem;
        const TiXmlElement* root = document.RootElement();
        return root && root->FirstChildElement(qvl_set::playing_outside_element) != nullptr;
    };
    ASSERT_TRUE(set->load_set_file(one));
    global_clock = 1000;
    set->set_value(0);
    frame(51);
    ASSERT_EQ(set->playing_index(), 0);
    ASSERT_TRUE(set->load_set_file(most));
    EXPECT_FALSE(kept_apart(last_set())) << "a set of the most patches leaves no room";
    ASSERT_TRUE(set->load_set_file(one));
    const std::string text = last_set();
    EXPECT_TRUE(kept_apart(text));
    EXPECT_EQ(set->playing_index(), qvl_set::none) << "the patch that plays is not the set's";

    write_file((user_data_folder() + qvl_set::last_set_name).utf8_string(), text);
    set->clear();
    set->load_default_set();
    ASSERT_EQ(set->patch_count(), 1u);
    set->play_restored_patch();
    EXPECT_EQ(last_set(), text) << "the start plays it again, and the last set keeps it";
}

TEST_F(set_test, a_save_that_cannot_be_written_reports_and_leaves_the_old_file)
{
    build_show(2);
    add_patches({"a", "b"});
    const std::string path = resources->folder() + "/kept.qvs";
    const std::string old = "<QuorvelleSet_V2_0 note=\"the old file\"/>";
    write_file(path, old);
    ASSERT_GT(set->document_text().size(), 64u);
    {
        qvl_recorded_log log;
        {
            const qvl_file_size_limit limit(64);
            EXPECT_FALSE(set->save_set_file(path));
        }
        int reports = 0;
        for (const std::string& line : log.texts())
            reports += line.rfind("Cannot save set", 0) == 0;
        EXPECT_EQ(reports, 1) << "reported once";
    }
    EXPECT_EQ(qvl_read_file(path), old);
}

TEST_F(set_test, a_dropped_patch_takes_the_place_of_its_target_and_undo_steps_back)
{
    build_show(2);
    const struct {
        int moved;
        int target;
        std::vector<std::string> order;
    } cases[] = {
        {0, 2, {"p0", "p1", "p2", "p3"}},
        {3, 1, {"p0", "p1", "p2", "p3"}},
    };
    const std::vector<std::vector<std::string>> expected = {{"p1", "p2", "p0", "p3"}, {"p0", "p3", "p1", "p2"}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        set->clear();
        add_patches({"p0", "p1", "p2", "p3"});
        set->move_patch(set->patch_at(cases[i].moved), set->patch_at(cases[i].target));
        EXPECT_EQ(titles(), expected[i]);
        set->undo();
        EXPECT_EQ(titles(), cases[i].order) << "undo restores the order";
        set->redo();
        EXPECT_EQ(titles(), expected[i]);
    }
}

TEST_F(set_test, a_hand_written_set_of_clips_and_layers_loads_plays_and_saves_as_written)
{
    build_show(2);
    // A set whose previews are red, given back to the texture pool.
    show_colour(0, 0, red);
    show_colour(1, 0, red);
    mix_tracks();
    wxString offered;
    wxTEST_DIALOG(set->create_patch(2), wxExpectModal<wxTextEntryDialog>(offered, "red"));
    set->clear();
    qvl_widgetregistry::instance()->delete_queued();

    // As another program writes them: Clip and Layer only, no preview, and
    // only some of the settings.
    const std::vector<unsigned char> picture(16 * 16 * 4, 200);
    ASSERT_TRUE(save_png(16, 16, picture.data(), resources->folder() + "/grey.png", 4));
    const auto hand_written = [](const char* settings, int id) {
        return std::string("<QuorvellePatch_V2_0 ") + settings + "><Track><Clip movie=\"grey.png\"><InnerWidget id=\"" +
               std::to_string(id) + "\"/></Clip><Layer clipid=\"" + std::to_string(id) +
               "\" positioninstack=\"0\"/></Track></QuorvellePatch_V2_0>";
    };
    const std::vector<std::string> written = {hand_written("title=\"Intro\" fade_in_time=\"500\"", 101),
                                              hand_written("title=\"Verse\" keep_running=\"0\"", 201),
                                              hand_written("title=\"Chorus\"", 301)};
    std::string text = "<QuorvelleSet_V2_0>";
    for (const std::string& patch : written)
        text += patch;
    const std::string path = resources->folder() + "/other.qvs";
    write_file(path, text + "</QuorvelleSet_V2_0>");
    qvl_recorded_log log;
    ASSERT_TRUE(set->load_set_file(path));
    EXPECT_TRUE(log.lines.empty()) << log.lines[0].utf8_string();
    ASSERT_EQ(set->patch_count(), 3u);

    // Each patch shows its own colour, not the red of the set before.
    qvl_offscreen_target target(100, 100);
    for (const qvl_ptr<qvl_patch>& patch : set->patches()) {
        SCOPED_TRACE(patch->title().utf8_string());
        EXPECT_FALSE(patch->has_preview());
        target.bind();
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        qvl_view_box(0, 1, 0, 1);
        glDisable(GL_DEPTH_TEST);
        patch->draw_in_set(false);
        const qvl_rgba shown = target.pixel(25, 50); // left of the play button, above the title
        EXPECT_FALSE(colours_near(red, shown, 40));
        EXPECT_TRUE(colours_near({64, 64, 77, 255}, shown, 2));
        manager->load_patch(patch, manager->tracks()[0]);
        const qvl_ptr<qvl_layer> layer = manager->tracks()[0]->layer_at(0);
        ASSERT_TRUE(layer);
        ASSERT_TRUE(layer->get_clip());
        EXPECT_TRUE(layer->get_clip()->get_media()) << "the patch plays its picture";
    }

    const std::string saved_path = resources->folder() + "/saved.qvs";
    ASSERT_TRUE(set->save_set_file(saved_path));
    TiXmlDocument saved;
    saved.Parse(qvl_read_file(saved_path).c_str());
    ASSERT_FALSE(saved.Error());
    const TiXmlElement* patch = saved.RootElement()->FirstChildElement(qvl_patch::element_name);
    for (const std::string& original : written) {
        ASSERT_TRUE(patch);
        TiXmlDocument expected;
        expected.Parse(original.c_str());
        EXPECT_EQ(text_of(*patch), text_of(*expected.RootElement()));
        patch = patch->NextSiblingElement(qvl_patch::element_name);
    }
}

// Every change that makes the set larger is checked against the bounds of
// its file before it is made: one that would take the set beyond them (the
// most patches, elements and attributes, or bytes a set file holds) is
// refused with a message that names the bound, and the set stays as it
// was; the same change within them is made. The set is filled to just
// below each bound with patches of other programs, calibrated on the
// set's own file.
TEST_F(set_test, a_change_that_would_take_the_set_beyond_its_bounds_is_refused_naming_the_bound)
{
    build_show(2);
    show_colour(0, 0, red);
    mix_tracks();
    const std::string one_patch_path = resources->folder() + "/one.qvs";
    write_file(one_patch_path, set_text(small_patch("imported")));
    const std::string most_patches = small_set(qvl_set::most_patches);
    const std::string one_less = small_set(qvl_set::most_patches - 1);
    const std::string most_nodes = set_near_the_most_nodes();
    const std::string most_bytes = set_near_the_most_bytes();
    const std::string with_it = ": with it, the set's file would be refused as it loads (";
    const std::string what_to_do = "). Delete patches first, or save the set and start a new one.";
    const std::string import = "Cannot import set " + one_patch_path + with_it;
    const std::string patches = "it holds more than 1000 patches";
    const std::string nodes = "it holds more than 250000 elements and attributes together";
    const std::string bytes = "it is larger than 32 MB";
    const struct {
        const char* name;
        const std::string& set;
        std::function<void()> change;
        // Empty where the change is made.
        std::string refusal;
    } cases[] = {
        {"Create Patch at the most patches", most_patches, [&] { create_new_patch(); },
         "Cannot add the patch \"new\"" + with_it + patches + what_to_do},
        {"Import Set at the most patches", most_patches, [&] { set->add_set_file(one_patch_path); },
         import + patches + what_to_do},
        {"Create Patch one below the most patches", one_less, [&] { create_new_patch(); }, ""},
        {"Import Set one below the most patches", one_less, [&] { set->add_set_file(one_patch_path); }, ""},
        {"Create Patch near the most elements and attributes", most_nodes, [&] { create_new_patch(); },
         "Cannot add the patch \"new\"" + with_it + nodes + what_to_do},
        {"a patch of a track replacing a small one near the most elements and attributes", most_nodes,
         [&] { replace_patch(1); }, "Cannot replace patch \"small\"" + with_it + nodes + what_to_do},
        {"Import Set of a small patch near the most elements and attributes", most_nodes,
         [&] { set->add_set_file(one_patch_path); }, ""},
        {"Create Patch near the most bytes", most_bytes, [&] { create_new_patch(); },
         "Cannot add the patch \"new\"" + with_it + bytes + what_to_do},
        {"a patch of a track replacing a small one near the most bytes", most_bytes, [&] { replace_patch(1); },
         "Cannot replace patch \"small\"" + with_it + bytes + what_to_do},
        {"Import Set of a small patch near the most bytes", most_bytes, [&] { set->add_set_file(one_patch_path); },
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set->clear();
        add_set_text(c.set);
        set->select_patch(qvl_ptr<qvl_patch>());
        const std::string before = set->document_text();
        const std::vector<std::string> titles_before = titles();
        set_setting("/stability/", "allerrcount", 0);
        qvl_recorded_log log;
        c.change();
        if (c.refusal.empty()) {
            EXPECT_TRUE(log.lines.empty()) << log.texts()[0];
            EXPECT_EQ(set->patch_count(), titles_before.size() + 1);
            continue;
        }
        EXPECT_EQ(log.texts(), std::vector<std::string>{c.refusal});
        EXPECT_EQ(titles(), titles_before);
        // Not compared by EXPECT_EQ, whose report of texts of 32 MB that
        // differ takes gigabytes.
        EXPECT_TRUE(set->document_text() == before) << "the set changed";
    }
}

// The growth checks count the set's file from its patches without printing
// it: the bytes and the elements and attributes they count are those of the
// file the writer writes, for patches the program made (with their preview
// pictures), titles typed with characters the file escapes, and patches of
// other programs with text and character data of several lines.
TEST_F(set_test, the_counted_size_of_the_set_is_that_of_its_written_file)
{
    build_show(2);
    show_colour(0, 0, red);
    mix_tracks();
    const auto counted_as_written = [this] {
        const std::string text = set->document_text();
        return set->written_size() == std::make_pair(text.size(), nodes_of(text));
    };
    EXPECT_TRUE(counted_as_written()) << "an empty set";
    create_new_patch();
    create_new_patch();
    EXPECT_TRUE(counted_as_written()) << "patches made by the program";
    set->patch_at(1)->set_title(wxString::FromUTF8("<\"Intro\" & Verse> \u00e9t\u00e9"));
    EXPECT_TRUE(counted_as_written()) << "a title that the file escapes";
    add_set_text(set_text("<QuorvellePatch_V2_0 title=\"lines\"><Track>first\nsecond<Layer clipid=\"1\" "
                          "positioninstack=\"0\"><![CDATA[one\ntwo\nthree]]></Layer></Track>"
                          "</QuorvellePatch_V2_0>" +
                          small_patch("small")));
    EXPECT_TRUE(counted_as_written()) << "patches of other programs";
}

// A save whose file the set's reader would refuse (here a title typed into
// a patch of a set near the byte bound) writes nothing: Save Set and the
// last set written at a stop report it with the file and the bound, say
// no success, and the file keeps what it held.
TEST_F(set_test, a_save_that_its_reader_would_refuse_is_reported_and_the_old_file_stays)
{
    build_show(2);
    add_set_text(set_near_the_most_bytes());
    set->patch_at(1)->set_title(wxString('t', 3000));
    const std::string chosen = resources->folder() + "/chosen.qvs";
    const std::string last = (user_data_folder() + qvl_set::last_set_name).utf8_string();
    const struct {
        const char* name;
        const std::string& file;
        std::function<void()> save;
        std::string said;
    } cases[] = {
        {"Save Set", chosen, [&] { EXPECT_FALSE(set->save_set_file(chosen)); },
         "Cannot save set " + chosen +
             ": its file would be refused as it loads (it is larger than 32 MB). The file keeps what it held: delete "
             "patches and save again."},
        {"the last set at a stop", last, [&] {
             qvl_show_state state;
             state.add({wxString::FromUTF8(last), qvl_set::last_set_kept, [this] { return set->last_set_key(); },
                        [this] { return set->last_set_text(); }});
             state.write_now(std::chrono::seconds(10));
         },
         "The show's state in " + last + " could not be taken (it is larger than 32 MB); the file keeps what it held."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string old = small_set(2);
        write_file(c.file, old);
        set_setting("/stability/", "allerrcount", 0);
        qvl_recorded_log log;
        c.save();
        EXPECT_EQ(log.texts(), std::vector<std::string>{c.said});
        EXPECT_EQ(qvl_read_file(c.file), old);
    }
}
