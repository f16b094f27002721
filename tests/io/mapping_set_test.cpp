/*
 * Checks that a mapping device keeps the same set of lines in its table in memory, in the settings
 * and in a file. Sets reach the device as an XML element through replace_mapping, from a file, or
 * from the settings when the device is constructed, and the tests then look at the table, the
 * stored element or both. Bounds are tried on both sides: too many lines refuse the whole set, a
 * number out of range drops its line alone, and either is named in the log.
 */
#include "core/qvl_utils.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_iotimer.h"
#include "io/qvl_scripttext.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <climits>
#include <map>
#include <string>

namespace {

class mapping_set_test : public qvl_io_test {
protected:
    // The stored set's lines as (keyA, keyB, receiver, delta).
    std::vector<std::tuple<int, int, std::string, double>> stored_lines(const wxString& path)
    {
        std::vector<std::tuple<int, int, std::string, double>> lines;
        // The element is a copy and the loop's pointers point into it, so it has to live as long
        // as the loop. The lines come out in their stored order.
        const TiXmlElement set = settings_->copy_element(path);
        for (const TiXmlElement* line = set.FirstChildElement("iomapline"); line;
             line = line->NextSiblingElement("iomapline")) {
            int a = 0;
            int b = 0;
            double delta = 0;
            line->QueryIntAttribute("keyA", &a);
            line->QueryIntAttribute("keyB", &b);
            line->QueryDoubleAttribute("delta", &delta);
            // Attribute returns null when the attribute is missing, and no std::string can be
            // built from null, so the stored lines must each have a receiver.
            lines.emplace_back(a, b, line->Attribute("receiver"), delta);
        }
        return lines;
    }

    // The receivers of the loaded lines of a key pair.
    std::vector<wxString> loaded_receivers(int key_a, int key_b) const
    {
        std::vector<wxString> receivers;
        // at throws for a pair without an entry, so this is for pairs that have been mapped. A
        // pair whose lines were removed keeps its entry and gives an empty list.
        for (const qvl_iomapline& line : keyboard_.mapping_table().at(key_a).at(key_b).lines)
            receivers.push_back(line.receiver);
        return receivers;
    }

    std::string file(const std::string& name) const { return resources_.folder() + "/" + name; }

    qvl_iokeyboard keyboard_;
};

} // namespace

TEST_F(mapping_set_test, replace_keeps_the_last_line_of_each_key_and_receiver_and_stores_the_set)
{
    // The key pair and the receiver together tell lines apart. The second line repeats 1, 5 and
    // /a, so its 0.9 replaces 0.2; /b under 1, 5 and /a under other keys are lines of their own.
    keyboard_.replace_mapping(qvl_lines({
        qvl_line(1, 5, "/a", qvl_iomapline::linear, 0.2),
        qvl_line(1, 5, "/a", qvl_iomapline::linear, 0.9),
        qvl_line(1, 5, "/b", qvl_iomapline::linear, 0.3),
        qvl_line(1, 6, "/a", qvl_iomapline::linear, 0.4),
        qvl_line(2, 5, "/a", qvl_iomapline::linear, 0.5),
    }));
    using stored = std::vector<std::tuple<int, int, std::string, double>>;
    EXPECT_EQ(stored_lines("/keyboardmappings/config0/"),
              (stored{{1, 5, "/a", 0.9}, {1, 5, "/b", 0.3}, {1, 6, "/a", 0.4}, {2, 5, "/a", 0.5}}));
    EXPECT_EQ(loaded_receivers(1, 5), (std::vector<wxString>{"/a", "/b"}));

    // Both lines of the pair go, from the table and from the settings. The empty table entry
    // remains, so has_mapping and has_lines answer differently.
    keyboard_.remove_key_mapping(1, 5);
    EXPECT_EQ(stored_lines("/keyboardmappings/config0/"), (stored{{1, 6, "/a", 0.4}, {2, 5, "/a", 0.5}}));
    EXPECT_TRUE(keyboard_.has_mapping(1, 5)) << "the entry stays";
    EXPECT_FALSE(keyboard_.has_lines(1, 5));
    EXPECT_TRUE(keyboard_.has_lines(1, 6));
    EXPECT_TRUE(keyboard_.has_lines(2, 5));
}

// A set of as many lines as a mapping file may hold, replaced as the IO
// dialog or a drop on a device map's key replaces it: every line is kept.
// What the replacing costs is measured in bench/mapping_set_bench.
TEST_F(mapping_set_test, a_set_of_the_most_lines_is_replaced_whole)
{
    std::vector<qvl_iomapline> lines;
    // Each line needs a key pair of its own, since equal pairs with one receiver would merge: 0
    // gives the pair 0, 0, then 1 gives 1, 0 and 2 gives 0, 1, up to 4999 with 1, 2499.
    for (int i = 0; i < int(qvl_iomapline::most_file_lines); ++i)
        lines.push_back(qvl_line(i % 2, i / 2, "/qvl/track/1/layer/1/opacity"));
    const TiXmlElement set = qvl_lines(lines);
    keyboard_.replace_mapping(set);
    EXPECT_EQ(stored_lines("/keyboardmappings/config0/").size(), size_t(qvl_iomapline::most_file_lines));
}

TEST_F(mapping_set_test, the_set_of_the_current_number_is_loaded_at_construction)
{
    // The number and the set must be in the settings before the timer is made, because its
    // constructor reads them.
    settings_->set_int("/timermappings/", "currentconfig", 3);
    TiXmlElement set("config3");
    qvl_line(0, qvl_iotimer::hourly, "/x").to_xml(set);
    settings_->set_children("/timermappings/config3/", set);
    qvl_iotimer timer;
    EXPECT_EQ(timer.current_config_path(), "/timermappings/config3/");
    EXPECT_TRUE(timer.has_lines(0, qvl_iotimer::hourly));

    // A damaged settings file's set beyond the bounds of a mapping file is
    // left out by name, and the device starts without lines.
    TiXmlElement scripted("config3");
    // Runs once past the bound and makes 257 lines. They share key pair and receiver and would
    // merge into one, so the refusal shows that lines are counted as they stand in the settings,
    // before any merging.
    for (int64_t i = 0; i <= qvl_iomapline::most_file_scripts; ++i) {
        qvl_iomapline line = qvl_line(0, qvl_iotimer::hourly, "/x");
        line.script = "var x = 1;";
        line.to_xml(scripted);
    }
    settings_->set_children("/timermappings/config3/", scripted);
    qvl_recorded_log log;
    qvl_iotimer damaged;
    EXPECT_FALSE(damaged.has_lines(0, qvl_iotimer::hourly));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].Find("/timermappings/config3/"), wxNOT_FOUND) << log.lines[0];
    EXPECT_NE(log.lines[0].Find("more than 256 mapping lines with a script"), wxNOT_FOUND) << log.lines[0];

    // A line beyond the range of a line is left out of the stored set by
    // its keys, and the other lines load.
    TiXmlElement one_beyond("config3");
    qvl_line(0, qvl_iotimer::hourly, "/x").to_xml(one_beyond);
    qvl_iomapline late = qvl_line(0, qvl_iotimer::daily, "/y", qvl_iomapline::linear);
    // Twice the longest time of 86400000 is 172800000, which the message writes as 1.728e+08.
    late.time = 2 * qvl_iomapline::longest_time;
    late.to_xml(one_beyond);
    settings_->set_children("/timermappings/config3/", one_beyond);
    qvl_recorded_log beyond_log;
    qvl_iotimer kept;
    EXPECT_TRUE(kept.has_lines(0, qvl_iotimer::hourly));
    EXPECT_FALSE(kept.has_lines(0, qvl_iotimer::daily));
    ASSERT_EQ(beyond_log.lines.size(), 1u);
    EXPECT_NE(beyond_log.lines[0].Find("The mapping line of keyA \"0\", keyB \"3\" to \"/y\" in the mapping set /timermappings/config3/ in the settings was left out: "
                                       "the number time=\"1.728e+08\""),
              wxNOT_FOUND)
        << beyond_log.lines[0];
    // The line left out is gone from the settings too, so the stored set has shrunk from two lines
    // to one.
    EXPECT_EQ(stored_lines("/timermappings/config3/").size(), 1u) << "the set stored is the set loaded";
}

// A set handed to the device (by the IO dialog or a drop on a map) of more
// lines than a mapping set holds is refused by the bound, and the set stays.
TEST_F(mapping_set_test, a_replacement_of_more_lines_than_a_set_holds_is_refused_and_the_set_stays)
{
    keyboard_.replace_mapping(qvl_lines({qvl_line(0, 1, "/kept")}));
    std::vector<qvl_iomapline> lines;
    // Makes 5001 lines, one more than the bound, each with a key of its own, so merging could not
    // bring the set back within it.
    for (int i = 0; i <= int(qvl_iomapline::most_file_lines); ++i)
        lines.push_back(qvl_line(1, i, "/r"));
    qvl_recorded_log log;
    EXPECT_FALSE(keyboard_.replace_mapping(qvl_lines(lines)));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "The mapping lines were not taken into the mapping set /keyboardmappings/config0/: it "
                            "holds more than 5000 mapping lines. Remove lines first.");
    // A refusal changes nothing: the old line is still in the table, the first new one is not, and
    // the settings hold one line.
    EXPECT_TRUE(keyboard_.has_lines(0, 1));
    EXPECT_FALSE(keyboard_.has_lines(1, 0));
    EXPECT_EQ(stored_lines("/keyboardmappings/config0/").size(), 1u);
}

TEST_F(mapping_set_test, lines_read_from_their_elements_keep_defaults_for_what_they_lack)
{
    // Types 1 and 2 carry no delta or time, so given values become 0, while type 4 keeps 0.25 and
    // 250. Keys that are missing, no number or too large for an int become -33, and nan and inf
    // become 0. Type 11 falls back to 1, which also turns the delta of 0.5 into 0. Unknown
    // attributes and the order of attributes do not matter.
    const struct {
        const char* element;
        int key_a;
        int key_b;
        const char* receiver;
        double delta;
        double time;
        int type;
    } cases[] = {
        {R"(<iomapline keyA="1" keyB="2" receiver="/r" delta="0.5" time="300" type="2"/>)", 1, 2, "/r", 0, 0, 2},
        {R"(<iomapline keyA="1" keyB="2" receiver="/r" delta="0.5" time="300" type="1"/>)", 1, 2, "/r", 0, 0, 1},
        {R"(<iomapline type="4" time="250" delta="0.25" keyB="7" keyA="0" other="x"/>)", 0, 7, "", 0.25, 250, 4},
        {R"(<iomapline keyA="x" keyB="99999999999" delta="nan" time="inf" type="3"/>)", -33, -33, "", 0, 0, 3},
        {R"(<iomapline keyA="5" keyB="6" type="11" delta="0.5"/>)", 5, 6, "", 0, 0, 1},
        {R"(<iomapline/>)", -33, -33, "", 0, 0, 1},
    };
    for (const auto& c : cases) {
        TiXmlDocument document;
        document.Parse(c.element);
        // Read alone, an element with bad numbers still gives a line with defaults. Loading a set
        // is stricter and leaves such a line out: type 11 gives 1 here, but no line from a file.
        const qvl_iomapline line = qvl_iomapline::from_xml(*document.RootElement());
        EXPECT_EQ(line.key_a, c.key_a) << c.element;
        EXPECT_EQ(line.key_b, c.key_b) << c.element;
        EXPECT_EQ(line.receiver, c.receiver) << c.element;
        EXPECT_EQ(line.delta, c.delta) << c.element;
        EXPECT_EQ(line.time, c.time) << c.element;
        EXPECT_EQ(line.type, c.type) << c.element;
    }
}

TEST_F(mapping_set_test, the_file_holds_the_stored_set_under_its_own_name)
{
    qvl_iomapline scripted = qvl_line(0, 97, "/qvl/track/1/layer/1/opacity", qvl_iomapline::linear, 0.1, 100);
    scripted.script = "x=1;";
    keyboard_.replace_mapping(qvl_lines({scripted, qvl_line(1, 13, "/b")}));
    ASSERT_TRUE(keyboard_.save_file(wxFileName(file("set.keyboardmappings"))));
    // The comparison is byte for byte, so it also fixes the indent and the order of the
    // attributes. A line without a script is written without that attribute, while delta and time
    // are written even when they are 0.
    EXPECT_EQ(qvl_read_file(file("set.keyboardmappings")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n"
              "<config0>\n"
              "    <iomapline keyA=\"0\" keyB=\"97\" receiver=\"/qvl/track/1/layer/1/opacity\" script=\"" +
                  encode_script_text("x=1;").utf8_string() +
                  "\" delta=\"0.1\" time=\"100\" type=\"3\" />\n"
                  "    <iomapline keyA=\"1\" keyB=\"13\" receiver=\"/b\" delta=\"0\" time=\"0\" type=\"1\" />\n"
                  "</config0>\n");
}

TEST_F(mapping_set_test, save_load_save_gives_the_same_bytes_in_another_set)
{
    // Holds what a round trip could damage: letters beyond ASCII in the receiver, quotes and a
    // check mark in the script, and a negative fraction.
    qvl_iomapline scripted = qvl_line(3, 13, "/qvl/räume/ü", qvl_iomapline::add_wrapped, -0.125, 1500);
    scripted.script = "function on_trigger(v) { print_console(\"✓ \" + v); }";
    keyboard_.replace_mapping(qvl_lines({scripted, qvl_line(0, 32, "/c", qvl_iomapline::random, 0.75, 20)}));
    ASSERT_TRUE(keyboard_.save_file(wxFileName(file("first.keyboardmappings"))));
    // Emptied first, so that the lines saved the second time can only have come from the file.
    keyboard_.replace_mapping(qvl_lines({}));
    ASSERT_TRUE(keyboard_.load_file(wxFileName(file("first.keyboardmappings"))));
    EXPECT_EQ(keyboard_.mapping_table().at(3).at(13).lines.at(0).script, scripted.script);
    ASSERT_TRUE(keyboard_.save_file(wxFileName(file("second.keyboardmappings"))));
    EXPECT_EQ(qvl_read_file(file("first.keyboardmappings")), qvl_read_file(file("second.keyboardmappings")));
}

TEST_F(mapping_set_test, a_file_of_any_root_name_loads_and_one_without_a_root_is_refused)
{
    keyboard_.replace_mapping(qvl_lines({qvl_line(0, 1, "/kept")}));
    resources_.write("other.keyboardmappings", R"(<anything><iomapline keyA="0" keyB="2"/></anything>)");
    ASSERT_TRUE(keyboard_.load_file(wxFileName(file("other.keyboardmappings"))));
    EXPECT_TRUE(keyboard_.has_lines(0, 2));
    // The element in the settings keeps its own name, config0, although the root of the loaded
    // file was called anything.
    EXPECT_EQ(settings_->copy_element("/keyboardmappings/config0/").Value(), std::string("config0"));
    keyboard_.replace_mapping(qvl_lines({qvl_line(0, 1, "/kept")}));

    // A comment without an element, a tag that never closes, and an empty file: none is a complete
    // document with a root element.
    const char* refused[] = {"<?xml version=\"1.0\"?>\n<!-- nothing -->\n", "<config0><iomapline", ""};
    int n = 0;
    for (const char* content : refused) {
        const std::string name = "refused" + std::to_string(n++) + ".keyboardmappings";
        resources_.write(name, content);
        qvl_recorded_log log;
        EXPECT_FALSE(keyboard_.load_file(wxFileName(file(name)))) << content;
        ASSERT_EQ(log.lines.size(), 1u) << content;
        EXPECT_NE(log.lines[0].Find(wxString::FromUTF8(name)), wxNOT_FOUND) << log.lines[0];
        EXPECT_TRUE(keyboard_.has_lines(0, 1)) << "the set stays: " << content;
        EXPECT_EQ(stored_lines("/keyboardmappings/config0/").size(), 1u) << content;
    }
    EXPECT_FALSE(keyboard_.load_file(wxFileName(file("missing.keyboardmappings"))));
    EXPECT_TRUE(keyboard_.has_lines(0, 1));
}

TEST_F(mapping_set_test, a_packed_show_holds_the_keyboard_and_timer_files)
{
    qvl_test_gui(); // loading the show's preload bank shows a progress window
    qvl_iotimer timer;
    // Sets the global device pointers and resets them when the scope ends, also when an ASSERT
    // returns early. The object is declared after timer and so destroyed before it, which keeps
    // the globals from pointing at a timer that is gone.
    struct graph_devices {
        graph_devices(qvl_iokeyboard* keyboard, qvl_iotimer* timer)
        {
            the_keyboard_device = keyboard;
            the_timer_device = timer;
        }
        ~graph_devices()
        {
            the_keyboard_device = nullptr;
            the_timer_device = nullptr;
        }
    } devices(&keyboard_, &timer);
    keyboard_.replace_mapping(qvl_lines({qvl_line(0, 97, "/a", qvl_iomapline::linear, 1)}));
    timer.replace_mapping(qvl_lines({qvl_line(0, qvl_iotimer::system_start, "/b")}));
    auto* editor = new qvl_editor;
    bring_to_front(editor);
    const std::vector<qvl_filesaveable*> members = editor->collect_saveables();
    // The keyboard and the timer are expected at fixed places in the list, so a member added
    // before them shifts these numbers.
    EXPECT_EQ(members.at(6), &keyboard_);
    EXPECT_EQ(members.at(7), &timer);
    ASSERT_TRUE(qvl_packedshow::save(file("show.qvl"), members));
    ASSERT_TRUE(keyboard_.save_file(wxFileName(file("own.keyboardmappings"))));
    ASSERT_TRUE(timer.save_file(wxFileName(file("own.timermappings"))));

    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(file("show.qvl")), entries, problem)) << problem;
    // Asking the map for a missing name gives an empty string, which differs from the saved file,
    // so a missing entry fails here as well.
    EXPECT_EQ(entries["qvl_saved.keyboardmappings"], qvl_read_file(file("own.keyboardmappings")));
    EXPECT_EQ(entries["qvl_saved.timermappings"], qvl_read_file(file("own.timermappings")));

    keyboard_.replace_mapping(qvl_lines({}));
    ASSERT_TRUE(editor->load_file(wxFileName(file("show.qvl"))));
    EXPECT_TRUE(keyboard_.has_lines(0, 97)) << "the packed show brings the set back";
}

// A mapping file of more lines than a mapping set holds, or of more lines
// with a script, is refused whole by name and the set in use stays; a line
// with a number beyond the range of a line is left out, named in the log
// with the file and its keys, and the file's other lines load.
TEST_F(mapping_set_test, a_file_beyond_the_counts_of_a_mapping_set_is_refused_whole_and_a_line_beyond_its_ranges_left_out)
{
    // Numbers keyB from 0 to count - 1. No two lines merge, and the presence of the last key shows
    // that the file was read to its end.
    const auto lines_file = [](int64_t count, const char* script = "") {
        const std::string packed = encode_script_text(wxString::FromUTF8(script)).utf8_string();
        std::string text = "<config0>";
        for (int64_t i = 0; i < count; ++i)
            text += "<iomapline keyA=\"0\" keyB=\"" + std::to_string(i) + "\" receiver=\"/r\" type=\"3\" script=\"" +
                    packed + "\" />";
        return text + "</config0>";
    };
    const struct {
        const char* name;
        std::string content;
        const char* reason;
    } refused[] = {
        {"many.keyboardmappings", lines_file(qvl_iomapline::most_file_lines + 1), "more than 5000 mapping lines"},
        {"scripts.keyboardmappings", lines_file(qvl_iomapline::most_file_scripts + 1, "var x = 1;"),
         "more than 256 mapping lines with a script"},
    };
    keyboard_.replace_mapping(qvl_lines({qvl_line(0, 1, "/kept")}));
    for (const auto& c : refused) {
        resources_.write(c.name, c.content);
        qvl_recorded_log log;
        EXPECT_FALSE(keyboard_.load_from(wxString::FromUTF8(file(c.name)))) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_NE(log.lines[0].Find(wxString::FromUTF8(c.name)), wxNOT_FOUND) << log.lines[0];
        EXPECT_NE(log.lines[0].Find(c.reason), wxNOT_FOUND) << log.lines[0];
        EXPECT_TRUE(keyboard_.has_lines(0, 1)) << "the set stays: " << c.name;
        EXPECT_EQ(stored_lines("/keyboardmappings/config0/").size(), 1u) << c.name;
    }

    // Each line breaks one rule: a key one above the largest int, a number in exponent form, a
    // type above 10, a delta one below -1000000 and a time one above 86400000. The expected text
    // is a part of the log line, in which FILE is replaced by the path.
    const struct {
        const char* line;
        const char* says;
    } left_out[] = {
        {R"(<iomapline keyA="0" keyB="2147483648" receiver="/b"/>)",
         "The mapping line of keyA \"0\", keyB \"2147483648\" to \"/b\" in FILE was left out: the number "
         "keyB=\"2147483648\""},
        {R"(<iomapline keyA="1e3" keyB="2" receiver="/b"/>)", "keyA=\"1e3\" of iomapline is no whole number"},
        {R"(<iomapline keyA="0" keyB="2" type="11" receiver="/b"/>)", "type=\"11\" of iomapline lies outside"},
        {R"(<iomapline keyA="0" keyB="97" delta="-1000001" receiver="/b"/>)",
         "The mapping line of keyA \"0\", keyB \"97\" to \"/b\" in FILE was left out: the number delta=\"-1000001\" of "
         "iomapline lies outside what a mapping line can hold (-1000000 to 1000000). Make the line again in "
         "Settings > IO devices"},
        {R"(<iomapline keyA="0" keyB="2" time="86400001" receiver="/b"/>)", "time=\"86400001\""},
    };
    for (const auto& c : left_out) {
        SCOPED_TRACE(c.line);
        // The bad line stands between two good ones, so loading must keep what came before it and
        // go on to what follows. The call still returns true, unlike for a file with too many
        // lines.
        resources_.write("one.keyboardmappings", std::string("<c><iomapline keyA=\"0\" keyB=\"5\" receiver=\"/a\"/>") +
                                                     c.line + "<iomapline keyA=\"0\" keyB=\"6\" receiver=\"/c\"/></c>");
        qvl_recorded_log log;
        EXPECT_TRUE(keyboard_.load_from(wxString::FromUTF8(file("one.keyboardmappings"))));
        ASSERT_EQ(log.lines.size(), 1u);
        wxString says = wxString::FromUTF8(c.says);
        says.Replace("FILE", wxString::FromUTF8(file("one.keyboardmappings")));
        EXPECT_NE(log.lines[0].Find(says), wxNOT_FOUND) << log.lines[0];
        EXPECT_TRUE(keyboard_.has_lines(0, 5) && keyboard_.has_lines(0, 6)) << "the other lines load";
        using stored = std::vector<std::tuple<int, int, std::string, double>>;
        EXPECT_EQ(stored_lines("/keyboardmappings/config0/"), (stored{{0, 5, "/a", 0}, {0, 6, "/c", 0}}));
    }

    resources_.write("full.keyboardmappings", lines_file(qvl_iomapline::most_file_lines));
    resources_.write("scripted.keyboardmappings", lines_file(qvl_iomapline::most_file_scripts, "var x = 1;"));
    // The accepted counterpart of the lines left out above: both ends of the int range, type 10,
    // the lowest delta and the longest time.
    resources_.write("edges.keyboardmappings", R"(<c><iomapline keyA="-2147483648" keyB="2147483647" type="10")"
                                               R"( delta="-1000000" time="86400000"/></c>)");
    qvl_recorded_log log;
    ASSERT_TRUE(keyboard_.load_from(wxString::FromUTF8(file("full.keyboardmappings"))));
    EXPECT_TRUE(keyboard_.has_lines(0, qvl_iomapline::most_file_lines - 1));
    EXPECT_EQ(stored_lines("/keyboardmappings/config0/").size(), size_t(qvl_iomapline::most_file_lines));
    ASSERT_TRUE(keyboard_.load_from(wxString::FromUTF8(file("scripted.keyboardmappings"))));
    EXPECT_TRUE(keyboard_.has_lines(0, qvl_iomapline::most_file_scripts - 1));
    ASSERT_TRUE(keyboard_.load_from(wxString::FromUTF8(file("edges.keyboardmappings"))));
    EXPECT_TRUE(keyboard_.has_lines(INT_MIN, INT_MAX));
    // The message is built only when the check fails, and then the list has a first line; calling
    // front on an empty list would be undefined.
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
}
