/*
 * Drives the settings store through whole program starts and checks what it answers, what it
 * writes to config.xml and what it logs. A test sets up a temporary folder, may put a config.xml
 * there, and opens the store with qvl_use. When the last use ends, the store writes the file, so
 * the tests close an inner block before they read it, and a second qvl_use stands for the next
 * start. A recorded log whose lines are checked is made before the store it watches, so lines
 * logged during loading count too. The range tests walk the lists given by all(), so a new table
 * entry is covered without a change here.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_setting_ranges.h"
#include "core/qvl_settings.h"
#include "core/qvl_text_forms.h"
#include "core/qvl_xml_text.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <tinyxml.h>
#include <wx/log.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

// One row of the table below: a file to start from, something to do with the store, and what the
// file must look like once the store has closed.
struct settings_case {
    const char* name;
    // An empty text here means that no file is written, so the store starts with config.xml
    // missing.
    std::string config;                               // config.xml before the store loads it
    std::function<void(qvl_settings&)> use;           // what the program does with the store
    // Matched as plain substrings, so the quotes, the blank before "/>" and the line breaks the
    // store writes are part of what is checked.
    std::vector<std::string> saved_contains;          // texts the saved file holds
    std::vector<std::string> saved_lacks;             // texts it does not hold
};

} // namespace

// Every case runs in a folder of its own: write the file, use the store, close it, then search the
// saved text. A case whose use does nothing still checks what loading and closing alone do to the
// file.
TEST(settings, reads_and_writes_as_the_program_expects)
{
    // Settings of this test alone, in the table while it runs.
    const qvl_int_setting a_number{"/a/", "n", 1, 0, 100};
    // Seven significant digits, one more than the store writes, so that rounding shows: 0.1234567
    // is stored as 0.123457.
    const qvl_double_setting a_fraction{"/x/", "d", 0.1234567, 0, 1};
    const qvl_int_setting a_port{"/io/rtp", "port", 9000, 1, 65535};
    // The same element and attribute as a_port. Only the spelling of the path differs, which is
    // enough to give it a cache entry of its own.
    const qvl_int_setting the_port_after_a_slash{"/io/rtp/", "port", 9000, 1, 65535};
    // The lambdas that need the settings above capture them by reference, so those settings have
    // to be declared before this table and live as long as it does.
    const settings_case cases[] = {
        {"missing file: defaults are written", "",
         [](qvl_settings& s) { EXPECT_EQ(s.get(qvl_ranges::framerate), 25); },
         {"<performance framerate=\"25\" />", "encoding=\"UTF-8\" standalone=\"no\""}, {}},
        {"an unreadable integer becomes the default", qvl_settings_document("<performance framerate=\"abc\"/>"),
         [](qvl_settings& s) { EXPECT_EQ(s.get(qvl_ranges::framerate), 25); },
         {"framerate=\"25\""}, {"abc"}},
        {"a number before text is read and kept", qvl_settings_document("<performance framerate=\"30fps\"/>"),
         [](qvl_settings& s) { EXPECT_EQ(s.get(qvl_ranges::framerate), 30); },
         {"framerate=\"30fps\""}, {}},
        {"the int cache ignores string writes until an int is written", "",
         [&a_number](qvl_settings& s) {
             // The first read finds nothing and caches the default 1. The string write puts 7 in
             // the element but leaves the cache alone, so the second read still gives 1. The bool
             // write counts as an integer write: although it goes to another path, it drops the
             // cached number, and the next read finds 7.
             EXPECT_EQ(s.get(a_number), 1);
             s.set_string("/a/", "n", "7");
             EXPECT_EQ(s.get(a_number), 1);
             s.set_bool("/b/", "flag", true);
             EXPECT_EQ(s.get(a_number), 7);
         },
         {"n=\"7\""}, {}},
        {"an empty string counts as missing", qvl_settings_document("<media folder=\"\"/>"),
         [](qvl_settings& s) { EXPECT_EQ(s.get_string("/media/", "folder", "clips"), "clips"); },
         {"folder=\"clips\""}, {}},
        {"doubles keep six significant digits", "",
         [&a_fraction](qvl_settings& s) {
             // Even the default goes through its stored text: the answer is 0.123457, not the
             // 0.1234567 the setting was declared with. One million needs seven digits and is
             // therefore written as 1e+06.
             EXPECT_DOUBLE_EQ(s.get(a_fraction), 0.123457);
             s.set_double("/x/", "half", 0.5);
             s.set_double("/x/", "million", 1e6);
         },
         {"d=\"0.123457\"", "half=\"0.5\"", "million=\"1e+06\""}, {}},
        {"a missing string array is empty and writes nothing", "",
         [](qvl_settings& s) { EXPECT_TRUE(s.get_string_array("/recent/", "files").empty()); },
         {"<recent />"}, {"string_array_count"}},
        {"a string array is written last among its siblings",
         qvl_settings_document("<recent><files string_array_count=\"1\" item_0=\"old\"/><other/></recent>"),
         [](qvl_settings& s) {
             // Writing an array replaces its element rather than editing it. The old one-item
             // element goes and the new one is added at the end, which is why it comes after
             // "other" in the saved text.
             wxArrayString files;
             files.Add("a");
             files.Add("b");
             files.Add("c");
             s.set_string_array("/recent/", "files", files);
             EXPECT_EQ(s.get_string_array("/recent/", "files"), files);
         },
         {"<other />\n            <files string_array_count=\"3\" item_0=\"a\" item_1=\"b\" item_2=\"c\" />"},
         {"old"}},
        {"a string array holds no more items than its element has, whatever count it states",
         qvl_settings_document("<recent><files string_array_count=\"2000000000\" item_0=\"a\" item_1=\"b\"/></recent>"),
         [](qvl_settings& s) {
             // The stated count is two billion but the element has only item_0 and item_1, so
             // reading must stop at the items that exist.
             const wxArrayString files = s.get_string_array("/recent/", "files");
             // This has to stop the case on failure, because the next line indexes the second
             // item.
             ASSERT_EQ(files.size(), 2u);
             EXPECT_EQ(files[1], "b");
         },
         {"item_1=\"b\""}, {}},
        {"remove of a missing two-level path leaves the first element", "",
         [](qvl_settings& s) { s.remove("/one/two/"); },
         {"<one />"}, {"two"}},
        {"paths with and without a trailing slash name one element", "",
         [&a_port, &the_port_after_a_slash](qvl_settings& s) {
             // This read caches 9000 under "/io/rtp". The write then changes the one shared
             // element to 9100, which the cached entry does not notice. The spelling with a slash
             // has not been read yet, so it goes to the element and gets 9100. The saved file must
             // show a single rtp element.
             EXPECT_EQ(s.get(a_port), 9000);
             s.set_string("/io/rtp/", "port", "9100");
             EXPECT_EQ(s.get(a_port), 9000) << "cached";
             EXPECT_EQ(s.get(the_port_after_a_slash), 9100) << "another cache key";
         },
         {"<rtp port=\"9100\" />"}, {}},
        {"a first comment gets the declaration before it",
         "<!-- kept -->" + qvl_settings_document("<a b=\"1\"/>"),
         [](qvl_settings&) {},
         {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<!-- kept -->"}, {}},
        {"what a damaged file leaves that the store never reads is not written: a broken declaration, an "
         "element whose name is no name, a root of another program",
         "<?xml version=\"1.0\" ?>\n<?xm>\n<Other/>" +
             qvl_settings_document("<media><2_usb_camera opening_state=\"1\"/></media><performance framerate=\"30\"/>"),
         [](qvl_settings& s) { EXPECT_EQ(s.get(qvl_ranges::framerate), 30); },
         {"framerate=\"30\"", "<media />"}, {"<?xm>", "<Other", "2_usb_camera"}},
        {"an old declaration is replaced",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>" + qvl_settings_document(""),
         [](qvl_settings&) {},
         {"encoding=\"UTF-8\""}, {"ISO-8859-1"}},
    };
    for (const settings_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so the file one case saves is not what the next one loads.
        qvl_temp_resources resources;
        if (!c.config.empty())
            resources.write_settings("config.xml", c.config);
        {
            // The inner block ends the use of the store, and that writes the file. Reading
            // config.xml before the closing brace would find the old text or none.
            qvl_use<qvl_settings> settings;
            c.use(*settings);
        }
        const std::string saved = resources.read_settings("config.xml");
        for (const std::string& text : c.saved_contains)
            EXPECT_NE(saved.find(text), std::string::npos) << "missing " << text << " in\n" << saved;
        for (const std::string& text : c.saved_lacks)
            EXPECT_EQ(saved.find(text), std::string::npos) << "unexpected " << text << " in\n" << saved;
    }
}

// The key is the name in lower case with one underscore for each character that is neither letter
// nor digit. Runs are not merged: the blank and "#" give two underscores, the blank and "(" two
// more and ")" one, so 14 characters stay 14.
TEST(settings, make_key_and_release_counting)
{
    EXPECT_EQ(qvl_settings::make_key("Camera #2 (HD)"), "camera__2__hd_");
    qvl_temp_resources resources;
    qvl_settings* first = qvl_settings::acquire();
    qvl_settings* second = qvl_settings::acquire();
    // Both calls hand out the same object. Two users therefore see each other's changes at once,
    // and only the count tells how many there are.
    EXPECT_EQ(first, second);
    EXPECT_EQ(qvl_settings::use_count(), 2);
    qvl_settings::release(first);
    qvl_settings::release(second);
    // One release more than there were acquires. The count goes 2, 1, 0 and has to stay at 0,
    // since a count of -1 would make the next acquire look like no use at all.
    qvl_settings::release(second);
    EXPECT_EQ(qvl_settings::use_count(), 0);
}

TEST(settings, garbage_file_is_kept_aside_and_reported)
{
    // Cut short; ending inside a UTF-8 sequence (the XML parser read past
    // its end); nested deep enough to exhaust the parser's stack.
    const std::string unfinished_utf8 =
        qvl_source_file("fuzz/corpus/settings_fuzz/ends_inside_a_utf8_sequence.xml");
    // An empty text would mean the corpus file was not found, and the case would then no longer
    // test a cut sequence.
    ASSERT_FALSE(unfinished_utf8.empty());
    // The 100000 opening tags go in front of a valid document and are never closed, so the text is
    // both too deep and incomplete.
    std::string deep = qvl_settings_document("");
    for (int i = 0; i < 100000; ++i)
        deep.insert(0, "<a>");
    for (const std::string& garbage :
         {std::string("<QuorvelleConfiguration20><Configuration0><performance framerate="), unfinished_utf8, deep}) {
        // Only the first 80 characters, because the deep text is over 300000 characters long and
        // would bury the failure message.
        SCOPED_TRACE(garbage.substr(0, 80));
        qvl_temp_resources resources;
        resources.write_settings("config.xml", garbage);
        // Made before the store, because the unreadable file is reported while the store loads.
        qvl_recorded_log log;
        {
            qvl_use<qvl_settings> settings;
            EXPECT_EQ(settings->get(qvl_ranges::framerate), 25);
        }
        // The file set aside must equal the garbage byte for byte, so that a user can still rescue
        // something from it, while config.xml is written anew with the defaults.
        EXPECT_EQ(resources.read_settings("config.xml.bad"), garbage);
        EXPECT_NE(resources.read_settings("config.xml").find("framerate=\"25\""), std::string::npos);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(log.lines[0].Contains("config.xml.bad")) << log.lines[0];
    }
}

TEST(settings, every_unreadable_file_is_kept_under_a_name_of_its_own)
{
    qvl_temp_resources resources;
    const std::vector<std::string> garbage = {"<first", "<second", "<third"};
    for (const std::string& text : garbage) {
        resources.write_settings("config.xml", text);
        qvl_recorded_log log;
        // Opening and closing is all each round needs: loading moves the garbage aside and closing
        // writes a good config.xml, which the next round overwrites. Objects are destroyed in
        // reverse order, so the log outlives the store and also takes what is logged on closing.
        qvl_use<qvl_settings> settings;
    }
    EXPECT_EQ(resources.read_settings("config.xml.bad"), garbage[0]);
    EXPECT_EQ(resources.read_settings("config.xml.bad.1"), garbage[1]);
    EXPECT_EQ(resources.read_settings("config.xml.bad.2"), garbage[2]);
}

TEST(settings, read_only_config_folder_is_reported_and_keeps_the_old_file)
{
    qvl_temp_resources resources;
    const std::string before = qvl_settings_document("<performance framerate=\"30\"/>");
    resources.write_settings("config.xml", before);
    // An ordinary user reaches the settings folder but cannot write in it.
    const std::filesystem::path settings_folder = resources.settings_folder();
    // Another user needs the right to pass through each folder above the settings folder. The walk
    // ends on reaching /tmp, so the temporary folder must lie somewhere beneath it.
    for (std::filesystem::path above = settings_folder.parent_path(); above != "/tmp"; above = above.parent_path())
        std::filesystem::permissions(above, std::filesystem::perms::all);
    // Read and pass-through rights without write: config.xml can be opened, but no file can be
    // created or replaced beside it. This has to come after the file is written above.
    std::filesystem::permissions(settings_folder,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                     std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                     std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
    // Giving up root's rights cannot be undone within a process, so a child does it and the parent
    // keeps the rights it had.
    const int result = qvl_run_in_child([] {
        // Root may write anywhere: take an ordinary user's rights first.
        if (geteuid() == 0) {
            ASSERT_EQ(setuid(65534), 0);
        }
        qvl_recorded_log log;
        qvl_use<qvl_settings> settings;
        EXPECT_EQ(settings->get(qvl_ranges::framerate), 30);
        // Changes the value from the stored 30 so that the save has something new to write, and so
        // that the unchanged file below proves the save left it alone.
        settings->set_int("/performance/", "framerate", 50);
        EXPECT_FALSE(settings->save());
        ASSERT_FALSE(log.lines.empty());
        EXPECT_TRUE(log.lines[0].Contains("Could not save the settings file")) << log.lines[0];
        // A failed save must not roll back the value in memory: the store answers 50 while the
        // file still says 30.
        EXPECT_EQ(settings->get(qvl_ranges::framerate), 50) << "the program keeps its values";
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(resources.read_settings("config.xml"), before);
}

namespace {

// The name a walk of the table gives the settings whose path or key waits
// for one.
const char* const walked_name = "walk";

// Writes a text for every number of the table through the store, and saves.
void store_for_every_setting(const std::function<std::string(long long least, long long most)>& whole,
                             const std::function<std::string(double least, double most)>& real)
{
    // Writes through set_string, so that texts which are no numbers, or lie outside the range,
    // reach the file as they are. The two functions build each text from the setting's own range.
    qvl_use<qvl_settings> settings;
    for (const qvl_int_setting* setting : qvl_int_setting::all())
        settings->set_string(setting->path_for(walked_name), setting->key_for(walked_name),
                             whole(setting->least, setting->most));
    for (const qvl_double_setting* setting : qvl_double_setting::all())
        settings->set_string(setting->path_for(walked_name), setting->key_for(walked_name),
                             real(setting->least, setting->most));
    // A failed assertion leaves only this helper. The calling test is marked as failed but runs
    // on.
    ASSERT_TRUE(settings->save());
}

// How many log lines name the setting (its key, its path and the file).
template <class T>
size_t lines_naming(const qvl_recorded_log& log, const qvl_ranged_setting<T>& setting, const wxString& file)
{
    // The key is followed at once by " under ", so a setting whose key is merely the beginning of
    // another key is not counted for that other one.
    const wxString named = setting.key_for(walked_name) + " under " + setting.path_for(walked_name) + " in " + file;
    return std::count_if(log.lines.begin(), log.lines.end(),
                         [&](const wxString& line) { return line.StartsWith("Settings: " + named + " holds "); });
}

std::string number_text(long long number)
{
    // Takes long long so that a caller can step one past the end of a 32-bit range, 2147483647 + 1
    // for example, without overflow.
    return std::to_string(number);
}

std::string real_text(double number)
{
    // Writes a decimal point whatever the locale, since a text with a comma is not read as a
    // number.
    return wxString::FromCDouble(number).utf8_string();
}

} // namespace

// The table itself: every default lies in its range, and no setting is
// named twice (a path with or without its last slash names one element).
TEST(settings, the_table_of_ranges_holds_each_setting_once_with_its_default_in_range)
{
    std::set<std::string> seen;
    // Strips one trailing slash before comparing, so "/io/rtp" and "/io/rtp/" with the key "port"
    // both become "/io/rtp port". The second insert then returns false and the test names the
    // double entry.
    const auto named_once = [&seen](const char* path, const char* key) {
        std::string element = path;
        if (!element.empty() && element.back() == '/')
            element.pop_back();
        return seen.insert(element + " " + key).second;
    };
    for (const qvl_int_setting* setting : qvl_int_setting::all()) {
        EXPECT_LE(setting->least, setting->most) << setting->key;
        EXPECT_TRUE(setting->holds(setting->fallback)) << setting->key;
        EXPECT_TRUE(named_once(setting->path, setting->key)) << setting->path << " " << setting->key;
    }
    for (const qvl_double_setting* setting : qvl_double_setting::all()) {
        EXPECT_LE(setting->least, setting->most) << setting->key;
        EXPECT_TRUE(setting->holds(setting->fallback)) << setting->key;
        EXPECT_TRUE(named_once(setting->path, setting->key)) << setting->path << " " << setting->key;
    }
    for (const qvl_text_setting* setting : qvl_text_setting::all()) {
        const wxString fallback = wxString::FromUTF8(setting->fallback);
        // An empty default is allowed even where the form itself refuses an empty text, as the
        // IPv4 form does.
        EXPECT_TRUE(fallback.empty() || setting->holds(fallback)) << setting->key;
        EXPECT_TRUE(named_once(setting->path, setting->key)) << setting->path << " " << setting->key;
    }
    // Guards the loops above: with empty lists they would check nothing and still pass.
    EXPECT_GT(seen.size(), 100u) << "every number the program reads";
}

// What each form of an address takes: what the program can hand to the
// network (a listening address as a number too, the host of an OSC
// destination with what older builds stored after it).
TEST(settings, each_form_of_an_address_takes_what_the_program_can_use)
{
    // Each row pairs a checking function with texts just inside and just outside what it takes. A
    // text made only of numbers and dots has to be a full IPv4 address to pass as a host, so
    // "1.2.3" is refused although each part would do as a label.
    const struct {
        bool (*form)(const wxString&);
        const char* form_name;
        // The listening address is also taken as one number from 0 to 4294967295, the largest
        // 32-bit value, with -1 as the only negative one. For example 2130706433 is 127 * 16777216
        // + 1, which is 127.0.0.1.
        std::vector<const char*> taken;
        // Many of these miss by one step: 4294967296 is one above 32 bits, port 65536 one above
        // the last port, and the long label has one character more than the 63 that DNS allows.
        std::vector<const char*> refused;
    } forms[] = {
        {qvl_is_ipv4_address, "IPv4 address", {"2.0.0.2", "127.0.0.1", "255.255.255.255"},
         {"abc", "", " 2.0.0.2", "2.0.0.2 ", "300.1.1.1", "1.2.3", "1.2.3.4.5", "::1", "2.0.0.2/8"}},
        {qvl_is_host, "host", {"10.0.0.2", "localhost", "mixer-2.stage.example", "a"},
         {"", "-a", "a-", "a..b", "a b", "#1", "300.1.1.1", "1.2.3", "a_b",
          // a label of 64 characters
          "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.example"}},
        {qvl_names_host, "host of an OSC destination",
         {"10.0.0.2 (one machine on typical subnet )", "192.168.0.255/24", "  localhost"},
         {"", "/24", "#1 (a comment)", "300.1.1.1 (a comment)"}},
        {qvl_is_listen_address, "listening address", {"-1", "0", "127.0.0.1", "2130706433", "4294967295"},
         {"", "-2", "4294967296", "any", "1e3", "+5", "127.0.0.1 "}},
        {qvl_is_position_list, "list of positions",
         {"0,0,1024,768/XGA 1\n1024,0,1024,768/XGA 2", "0,0,1024,768\n0,1024,1024,768\n", " -5 , 0,1,1", ""},
         {"0,0,1024/three", "0,0,1024,768,5", "0,0,x,768/x", "0,0,1024,768/a\n  \n", "1,2,3,99999999999"}},
        {qvl_is_host_and_port, "host and port", {"updates.example:8080", "127.0.0.1:1", "example", "a:65535"},
         {"example:", ":80", "example:0", "example:65536", "example:8o", "#:80", "a:b:80"}},
    };
    for (const auto& form : forms) {
        for (const char* text : form.taken)
            EXPECT_TRUE(form.form(wxString::FromUTF8(text))) << form.form_name << " \"" << text << "\"";
        for (const char* text : form.refused)
            EXPECT_FALSE(form.form(wxString::FromUTF8(text))) << form.form_name << " \"" << text << "\"";
    }
    // The whole text must be one finite number with a decimal point. A blank in front, a unit
    // behind, a decimal comma, "inf" and "nan" are all refused, though C's own strtod would take
    // some of them.
    const struct {
        const char* text;
        bool read;
    } reals[] = {{"52.5", true}, {"+52.5", true}, {"-13", true}, {"1e1", true}, {"abc", false}, {"", false},
                 {"52.5x", false}, {"52,5", false}, {" 52.5", false}, {"inf", false}, {"nan", false}};
    for (const auto& real : reals) {
        double value = 0;
        EXPECT_EQ(qvl_read_real(real.text, value), real.read) << real.text;
    }
}

// Every address or list of the table stored in no form it has is read as its
// default, named once in the log with the file and what it takes, and the
// file holds the default after the next save; an empty one is a missing
// one, its default without a line, and one of its form is taken as stored.
TEST(settings, every_address_not_of_its_form_is_replaced_by_its_default_with_one_line)
{
    // The first three texts fit no form in the table, which this test relies on: a new form that
    // takes one of them needs another text here. The empty one is the case that must stay silent.
    for (const char* stored : {"#1", "300.1.1.1", "!a b", ""}) {
        SCOPED_TRACE(stored);
        qvl_temp_resources resources;
        const wxString file = wxString::FromUTF8(resources.config_file());
        qvl_recorded_log log;
        {
            qvl_use<qvl_settings> settings;
            for (const qvl_text_setting* setting : qvl_text_setting::all())
                settings->set_string(setting->path, setting->key, stored);
            // Reads everything twice, because the second reading must give the default again
            // without a second log line.
            for (int reading = 0; reading < 2; ++reading) {
                for (const qvl_text_setting* setting : qvl_text_setting::all())
                    EXPECT_EQ(settings->get(*setting), setting->fallback) << setting->key;
            }
            EXPECT_TRUE(settings->save());
        }
        // Opens the store anew, so the checks below see what the file holds and not what the first
        // store had in memory.
        qvl_use<qvl_settings> settings;
        for (const qvl_text_setting* setting : qvl_text_setting::all()) {
            const wxString line = wxString::Format("Settings: %s under %s in %s holds \"%s\", not %s; its default %s "
                                                   "is used.",
                                                   setting->key, setting->path, file, stored, setting->form,
                                                   setting->fallback);
            EXPECT_EQ(log.count_starting_with(line), *stored ? 1u : 0u) << ::testing::PrintToString(log.texts());
            // Where the default is itself empty, the file holds an empty text. That counts as
            // missing, so the answer is the "missing" passed in here.
            EXPECT_EQ(settings->get_string(setting->path, setting->key, "missing"),
                      *setting->fallback ? setting->fallback : "missing")
                << setting->key;
        }
        // The total catches lines that belong to no setting, including those the second opening
        // might add.
        EXPECT_EQ(log.lines.size(), *stored ? qvl_text_setting::all().size() : 0u)
            << ::testing::PrintToString(log.texts());
    }
    qvl_temp_resources resources;
    qvl_recorded_log log;
    qvl_use<qvl_settings> settings;
    for (const qvl_text_setting* setting : qvl_text_setting::all()) {
        const wxString of_its_form = setting->holds("10.0.0.1") ? wxString("10.0.0.1") : wxString("1,2,3,4/a");
        settings->set_string(setting->path, setting->key, of_its_form);
        EXPECT_EQ(settings->get(*setting), of_its_form) << setting->key;
    }
    EXPECT_TRUE(log.lines.empty()) << ::testing::PrintToString(log.texts());
}

// Every number of the table, stored beyond its range or as no number, is
// read as its default, named once in the log with the file, and the file
// holds the default after the next save; the ends of each range are taken
// as they are, without a line.
TEST(settings, every_setting_beyond_its_range_is_replaced_by_its_default_with_one_line)
{
    // Builds the bad text from the range of each setting, so one row serves the whole table
    // whatever its limits are.
    struct beyond_case {
        const char* what;
        std::function<std::string(long long, long long)> whole;
        std::function<std::string(double, double)> real;
    };
    // Unlike the address settings, a number stored as an empty text is expected to be reported
    // like the other bad values.
    const beyond_case cases[] = {
        {"below the range", [](long long least, long long) { return number_text(least - 1); },
         [](double least, double) { return real_text(least - 1); }},
        {"above the range (above 32 bits where the range ends there)",
         [](long long, long long most) { return number_text(most + 1); },
         [](double, double most) { return real_text(most + 1); }},
        {"no number", [](long long, long long) { return std::string("abc"); },
         [](double, double) { return std::string("abc"); }},
        {"empty", [](long long, long long) { return std::string(); }, [](double, double) { return std::string(); }},
        {"beyond 64 bits and not finite", [](long long, long long) { return std::string("99999999999999999999"); },
         [](double, double) { return std::string("inf"); }},
    };
    const size_t settings_count = qvl_int_setting::all().size() + qvl_double_setting::all().size();
    for (const beyond_case& c : cases) {
        SCOPED_TRACE(c.what);
        qvl_temp_resources resources;
        // Runs before the log exists, so only lines from the next opening, which reads the bad
        // values from the file, are counted.
        store_for_every_setting(c.whole, c.real);
        const wxString file = wxString::FromUTF8(resources.config_file());
        qvl_recorded_log log;
        {
            qvl_use<qvl_settings> settings;
            for (int reading = 0; reading < 2; ++reading) {
                for (const qvl_int_setting* setting : qvl_int_setting::all())
                    EXPECT_EQ(settings->get(*setting, walked_name), setting->fallback) << setting->key;
                for (const qvl_double_setting* setting : qvl_double_setting::all())
                    EXPECT_EQ(settings->get(*setting, walked_name), setting->fallback) << setting->key;
            }
            // Saves while the store is still open, so the defaults that replaced the bad values
            // must already be in the file's text by now.
            EXPECT_TRUE(settings->save());
        }
        for (const qvl_int_setting* setting : qvl_int_setting::all()) {
            EXPECT_EQ(lines_naming(log, *setting, file), 1u) << setting->key;
            EXPECT_EQ(qvl_stored_number(setting->path_for(walked_name), setting->key_for(walked_name)),
                      setting->fallback)
                << setting->key;
        }
        for (const qvl_double_setting* setting : qvl_double_setting::all()) {
            EXPECT_EQ(lines_naming(log, *setting, file), 1u) << setting->key;
            EXPECT_EQ(qvl_stored_real(setting->path_for(walked_name), setting->key_for(walked_name)),
                      setting->fallback)
                << setting->key;
        }
        // One line per setting and nothing else: the checks above show that each is named once,
        // this one that no other line was logged.
        EXPECT_EQ(log.lines.size(), settings_count) << ::testing::PrintToString(log.texts());
    }
    // Both ends belong to the range: a stored value equal to least or most must come back
    // unchanged and unreported.
    for (const bool at_least : {true, false}) {
        SCOPED_TRACE(at_least ? "the least of each range" : "the most of each range");
        qvl_temp_resources resources;
        store_for_every_setting(
            [at_least](long long least, long long most) { return number_text(at_least ? least : most); },
            [at_least](double least, double most) { return real_text(at_least ? least : most); });
        qvl_recorded_log log;
        qvl_use<qvl_settings> settings;
        for (const qvl_int_setting* setting : qvl_int_setting::all())
            EXPECT_EQ(settings->get(*setting, walked_name), at_least ? setting->least : setting->most) << setting->key;
        // The limits have passed through decimal text, so these are compared with a small
        // tolerance, while the whole numbers above are compared exactly.
        for (const qvl_double_setting* setting : qvl_double_setting::all())
            EXPECT_DOUBLE_EQ(settings->get(*setting, walked_name), at_least ? setting->least : setting->most)
                << setting->key;
        EXPECT_TRUE(log.lines.empty()) << ::testing::PrintToString(log.texts());
    }
}
// Every name the store writes reads back, at the next start, under the key
// the program reads: keys and path elements that are no XML names (a digit
// first, a blank, nothing) as well as an element handed in whole.
TEST(settings, every_name_it_writes_reads_back_at_the_next_start)
{
    struct name_case {
        const char* name;
        const char* path;
        const char* key;
    };
    // Odd names in both places where one can occur: as the attribute's key, and as an element in
    // the path.
    const name_case cases[] = {
        {"a key with a digit first", "/keystone/", "3ds_use_mesh_matrix"},
        {"a path element with a digit first", "/media/live/2_usb_camera/", "opening_state"},
        {"a key with a blank", "/windows/", "frame rate"},
        {"an empty key", "/windows/", ""},
    };
    for (const name_case& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        {
            qvl_use<qvl_settings> settings;
            // An ordinary neighbour of the odd name. If that name made the file unreadable, this
            // setting would be lost with it, which the second opening below would show.
            settings->set_string("/osc/", "receive", "1");
            settings->set_string(c.path, c.key, "kept");
            EXPECT_EQ(settings->get_string(c.path, c.key, "default"), "kept");
        }
        TiXmlDocument document;
        wxString problem;
        // Loads the file apart from the store, to show that it is well formed in itself and not
        // merely understood by the code that wrote it.
        EXPECT_TRUE(load_xml_file(resources.config_file(), document, problem)) << problem;
        qvl_recorded_log log;
        qvl_use<qvl_settings> settings;
        EXPECT_EQ(settings->get_string(c.path, c.key, "default"), "kept");
        EXPECT_EQ(settings->get_string("/osc/", "receive", "0"), "1");
        // The message is built only when the check fails, so front() is called only when there is
        // a line to show.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
}

// An element that a dialog hands in whole with a name that is no XML name
// is written under one that is, and read back under its own.
TEST(settings, an_element_handed_in_whole_is_written_under_a_name_that_reads_back)
{
    qvl_temp_resources resources;
    {
        qvl_use<qvl_settings> settings;
        // Both the element and its attribute start with a digit, which TinyXML accepts here
        // without complaint. The store has to find names XML allows for the two of them when it
        // writes.
        TiXmlElement child("9lives");
        child.SetAttribute("2nd", "b");
        settings->set_child("/dialog/", child);
        EXPECT_TRUE(settings->save());
    }
    TiXmlDocument document;
    wxString problem;
    EXPECT_TRUE(load_xml_file(resources.config_file(), document, problem)) << problem;
    qvl_use<qvl_settings> settings;
    // Asks for the names as the dialog gave them. The caller does not need to know what they are
    // called in the file.
    EXPECT_EQ(settings->get_string("/dialog/9lives/", "2nd", "none"), "b");
}

// A file of an earlier version that holds a key under a name TinyXML reads
// but XML does not allow is read under the key, and written under the name
// the store gives it.
TEST(settings, an_earlier_file_is_read_under_the_key_it_holds)
{
    const std::string key = u8"a\u00D7b"; // the multiplication sign is no name character
    qvl_temp_resources resources;
    resources.write_settings("config.xml", qvl_settings_document("<keystone " + key + "=\"1\"/>"));
    {
        qvl_use<qvl_settings> settings;
        EXPECT_EQ(settings->get_string("/keystone/", wxString::FromUTF8(key), "0"), "1");
    }
    const std::string saved = resources.read_settings("config.xml");
    // The raw key must be gone after one start and close, which shows that the store moved the
    // value to its own name. The opening below then has only that name to find it by.
    EXPECT_EQ(saved.find(key), std::string::npos) << saved;
    qvl_use<qvl_settings> settings;
    EXPECT_EQ(settings->get_string("/keystone/", wxString::FromUTF8(key), "0"), "1");
}

// A settings text that would not read back (here nested deeper than any
// file is read) never replaces the last good file, and the failed save says
// so.
TEST(settings, a_text_that_would_not_read_back_keeps_the_last_good_file)
{
    qvl_temp_resources resources;
    const std::string good = qvl_settings_document("<performance framerate=\"30\"/>");
    resources.write_settings("config.xml", good);
    qvl_recorded_log log;
    qvl_use<qvl_settings> settings;
    TiXmlElement deep("deep");
    // Each turn wraps what exists in one more element. Starting from one, the result is
    // deepest_xml_nesting + 1 levels, already one too many before the elements above it are
    // counted. InsertEndChild adds a copy, so reassigning deep afterwards does not disturb the
    // tree.
    for (int level = 0; level < deepest_xml_nesting; ++level) {
        TiXmlElement outer("deep");
        outer.InsertEndChild(deep);
        deep = outer;
    }
    settings->set_child("/dialog/", deep);
    EXPECT_FALSE(settings->save());
    EXPECT_EQ(resources.read_settings("config.xml"), good);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].Contains("would not read back")) << log.lines[0];
    // Takes the deep element out again, because the store saves once more when it closes and would
    // otherwise meet the same text it just refused.
    settings->remove("/dialog/");
}

// Of the unreadable files set aside one start after another only the newest
// three are kept, each under a name of its own.
TEST(settings, only_the_newest_unreadable_files_are_kept)
{
    qvl_temp_resources resources;
    const std::vector<std::string> garbage = {"<first", "<second", "<third", "<fourth", "<fifth"};
    // Five starts set aside .bad, .bad.1, .bad.2, .bad.3 and .bad.4 in turn. The numbers keep
    // rising and a freed name is not used again, so the highest number is the newest file.
    for (const std::string& text : garbage) {
        resources.write_settings("config.xml", text);
        qvl_recorded_log log;
        qvl_use<qvl_settings> settings;
    }
    std::vector<std::string> kept;
    // Collects each file whose name begins with config.xml.bad; rfind with position 0 can only
    // match at the start.
    for (const auto& entry : std::filesystem::directory_iterator(resources.settings_folder()))
        if (entry.path().filename().string().rfind("config.xml.bad", 0) == 0)
            kept.push_back(entry.path().filename().string());
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"config.xml.bad.2", "config.xml.bad.3", "config.xml.bad.4"}));
    EXPECT_EQ(resources.read_settings("config.xml.bad.4"), garbage[4]);
    EXPECT_EQ(resources.read_settings("config.xml.bad.2"), garbage[2]);
}

// A keystone layout whose surface shows a 3DS scene (the start document)
// has the scene read its setting, whose key begins with a digit; a normal
// exit writes it, and the next start reads the file whole: the scene's
// setting, and OSC receiving with it.
TEST(settings, the_setting_of_a_3ds_scene_is_written_and_read_back_at_the_next_start)
{
    qvl_temp_resources resources;
    resources.copy_shipped();
    resources.write_settings("config.xml", qvl_settings_document("<osc receive=\"1\"/>"));
    resources.write_user_data("scene.qvlkeystone2", qvl_keystone_layout_with_scene(QVL_SCENE3DS_ROOM));
    // Opens the store only for the moment of looking, so it can be asked again and again without
    // holding a use that would delay the write at exit.
    const auto scene_setting_stored = [] {
        qvl_use<qvl_settings> settings;
        return settings->has("/keystone/", "3ds_use_mesh_matrix");
    };
    ASSERT_EQ(qvl_run_app(
                  [&] {
                      // The scene does not read its setting at once, so events are run until the
                      // key appears. Closing the program earlier would save a file without it.
                      EXPECT_TRUE(qvl_run_events_until(scene_setting_stored)) << "the scene read its setting";
                      the_main_frame()->close_program();
                  },
                  resources.data_folder() + "/scene.qvlkeystone2"),
              0);
    // This run is given no layout, so no scene is there to read the setting anew and the value can
    // only come from the file.
    ASSERT_EQ(qvl_run_app([&] {
                  EXPECT_TRUE(scene_setting_stored());
                  qvl_use<qvl_settings> settings;
                  EXPECT_TRUE(settings->get_bool("/osc/", "receive", false));
                  the_main_frame()->close_program();
              }),
              0);
    // A file set aside would mean that one of the two starts could not read config.xml.
    EXPECT_FALSE(std::filesystem::exists(resources.settings_folder() + "/config.xml.bad"));
}
