// Packed shows: one zip archive of the show's documents, written and read
// through the documents' own files, never at the cost of the open show or the
// file on disk.
#include "tests/mixer/packed_archive.h"
#include "tests/support/qvl_peak_memory.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"

#include "core/qvl_filesaveable.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_private_tempfolder.h"
#include "core/qvl_utils.h"
#include "mixer/qvl_packedshow.h"

#include <gtest/gtest.h>
#include <wx/dir.h>
#include <wx/filename.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// A document of the show as the set, a preload bank or a mapping table is
// one: a text in a file of its own. A text starting "unreadable" fails to
// load, one starting "damaged" fails its check and its load; fail_save makes
// its save fail.
class text_document : public qvl_filesaveable {
public:
    text_document(const wxString& wildcard, std::string text)
        : qvl_filesaveable("packedshow_test", wildcard, "title"), text(std::move(text))
    {
    }

    bool save_file(const wxFileName& file_name) override
    {
        wxString problem;
        return !fail_save && replace_file(file_name.GetFullPath(), text, problem);
    }
    bool load_file(const wxFileName& file_name) override
    {
        std::ifstream in(file_name.GetFullPath().utf8_string(), std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        if (!in || content.str().rfind("unreadable", 0) == 0 || content.str().rfind("damaged", 0) == 0)
            return false;
        text = content.str();
        return true;
    }
    file_check checker() const override
    {
        return [](const wxString& path, wxString& problem) {
            problem = "it is damaged";
            return qvl_read_file(path.utf8_string()).rfind("damaged", 0) != 0;
        };
    }

    std::string text;
    bool fail_save = false;
};

std::string hex_bytes(const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

class packedshow_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources = std::make_unique<qvl_temp_resources>();
        folder = wxFileName::CreateTempFileName("packed");
        wxRemoveFile(folder);
        wxMkdir(folder);
        folder += "/";
        members = {&set, nullptr, nullptr, nullptr, &dmx, nullptr, &keyboard, nullptr, nullptr};
    }
    void TearDown() override { wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE); }

    // What a document writes into a file of its own.
    static std::string own_file(text_document& document, const wxString& path)
    {
        wxString name = path;
        EXPECT_TRUE(document.save_to(name));
        return qvl_read_file(name.utf8_string());
    }

    // The log of a load of the bytes as a packed show, which is refused and
    // leaves the open set (and its clearing) alone.
    std::vector<std::string> refusal_of(const std::string& bytes, const wxString& path)
    {
        write_bytes(path, bytes);
        set.text = "open set";
        qvl_recorded_log log;
        EXPECT_FALSE(qvl_packedshow::load(path, members, load_set, clear_set));
        EXPECT_EQ(set.text, "open set");
        EXPECT_EQ(clears, 0);
        return log.texts();
    }

    void expect_no_leftovers()
    {
        EXPECT_EQ(leftovers(wxGetCwd()), 0u);
        EXPECT_EQ(leftovers(private_temp_folder()), 0u);
        EXPECT_EQ(leftovers(wxFileName::GetTempDir(), wxDIR_FILES), 0u);
    }

    std::unique_ptr<qvl_temp_resources> resources;
    wxString folder;
    text_document set{"*.qvs", "<QuorvelleSet_V2_0 />\n"};
    text_document dmx{"*.dmxmappings", "dmx lines"};
    text_document keyboard{"*.keyboardmappings", std::string("keys\0with a zero byte", 21)};
    std::vector<qvl_filesaveable*> members;
    int clears = 0;
    std::function<void()> clear_set = [this] { ++clears; };
    std::function<bool(const wxString&)> load_set = [this](const wxString& path) { return set.load_from(path); };
};

TEST_F(packedshow_test, entries_are_the_documents_own_files_at_the_top_of_the_archive)
{
    const wxString show = folder + "show.qvl";
    ASSERT_TRUE(qvl_packedshow::save(show, members));
    const std::string archive = qvl_read_file(show.utf8_string());
    EXPECT_EQ(entry_names(archive),
              (std::vector<std::string>{"qvl_saved.qvs", "qvl_saved.dmxmappings", "qvl_saved.keyboardmappings"}));
    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(archive, entries, problem)) << problem;
    EXPECT_EQ(entries["qvl_saved.qvs"], own_file(set, folder + "own"));
    EXPECT_EQ(entries["qvl_saved.dmxmappings"], own_file(dmx, folder + "own"));
    EXPECT_EQ(entries["qvl_saved.keyboardmappings"], own_file(keyboard, folder + "own"));
    EXPECT_EQ(entries["qvl_saved.keyboardmappings"].size(), 21u);
    expect_no_leftovers();
}

TEST_F(packedshow_test, loading_gives_each_document_its_entry_and_leaves_absent_ones_alone)
{
    const wxString show = folder + "show.qvl";
    ASSERT_TRUE(qvl_packedshow::save(show, {&set, nullptr, nullptr, nullptr, &dmx}));
    set.text = "changed set";
    dmx.text = "changed dmx";
    keyboard.text = "keyboard kept";

    ASSERT_TRUE(qvl_packedshow::load(show, members, load_set, clear_set));
    EXPECT_EQ(set.text, "<QuorvelleSet_V2_0 />\n");
    EXPECT_EQ(dmx.text, "dmx lines");
    EXPECT_EQ(keyboard.text, "keyboard kept") << "no entry: left as it is";
    EXPECT_EQ(clears, 0) << "the set's entry replaces it";
    expect_no_leftovers();

    // An archive without a set entry still clears the set.
    ASSERT_TRUE(qvl_packedshow::save(show, {nullptr, nullptr, nullptr, nullptr, &dmx}));
    ASSERT_TRUE(qvl_packedshow::load(show, members, load_set, clear_set));
    EXPECT_EQ(clears, 1);
}

TEST_F(packedshow_test, a_file_that_is_no_intact_archive_changes_nothing)
{
    const wxString good = folder + "good.qvl";
    ASSERT_TRUE(qvl_packedshow::save(good, members));
    const std::string archive = qvl_read_file(good.utf8_string());
    std::string damaged = archive;
    damaged[archive.find("qvl_saved.qvs") + 16] ^= 0x55; // inside the first entry's data
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"text", "just a text file\n"},
        {"empty", ""},
        {"truncated", archive.substr(0, archive.size() / 2)},
        {"damaged", damaged},
        {"prefix only", "PK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal_of(c.bytes, folder + "x.qvl").size(), 1u);
    }
    qvl_recorded_log log;
    EXPECT_FALSE(qvl_packedshow::load(folder + "missing.qvl", members, load_set, clear_set));
    EXPECT_EQ(log.lines.size(), 1u);
    expect_no_leftovers();
}

TEST_F(packedshow_test, a_document_that_fails_ends_the_save_or_the_load)
{
    const wxString show = folder + "show.qvl";
    ASSERT_TRUE(qvl_packedshow::save(show, members));
    const std::string before = qvl_read_file(show.utf8_string());

    dmx.fail_save = true;
    set.text = "newer set";
    {
        qvl_recorded_log log;
        EXPECT_FALSE(qvl_packedshow::save(show, members));
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.texts()[0].find("qvl_saved.dmxmappings"), std::string::npos);
    }
    EXPECT_EQ(qvl_read_file(show.utf8_string()), before) << "the old show stays";
    {
        qvl_recorded_log log;
        EXPECT_FALSE(qvl_packedshow::save(folder + "no/such/folder/show.qvl", {&set}));
        EXPECT_EQ(log.lines.size(), 1u);
    }

    text_document unreadable{"*.dmxmappings", "unreadable mapping"};
    ASSERT_TRUE(qvl_packedshow::save(show, {&set, nullptr, nullptr, nullptr, &unreadable, nullptr, &keyboard}));
    keyboard.text = "keyboard before";
    qvl_recorded_log log;
    EXPECT_FALSE(qvl_packedshow::load(show, members, load_set, clear_set));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Could not load file, please restart: " + show.utf8_string()});
    EXPECT_EQ(set.text, "newer set") << "loaded before the failing one";
    EXPECT_EQ(keyboard.text, "keyboard before") << "not loaded after it";
    expect_no_leftovers();
}

// A show whose documents come to more than a packed show may unpack to is
// not saved, as its reader would refuse it: the message names the bound and
// what to do, and the old file stays. A show of the bound in all is saved
// and loads back.
TEST_F(packedshow_test, a_show_beyond_the_unpacked_bound_is_not_saved_and_the_old_file_stays)
{
    const wxString show = folder + "show.qvl";
    ASSERT_TRUE(qvl_packedshow::save(show, members));
    const std::string before = qvl_read_file(show.utf8_string());
    const size_t at_the_bound = qvl_packedshow::max_unpacked_bytes - dmx.text.size() - keyboard.text.size();
    set.text = std::string(at_the_bound + 1, 's');
    {
        qvl_recorded_log log;
        EXPECT_FALSE(qvl_packedshow::save(show, members));
        EXPECT_EQ(log.texts(),
                  std::vector<std::string>{"The packed show was not saved to " + show.utf8_string() +
                                           ", as its documents unpack to more than 32 MB, more than a packed show "
                                           "may hold: make the set or the playlist smaller, or save the documents "
                                           "to files of their own and name them in a show file (File > Showfile > "
                                           "Create Showfile). The file stays as it was."});
    }
    EXPECT_EQ(qvl_read_file(show.utf8_string()), before);
    expect_no_leftovers();

    set.text.pop_back();
    ASSERT_TRUE(qvl_packedshow::save(show, members));
    set.text = "open set";
    ASSERT_TRUE(qvl_packedshow::load(show, members, load_set, clear_set));
    EXPECT_EQ(set.text, std::string(at_the_bound, 's'));
    expect_no_leftovers();
}

// Every document is checked before any of them loads: a damaged one, even
// the last, leaves the whole show as it was, and the message names the
// packed show and its document, not the file it was unpacked to.
TEST_F(packedshow_test, a_damaged_document_leaves_every_member_and_names_the_packed_show)
{
    const wxString show = folder + "show.qvl";
    text_document damaged{"*.keyboardmappings", "damaged keys"};
    ASSERT_TRUE(qvl_packedshow::save(show, {&set, nullptr, nullptr, nullptr, &dmx, nullptr, &damaged}));
    set.text = "open set";
    dmx.text = "open dmx";
    keyboard.text = "open keyboard";
    qvl_recorded_log log;
    EXPECT_FALSE(qvl_packedshow::load(show, members, load_set, clear_set));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"The packed show " + show.utf8_string() +
                                                    " was not loaded, as its document qvl_saved.keyboardmappings "
                                                    "cannot be read: it is damaged"});
    EXPECT_EQ(set.text, "open set");
    EXPECT_EQ(dmx.text, "open dmx");
    EXPECT_EQ(keyboard.text, "open keyboard");
    EXPECT_EQ(clears, 0);
    EXPECT_FALSE(set.current_file().GetFullPath().StartsWith(private_temp_folder()))
        << "no member took an unpacked file";
    expect_no_leftovers();
}

// An archive file larger than its documents can be is refused by its size,
// before it is read.
TEST_F(packedshow_test, an_archive_above_its_size_bound_is_refused_unread)
{
    const wxString show = folder + "large.qvl";
    ASSERT_TRUE(qvl_packedshow::save(show, members));
    std::filesystem::resize_file(show.utf8_string(), qvl_packedshow::max_archive_bytes + 1);
    set.text = "open set";
    qvl_recorded_log log;
    const size_t growth =
        qvl_peak_memory_growth([&] { EXPECT_FALSE(qvl_packedshow::load(show, members, load_set, clear_set)); });
    EXPECT_LT(growth, size_t(8) << 20);
    EXPECT_EQ(log.texts(), std::vector<std::string>{"The packed show was not loaded, as it is larger than 64 MB: " +
                                                    show.utf8_string()});
    EXPECT_EQ(set.text, "open set");
}

// Loaded in steps (as a request from outside is), the documents are checked
// whole first, then each member loads in a frame step of its own, in member
// order, and a last step names the show; the unpacked entries are gone once
// the last one loaded; a newer packed show's members take the place of those
// that wait.
TEST_F(packedshow_test, loaded_in_steps_each_document_loads_in_a_frame_step_of_its_own)
{
    const wxString first = folder + "first.qvl";
    const wxString second = folder + "second.qvl";
    set.text = "first set";
    dmx.text = "first dmx";
    keyboard.text = "first keys";
    ASSERT_TRUE(qvl_packedshow::save(first, members));
    set.text = "second set";
    ASSERT_TRUE(qvl_packedshow::save(second, {&set}));
    set.text = "open set";
    dmx.text = "open dmx";
    keyboard.text = "open keys";

    text_document damaged{"*.keyboardmappings", "damaged keys"};
    const wxString refused = folder + "refused.qvl";
    ASSERT_TRUE(qvl_packedshow::save(refused, {&set, nullptr, nullptr, nullptr, &dmx, nullptr, &damaged}));
    EXPECT_FALSE(qvl_packedshow::load(refused, members, load_set, clear_set, true));
    EXPECT_EQ(qvl_pending_loads::waiting(), 0u) << "checked whole before any waits";

    ASSERT_TRUE(qvl_packedshow::load(first, members, load_set, clear_set, true));
    EXPECT_EQ(set.text, "open set");
    EXPECT_EQ(qvl_pending_loads::waiting(), 4u) << "three documents and the naming";
    EXPECT_EQ(leftovers(private_temp_folder()), 3u) << "the unpacked entries wait with their loads";
    ASSERT_TRUE(qvl_pending_loads::run_next());
    EXPECT_EQ(set.text, "first set");
    EXPECT_EQ(dmx.text, "open dmx") << "one document in a frame step";
    ASSERT_TRUE(qvl_packedshow::load(second, members, load_set, clear_set, true));
    while (qvl_pending_loads::run_next()) {
    }
    EXPECT_EQ(dmx.text, "first dmx");
    EXPECT_EQ(keyboard.text, "first keys");
    EXPECT_EQ(set.text, "second set") << "the newer show's set, last";
    EXPECT_EQ(clears, 0);
    expect_no_leftovers();
}

// Loaded in steps, a document that fails to load after all ends the load as
// it does at once: the documents after it keep what they hold.
TEST_F(packedshow_test, loaded_in_steps_a_document_that_fails_ends_the_load)
{
    const wxString show = folder + "show.qvl";
    text_document unreadable{"*.dmxmappings", "unreadable mapping"};
    set.text = "archived set";
    ASSERT_TRUE(qvl_packedshow::save(show, {&set, nullptr, nullptr, nullptr, &unreadable, nullptr, &keyboard}));
    set.text = "open set";
    keyboard.text = "open keyboard";
    ASSERT_TRUE(qvl_packedshow::load(show, members, load_set, clear_set, true));
    qvl_recorded_log log;
    while (qvl_pending_loads::run_next()) {
    }
    EXPECT_EQ(log.texts(), std::vector<std::string>{"Could not load file, please restart: " + show.utf8_string()});
    EXPECT_EQ(set.text, "archived set") << "loaded before the failing one";
    EXPECT_EQ(keyboard.text, "open keyboard") << "not loaded after it";
    expect_no_leftovers();
}

// Asked for from outside, the archive is read on a thread while the frame
// steps go on: one of 680,000 empty entries (61 MB) is refused by name in a
// later step, before a load of another kind asked for after it; a packed
// show that checks out then becomes the caller's and loads its documents in
// steps of their own; a newer packed show takes the place of one whose
// archive is read.
TEST_F(packedshow_test, requested_the_archive_is_read_on_a_thread_before_the_loads_asked_for_after_it)
{
    const wxString entries = folder + "entries.qvl";
    write_bytes(entries, empty_entries_archive(680000));
    const wxString show = folder + "show.qvl";
    set.text = "archived set";
    ASSERT_TRUE(qvl_packedshow::save(show, members));
    set.text = "open set";
    int checked = 0;
    const auto check = [&checked] { ++checked; };
    qvl_recorded_log log;
    qvl_packedshow::request(entries, members, load_set, clear_set, check);
    EXPECT_TRUE(log.lines.empty()) << "read on a thread";
    size_t lines_before_other = 0;
    qvl_pending_loads::request("other", [&] { lines_before_other = log.lines.size(); });
    while (qvl_pending_loads::run_next()) {
    }
    EXPECT_EQ(log.texts(), std::vector<std::string>{"The packed show was not loaded, as it holds more than 256 entries, "
                                                    "more than the documents of a show; save the show with File > "
                                                    "Save as.. to pack it: " +
                                                    entries.utf8_string()});
    EXPECT_EQ(lines_before_other, 1u);
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(set.text, "open set");

    qvl_packedshow::request(show, members, load_set, clear_set, check);
    EXPECT_EQ(checked, 0);
    while (qvl_pending_loads::run_next()) {
    }
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(set.text, "archived set");
    EXPECT_EQ(log.lines.size(), 1u);
    expect_no_leftovers();

    // A newer packed show takes the place of one whose archive is read.
    set.text = "open set";
    qvl_packedshow::request(entries, members, load_set, clear_set, check);
    qvl_packedshow::request(show, members, load_set, clear_set, check);
    while (qvl_pending_loads::run_next()) {
    }
    EXPECT_EQ(log.lines.size(), 1u) << "the earlier one dropped";
    EXPECT_EQ(checked, 2);
    EXPECT_EQ(set.text, "archived set");
    expect_no_leftovers();
}

// An archive that holds none of the documents of a show, an empty one of 22
// bytes among them, is refused by name, and the open show stays: the set is
// not cleared.
TEST_F(packedshow_test, an_archive_without_a_document_of_a_show_is_refused_by_name)
{
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", qvl_packedshow::write_entries({})},
        {"empty entries", qvl_packedshow::write_entries({{"e0", ""}, {"e1", ""}, {"e2", ""}})},
        {"other files", qvl_packedshow::write_entries({{"picture.png", "not read"}, {"sub/qvl_saved.qvs", "x"}})},
    };
    ASSERT_EQ(cases[0].bytes.size(), 22u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = folder + "none.qvl";
        EXPECT_EQ(refusal_of(c.bytes, path),
                  std::vector<std::string>{"The packed show was not loaded, as it holds none of the documents of a "
                                           "show (entries such as qvl_saved.qvs); save a show with File > Save as.. "
                                           "to make one: " +
                                           path.utf8_string()});
    }
}

// An archive of more entries than a show has documents, empty entries and a
// set, is refused by the count its end record states, before any entry is
// read, and by the entries it holds when its end record states fewer; one
// at the bound loads.
TEST_F(packedshow_test, an_archive_of_more_entries_than_the_bound_is_refused_whole)
{
    const auto archive_of = [](int count) {
        std::vector<std::pair<std::string, std::string>> entries = {{"qvl_saved.qvs", "archived set"}};
        for (int i = 1; i < count; ++i)
            entries.emplace_back("e" + std::to_string(i), "");
        return qvl_packedshow::write_entries(entries);
    };
    // The archive with the count that its end record states, in the two
    // fields 8 and 10 bytes into it.
    const auto stating = [](std::string archive, int count) {
        const size_t end_record = archive.size() - 22;
        EXPECT_EQ(archive.compare(end_record, 4, "PK\x05\x06"), 0);
        for (const size_t count_at : {end_record + 8, end_record + 10}) {
            archive[count_at] = static_cast<char>(count & 0xff);
            archive[count_at + 1] = static_cast<char>(count >> 8);
        }
        return archive;
    };
    const int most = qvl_packedshow::max_entries;
    const std::string too_many = "The packed show was not loaded, as it holds more than " + std::to_string(most) +
                                 " entries, more than the documents of a show; save the show with File > Save as.. "
                                 "to pack it: ";
    const struct {
        const char* name;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"at the bound", archive_of(most), true},
        {"one more", archive_of(most + 1), false},
        {"one more, its end record saying one", stating(archive_of(most + 1), 1), false},
        {"one, its end record saying one more than the bound", stating(archive_of(1), most + 1), false},
        {"70,000 empty entries, in a 64-bit zip archive", empty_entries_archive(70000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const wxString path = folder + "many.qvl";
        write_bytes(path, c.bytes);
        set.text = "open set";
        qvl_recorded_log log;
        EXPECT_EQ(qvl_packedshow::load(path, members, load_set, clear_set), c.loads);
        EXPECT_EQ(set.text, c.loads ? "archived set" : "open set");
        if (!c.loads) {
            EXPECT_EQ(log.texts(), std::vector<std::string>{too_many + path.utf8_string()});
        }
    }
}

TEST_F(packedshow_test, only_entries_named_like_members_are_read)
{
    const std::string archive = qvl_packedshow::write_entries({{"qvl_saved.qvs", "set"},
                                                               {"sub/qvl_saved.dmxmappings", "in a folder"},
                                                               {"qvl_saved.", "no extension"},
                                                               {"other.midimappings", "other prefix"},
                                                               {"qvl_saved.qvs.bak", "two extensions"},
                                                               {"qvl_saved.qvlkeystone2", "keystone"}});
    std::map<std::string, std::string> entries;
    wxString problem;
    ASSERT_TRUE(qvl_packedshow::read_entries(archive, entries, problem)) << problem;
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"qvl_saved.qvs", "set"},
                                                           {"qvl_saved.qvlkeystone2", "keystone"}}));

    // Found by fuzzing: an entry named "qvl_saved." and bytes of no character
    // set was taken as a member and could not be written back by its name.
    const std::string found = hex_bytes(
        "504b03041400000008000000215cd235a88a52000000780000000d00000071766c5f73617665642e717673b3092ccd2f"
        "2a4bcdc9490d4e2d890f338a37b0b371cd2bcb2ccacfcb4dcd2bb1b309294a4cce2ed6b7b3094acd4b492d0232f451e4"
        "e1fa03124b9233c02628946496e4a4da2a65e69514e52b8174605a0200504b03041400000008000000215c8a2ce64909"
        "000000070000001500000071766c5f73617665642e646d786d617070696e67d3cb4d2c28c8cc4b0700504b0102140314"
        "00000008000000215cd235a88a52000000780000000d000000000000000000000080010000000071766c5f7361766564"
        "2e717673504b010214031400000008000000215c8a2ce649090000000700000015000000000000000000000080017d00"
        "000071766c5f73617665642e78706901000035646e6773504b050600000000020002007e000000b90000000000");
    entries.clear();
    ASSERT_TRUE(qvl_packedshow::read_entries(found, entries, problem)) << problem;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.begin()->first, "qvl_saved.qvs");
}

} // namespace

// A 2 MB archive of eight documents of 250 MiB each is refused without
// unpacking more than the archive says it holds, and never more than the
// show's limit; entries that are no documents are not unpacked at all.
// Documents of the limit's size in all are read.
TEST(packedshow_limits, an_archive_that_unpacks_to_more_than_the_limit_is_refused_in_little_memory)
{
    const size_t limit = qvl_packedshow::max_unpacked_bytes;
    const size_t huge = size_t(250) << 20;
    const char* const documents[] = {"qvl_saved.qvs",          "qvl_saved.qvlpreload",
                                     "qvl_saved.qvlplaylist",  "qvl_saved.qvlkeystone2",
                                     "qvl_saved.dmxmappings",  "qvl_saved.midimappings",
                                     "qvl_saved.keyboardmappings", "qvl_saved.timermappings"};
    std::vector<std::pair<std::string, size_t>> bomb;
    std::vector<std::pair<std::string, size_t>> strangers;
    for (const char* name : documents) {
        bomb.emplace_back(name, huge);
        strangers.emplace_back(std::string(name) + "x", huge);
    }
    const std::string too_large = "its documents unpack to more than 32 MB";
    const struct {
        const char* name;
        std::vector<std::pair<std::string, size_t>> entries;
        bool understated;
        std::string problem; // none: read
        size_t documents;
    } cases[] = {
        {"eight documents of 250 MiB", bomb, false, too_large, 0},
        {"the same, each said to hold 100 bytes", bomb, true, "its entry is damaged: qvl_saved.qvs", 0},
        {"eight other entries of 250 MiB", strangers, false, "", 0},
        {"documents of the limit in all", {{"qvl_saved.qvs", limit - 100}, {"qvl_saved.tuiomappings", 100}}, false,
         "", 2},
        {"one byte more", {{"qvl_saved.qvs", limit - 100}, {"qvl_saved.tuiomappings", 101}}, false, too_large, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string archive = zeros_archive(c.entries, c.understated);
        EXPECT_LT(archive.size(), size_t(3) << 20);
        std::map<std::string, std::string> entries;
        wxString problem;
        bool read = false;
        const size_t growth =
            qvl_peak_memory_growth([&] { read = qvl_packedshow::read_entries(archive, entries, problem); });
        EXPECT_EQ(read, c.problem.empty()) << problem;
        EXPECT_LT(growth, size_t(64) << 20);
        if (!read) {
            EXPECT_EQ(problem, c.problem);
            continue;
        }
        EXPECT_EQ(entries.size(), c.documents);
        for (const auto& [name, size] : c.entries) {
            if (entries.count(name)) {
                EXPECT_EQ(entries[name], std::string(size, '\0')) << name;
            }
        }
    }
}
