/*
 * Runs the show-file commands of a real main window against files in a temporary folder and checks
 * what reaches the member loaders. The fixture puts a recorder in each slot of the shared loader
 * table, so a load opens no media but leaves a record of the member, its path and the progress
 * dialog at that moment. Local loads call the recorders before load_showfile returns, while the
 * members of a remote list wait until qvl_pending_loads::run_next is called. Tests that load more
 * than once clear the shared records or count on from the earlier ones. Failures are checked
 * through the recorded log, and modal dialogs are answered by expectations listed in the order
 * they open.
 */
#include "app/qvlFrame.h"
#include "app/qvl_neighbour_services.h"
#include "core/qvl_pending_loads.h"
#include "core/qvl_progressdialog.h"
#include "core/qvl_settings.h"
#include "core/qvl_showfile.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_showfile_dialog.h"
#include "tests/support/qvl_file_size_limit.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/menu.h>
#include <wx/stattext.h>

#include <clocale>
#include <filesystem>

#include <string>
#include <vector>

namespace {

// What a member loader saw of the progress dialog when it was called.
struct loader_call {
    // Index of the loader slot that was called, which may differ from the member a path was meant
    // for if the dispatch goes wrong.
    int member;
    std::string path;
    // Empty when no progress dialog was open during the call; the tests use this to tell a quiet
    // load from one with progress.
    std::string title;
    std::string step;
    // Both gauge numbers are -1 without a dialog, a value that cannot be mistaken for a real
    // position such as 1 of 7.
    int gauge;
    int range;
};

// Searches the toolkit's list of top-level windows, because load_showfile hands out no pointer to
// its dialog. The cast picks the dialog by its class, and null means that none exists at this
// moment.
qvl_progressdialog* open_progress_dialog()
{
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<qvl_progressdialog*>(window))
            return dialog;
    return nullptr;
}

// Owns the temporary files, the settings and the records of one test. The window is a plain
// pointer because wxWidgets deletes top-level windows itself after Destroy.
class showfile_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The toolkit has to be running before a window can be created.
        qvl_test_gui();
        frame = new qvlFrame(nullptr, "test", wxDefaultPosition, wxSize(400, 300), wxDEFAULT_FRAME_STYLE);
        frame->build_menu_bar();
        // Each recorder captures its own index by value, so it still knows its slot after the loop
        // has ended. It also captures the fixture, which is why TearDown has to empty the table.
        for (int member = 0; member < qvl_showfile::member_count; ++member)
            showfile_loaders()[member] = [this, member](const wxString& path) {
                qvl_progressdialog* progress = open_progress_dialog();
                // The labels and gauge are copied during the call, since the dialog is gone once
                // the load returns.
                calls.push_back({member, path.utf8_string(),
                                 progress ? progress->first_label()->GetLabel().utf8_string() : "",
                                 progress ? progress->second_label()->GetLabel().utf8_string() : "",
                                 progress ? progress->gauge()->GetValue() : -1,
                                 progress ? progress->gauge()->GetRange() : -1});
                // Reports the member as loaded, so a test sees the course of a load in which no
                // loader fails.
                return true;
            };
    }
    void TearDown() override
    {
        // The table outlives the fixture, and its recorders point into it. Emptying it first keeps
        // later events from calling a recorder whose fixture is gone.
        showfile_loaders().fill(showfile_loader());
        frame->Destroy();
        // Destroy on a top-level window only marks it for deletion; the events run here let the
        // toolkit finish the job before the next test.
        qvl_run_events(10);
    }

    // Sends the command straight to the window and returns after its handler has run, so dialogs
    // opened by the handler fall inside the surrounding wxTEST_DIALOG.
    void menu(int id) const
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
    }
    // Gives UTF-8 bytes for comparing with recorded paths and log texts; wx_path decodes the same
    // bytes for calls that take a wxString.
    std::string path(const std::string& name) const { return resources.folder() + "/" + name; }
    wxString wx_path(const std::string& name) const { return wxString::FromUTF8(path(name)); }

    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
    qvlFrame* frame = nullptr;
    std::vector<loader_call> calls;
};

const int id_load_showfile = 6051;
const int id_edit_showfile = 6052;
const int id_create_showfile = 6053;

} // namespace

TEST_F(showfile_test, create_writes_utf8_paths_under_the_c_locale_and_edit_rewrites_it_unchanged)
{
    // A null locale argument only queries the current one. The answer is copied because a later
    // setlocale call may overwrite the string it points to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C");
    using members = wxExpectModal<qvl_dialogshowfile>;
    // Create opens the member dialog first and the file dialog second; Edit below opens them the
    // other way round. The chosen name "show" has no extension, so the list lands in
    // show.qvlshowfile.
    wxTEST_DIALOG(menu(id_create_showfile),
                  members({{&qvl_dialogshowfile::text_setfile, wxString::FromUTF8("/s/Äpfel.qvs")},
                           {&qvl_dialogshowfile::text_keyboardfile, "keys.keyboardmappings"}}),
                  qvl_expect_file_dialog(wx_path("show")));
    const std::string written = resources.read("show.qvlshowfile");
    // The list names all seven members, with empty text for those left blank, and the umlaut has
    // to arrive as UTF-8 although the C locale cannot express it.
    EXPECT_EQ(written, "<qvl_showfile qvl_showfile=\"2008\">\n"
                       "    <showfilemembers setfile=\"/s/Äpfel.qvs\" preloadfile=\"\" playlistfile=\"\" "
                       "keystonefile=\"\" midifile=\"\" dmxfile=\"\" keyboardfile=\"keys.keyboardmappings\" />\n"
                       "</qvl_showfile>\n");

    // The empty list of changes accepts the dialog as it was filled from the file, so a value lost
    // in reading or showing would change the rewritten text.
    wxTEST_DIALOG(menu(id_edit_showfile), qvl_expect_file_dialog(wx_path("show.qvlshowfile")),
                  members({}));
    EXPECT_EQ(resources.read("show.qvlshowfile"), written) << "Edit + OK rewrites it byte-identical";

    wxTEST_DIALOG(menu(id_edit_showfile), qvl_expect_file_dialog(wx_path("show.qvlshowfile")),
                  members({{&qvl_dialogshowfile::text_dmxfile, "changed"}}, wxID_CANCEL));
    EXPECT_EQ(resources.read("show.qvlshowfile"), written) << "Cancel writes nothing";
    // The locale belongs to the whole process, so leaving it at "C" would change the conditions of
    // the tests that follow.
    std::setlocale(LC_ALL, previous.c_str());
}

TEST_F(showfile_test, a_list_loads_its_members_in_step_order_with_progress)
{
    resources.write("show.qvlshowfile", "<qvl_showfile qvl_showfile=\"2008\"><showfilemembers "
                                        "setfile=\"a.qvs\" keyboardfile=\"k.keyboardmappings\"/>"
                                        "</qvl_showfile>");
    frame->load_showfile(wx_path("show.qvlshowfile"));
    // Members absent from the list are skipped, so two attributes give two calls instead of seven.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].member, qvl_showfile::setfile);
    EXPECT_EQ(calls[0].path, "a.qvs");
    EXPECT_EQ(calls[0].title, "Load showfile show.qvlshowfile");
    EXPECT_EQ(calls[0].step, "Set");
    // The gauge counts places in the fixed sequence of seven steps, not members loaded. Set is
    // step 1 and the keyboard map step 7, so this list moves the gauge from 1 straight to 7.
    EXPECT_EQ(calls[0].gauge, 1);
    EXPECT_EQ(calls[0].range, 7);
    EXPECT_EQ(calls[1].member, qvl_showfile::keyboardfile);
    EXPECT_EQ(calls[1].step, "Keyboard Map");
    EXPECT_EQ(calls[1].gauge, 7) << "the gauge ends at 7 of 7";
    EXPECT_EQ(open_progress_dialog(), nullptr) << "the progress dialog is gone afterwards";

    calls.clear();
    // Each path carries the index of its slot, so a path handed to the wrong loader shows up as a
    // wrong number.
    qvl_showfile full;
    for (int i = 0; i < qvl_showfile::member_count; ++i)
        full.paths[i] = wxString::Format("member%d", i);
    ASSERT_TRUE(full.write(wx_path("full.qvlshowfile")));
    frame->load_showfile(wx_path("full.qvlshowfile"));
    const std::vector<std::string> steps = {"Set",      "Preload", "Keystone",    "Playlist",
                                            "Midi Map", "DMX Map", "Keyboard Map"};
    // Keystone is loaded before the playlist, although the written file names playlistfile before
    // keystonefile. The order is therefore spelled out here instead of being taken from the file.
    const std::vector<int> order = {qvl_showfile::setfile,   qvl_showfile::preloadfile,
                                    qvl_showfile::keystonefile, qvl_showfile::playlistfile,
                                    qvl_showfile::midifile,  qvl_showfile::dmxfile,
                                    qvl_showfile::keyboardfile};
    ASSERT_EQ(calls.size(), steps.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(calls[i].step, steps[i]);
        EXPECT_EQ(calls[i].member, order[i]);
        EXPECT_EQ(calls[i].path, "member" + std::to_string(order[i]));
        // With every member present the gauge moves one place per call: Keystone, at i = 2, is
        // recorded at 3.
        EXPECT_EQ(calls[i].gauge, static_cast<int>(i) + 1);
    }
}

TEST_F(showfile_test, the_dispatch_tests_the_final_extension_and_ignores_what_is_not_a_list)
{
    // The extension is compared with its case: ".QVS" does not make a set, so the file is not
    // handed to the set loader.
    resources.write("x.QVS", "not xml");
    resources.write("junk.qvlshowfile", "\x01\x02 not < xml");
    // This is well-formed XML with a usable member, so only the name of its root element keeps
    // a.qvs from loading.
    resources.write("other.qvlshowfile", "<other><showfilemembers setfile=\"a.qvs\"/></other>");
    resources.write("set.qvs", "a set");
    std::string deep = "<qvl_showfile>";
    for (int i = 0; i < 100000; ++i)
        deep += "<showfilemembers>";
    resources.write("deep.qvlshowfile", deep); // deep enough to exhaust the XML parser's stack
    frame->load_showfile(wx_path("x.QVS"));
    frame->load_showfile(wx_path("junk.qvlshowfile"));
    frame->load_showfile(wx_path("deep.qvlshowfile"));
    frame->load_showfile(wx_path("other.qvlshowfile"));
    frame->load_showfile(wx_path("missing.qvlshowfile"));
    // No default show file is set yet, so an empty name has nothing to open.
    frame->load_showfile("");
    EXPECT_TRUE(calls.empty());

    // The whole file goes to the set loader under its own path; it is not read as a list, which
    // its text "a set" would fail as.
    frame->load_showfile(wx_path("set.qvs"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, path("set.qvs"));
    EXPECT_EQ(calls[0].title, "") << "a set loads without the progress dialog";

    calls.clear();
    // The folder's name ends in .qvs but the file "gig" has no extension. A search of the whole
    // path would take it for a set, whereas the expected call comes from reading it as a list with
    // one DMX member.
    wxFileName::Mkdir(wx_path("shows.qvs"));
    resources.write("shows.qvs/gig", "<qvl_showfile><showfilemembers dmxfile=\"d\"/></qvl_showfile>");
    frame->load_showfile(wx_path("shows.qvs/gig"));
    ASSERT_EQ(calls.size(), 1u) << "a folder named .qvs does not make a set";
    EXPECT_EQ(calls[0].member, qvl_showfile::dmxfile);

    calls.clear();
    // The default goes through the same choice by extension as a given name: it ends in .qvs, so
    // the set loader is called.
    settings->set_string("/windows/misc/", "defaultshowfile", wx_path("set.qvs"));
    frame->load_showfile("");
    ASSERT_EQ(calls.size(), 1u) << "an empty name opens the default show file";
    EXPECT_EQ(calls[0].member, qvl_showfile::setfile);
}

// A list that cannot be read loads nothing and says which file and why,
// whoever asked for it; "Edit Showfile" says so too and opens no dialog.
TEST_F(showfile_test, a_damaged_list_is_reported_with_its_name_and_reason)
{
    // A thousand open elements are well past the limit of 200 levels and still cheap to write for
    // both origins.
    std::string deep = "<qvl_showfile>";
    for (int i = 0; i < 1000; ++i)
        deep += "<showfilemembers>";
    // The leading slash counts as one byte, so the path is exactly as long as asked: 4096 gives a
    // slash and 4095 letters.
    const auto long_path = [](size_t bytes) {
        return "<qvl_showfile><showfilemembers midifile=\"/" + std::string(bytes - 1, 'a') + "\"/></qvl_showfile>";
    };
    qvl_showfile at_bound;
    // The bound is inclusive: a path of 4096 bytes is accepted whole, and the case "long" below,
    // with 4097, is refused.
    EXPECT_EQ(at_bound.parse(long_path(qvl_showfile::longest_path)), qvl_showfile::read_result::list);
    EXPECT_EQ(at_bound.paths[qvl_showfile::midifile].size(), qvl_showfile::longest_path);
    // Each text breaks one rule, and its reason is the exact end of the expected message. In
    // "cut", the newline after the first element puts the broken element on the second line, which
    // is the line the message has to name.
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"empty.qvlshowfile", "", "it is empty"},
        {"junk.qvlshowfile", qvl_source_file("fuzz/corpus/showfile_fuzz/binary_junk.qvlshowfile"),
         "it holds binary data, not XML text"},
        {"words.qvlshowfile", "a list of files", "it is not XML text"},
        {"deep.qvlshowfile", deep, "its elements are nested deeper than 200 levels"},
        {"cut.qvlshowfile", "<qvl_showfile>\n<showfilemembers setfile=\"a.qvs\"",
         "its XML text is damaged at line 2 (Error parsing Element.)"},
        {"other.qvlshowfile", "<other><showfilemembers setfile=\"a.qvs\"/></other>",
         "it holds no element \"qvl_showfile\", so it is no show-file list"},
        {"bare.qvlshowfile", "<qvl_showfile qvl_showfile=\"2008\"/>",
         "its element \"qvl_showfile\" lacks the element \"showfilemembers\""},
        {"twice.qvlshowfile", "<qvl_showfile><showfilemembers setfile=\"a.qvs\"/><showfilemembers/></qvl_showfile>",
         "it holds more than 1 lists of members"},
        {"long.qvlshowfile", long_path(qvl_showfile::longest_path + 1),
         "the path of its member \"midifile\" is longer than 4096 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        resources.write(c.name, c.text);
        for (qvl_load_origin origin : {qvl_load_origin::local, qvl_load_origin::remote}) {
            // Every report shows: the counts of earlier cases start again.
            settings->set_int("/stability/", "allerrcount", 0);
            // A fresh log for each load makes the comparison with a single text also prove that
            // the damage is reported once, with nothing beside it.
            qvl_recorded_log log;
            frame->load_showfile(wx_path(c.name), origin);
            EXPECT_EQ(log.texts(),
                      std::vector<std::string>{"The show-file list " + path(c.name) + " cannot be read: " + c.reason});
            EXPECT_EQ(open_progress_dialog(), nullptr);
        }
    }
    EXPECT_TRUE(calls.empty());
    settings->set_int("/stability/", "allerrcount", 0);
    // This log stays in use to the end of the test, so the counts below add up: one for the
    // missing file, then two and three after the Edit commands.
    qvl_recorded_log log;
    frame->load_showfile(wx_path("missing.qvlshowfile"));
    EXPECT_EQ(log.texts(), std::vector<std::string>{"The show-file list " + path("missing.qvlshowfile") +
                                                    " cannot be read: there is no such file"});
    // One file dialog is expected and no other, so a list dialog opening after it would fail the
    // test. The damaged files are still in the folder from the loop above.
    wxTEST_DIALOG(menu(id_edit_showfile), qvl_expect_file_dialog(wx_path("junk.qvlshowfile")));
    EXPECT_EQ(log.lines.size(), 2u) << "Edit Showfile reports it and opens no list dialog";
    wxTEST_DIALOG(menu(id_edit_showfile), qvl_expect_file_dialog(wx_path("long.qvlshowfile")));
    EXPECT_EQ(log.lines.size(), 3u) << "a list beyond its bounds too";
}

// A file manager hands over any of the show's files: each opens in its own
// place, without the progress of a whole show.
TEST_F(showfile_test, a_preload_keystone_or_playlist_file_opens_in_its_own_place)
{
    const std::pair<std::string, qvl_showfile::member> cases[] = {
        {"bank.qvlpreload", qvl_showfile::preloadfile},
        {"walls.qvlkeystone2", qvl_showfile::keystonefile},
        {"cues.qvlplaylist", qvl_showfile::playlistfile},
    };
    for (const auto& [name, member] : cases) {
        // The text would be refused as a show-file list, so a recorded call proves that the
        // extension alone chose the loader.
        resources.write(name, "<any/>");
        // Records pile up across the cases, so the count of one below needs an empty start.
        calls.clear();
        frame->load_showfile(wx_path(name));
        ASSERT_EQ(calls.size(), 1u) << name;
        EXPECT_EQ(calls[0].member, member) << name;
        EXPECT_EQ(calls[0].path, path(name));
        EXPECT_EQ(calls[0].title, "") << name;
    }
}

TEST_F(showfile_test, a_remote_load_reports_missing_members_and_skips_them)
{
    resources.write("here.qvs", "set");
    qvl_showfile list;
    // gone.qvs is never created, while here.qvs exists; the two members differ in nothing else
    // that matters to a remote load.
    list.paths[qvl_showfile::setfile] = wx_path("gone.qvs");
    list.paths[qvl_showfile::preloadfile] = wx_path("here.qvs");
    ASSERT_TRUE(list.write(wx_path("remote.qvlshowfile")));
    qvl_recorded_log log;
    frame->load_showfile(wx_path("remote.qvlshowfile"), qvl_load_origin::remote);
    // A remote list only queues its members. Running the queue until it reports nothing left
    // brings the calls and reports the checks below look for.
    while (qvl_pending_loads::run_next()) {
    }
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].member, qvl_showfile::preloadfile);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.texts()[0].find(path("gone.qvs")), std::string::npos) << log.texts()[0];
    // A missing set named directly by a remote request is held back too, so the count stays at the
    // one call made for the list.
    frame->load_showfile(wx_path("gone.qvs"), qvl_load_origin::remote);
    EXPECT_EQ(calls.size(), 1u);

    calls.clear();
    frame->load_showfile(wx_path("remote.qvlshowfile"));
    EXPECT_EQ(calls.size(), 2u) << "a local load hands the missing member to its loader, which asks";
}

// A remote request loads a list's members one in each frame step, in step
// order, without a progress window: a list whose members are all at their
// bounds held one frame step for seconds. The members of a newer list take
// the place of those that wait.
TEST_F(showfile_test, a_remote_list_loads_one_member_in_each_frame_step)
{
    // Every member gets a real file, because a remote load skips those that do not exist and the
    // count would fall short.
    qvl_showfile full;
    for (int i = 0; i < qvl_showfile::member_count; ++i) {
        const std::string name = "member" + std::to_string(i);
        full.paths[i] = wx_path(name);
        resources.write(name, "member");
    }
    ASSERT_TRUE(full.write(wx_path("full.qvlshowfile")));
    qvl_showfile set_only;
    set_only.paths[qvl_showfile::setfile] = wx_path("member1");
    ASSERT_TRUE(set_only.write(wx_path("set.qvlshowfile")));
    // True here means that the request was accepted: the list has been read, but no loader has
    // run.
    EXPECT_TRUE(frame->load_showfile(wx_path("full.qvlshowfile"), qvl_load_origin::remote));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(open_progress_dialog(), nullptr);
    ASSERT_TRUE(qvl_pending_loads::run_next());
    ASSERT_EQ(calls.size(), 1u) << "one member in a frame step";
    EXPECT_EQ(calls[0].member, qvl_showfile::setfile);
    EXPECT_EQ(calls[0].title, "") << "no progress window";
    // The second request arrives while six members of the first list still wait, which is the case
    // the order below settles.
    EXPECT_TRUE(frame->load_showfile(wx_path("set.qvlshowfile"), qvl_load_origin::remote));
    while (qvl_pending_loads::run_next()) {
    }
    // Eight calls are expected: the set already loaded, the six members that were waiting, and
    // then the set of the newer list.
    const std::vector<int> order = {qvl_showfile::setfile,      qvl_showfile::preloadfile,
                                    qvl_showfile::keystonefile, qvl_showfile::playlistfile,
                                    qvl_showfile::midifile,     qvl_showfile::dmxfile,
                                    qvl_showfile::keyboardfile, qvl_showfile::setfile};
    ASSERT_EQ(calls.size(), order.size());
    for (size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(calls[i].member, order[i]) << i;
    EXPECT_EQ(calls.back().path, path("member1")) << "the newer list's set, last";
}

TEST_F(showfile_test, a_failed_write_or_a_list_beyond_its_bounds_is_reported_and_leaves_the_old_list)
{
    // The old content needs no valid XML; it is a mark that shows whether the file was touched.
    resources.write("show.qvlshowfile", "old");
    qvl_showfile list;
    list.paths[qvl_showfile::setfile] = "a.qvs";
    qvl_recorded_log log;
    // A file size limit makes the write fail, even for root.
    {
        // The list's first line alone is longer than 16 bytes, so the write breaks off partway.
        // The limit lives in its own block, so that the writes below fail for their own reasons
        // and not for this one.
        const qvl_file_size_limit limit(16);
        EXPECT_FALSE(list.write(wx_path("show.qvlshowfile")));
    }
    // The failure must not leave a shortened or empty file in place of the old one.
    EXPECT_EQ(resources.read("show.qvlshowfile"), "old");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.texts()[0].find("show.qvlshowfile"), std::string::npos);
    // The folder does not exist, so this write cannot even start; it adds the second report to the
    // same log.
    EXPECT_FALSE(list.write(wx_path("no/such/folder/show.qvlshowfile")));
    EXPECT_EQ(log.lines.size(), 2u);
    // A list its reader would refuse is never written.
    list.paths[qvl_showfile::midifile] = "/" + wxString('a', qvl_showfile::longest_path);
    // A slash and 4096 letters make 4097 bytes, one over the bound. The report repeats the reason
    // a reader would give for such a list.
    EXPECT_FALSE(list.write(wx_path("show.qvlshowfile")));
    EXPECT_EQ(resources.read("show.qvlshowfile"), "old");
    ASSERT_EQ(log.lines.size(), 3u);
    EXPECT_NE(log.texts()[2].find("the path of its member \"midifile\" is longer than 4096 bytes"), std::string::npos)
        << log.texts()[2];
}

TEST_F(showfile_test, save_appends_the_list_extension_unless_the_name_holds_it)
{
    EXPECT_EQ(qvl_showfile::file_name_for("show"), "show.qvlshowfile");
    EXPECT_EQ(qvl_showfile::file_name_for("show.qvlshowfile"), "show.qvlshowfile");
    // The extension counts wherever it stands in the name, not just at the end, so this name gets
    // no second one.
    EXPECT_EQ(qvl_showfile::file_name_for("show.qvlshowfile.bak"), "show.qvlshowfile.bak");
}

TEST_F(showfile_test, the_recent_list_keeps_the_nine_newest_and_a_new_window_restores_them)
{
    // Ten names go into a list of nine places, so show0 falls out.
    for (int i = 0; i < 10; ++i)
        frame->add_recent_file(wx_path("show" + std::to_string(i) + ".qvs"));
    // The newest comes first: entry 0 is show9 and entry 8 is show1. The settings hold the names
    // while the window is still open, so they do not depend on its closing.
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(settings->get_string("/filesaving/lastfile/", wxString::Format("mru_showfile%d", i), "")
                      .utf8_string(),
                  path("show" + std::to_string(9 - i) + ".qvs"));

    // Nothing is added to the second window, so what its history holds can only come from the
    // settings.
    auto* second = new qvlFrame(nullptr, "second", wxDefaultPosition, wxSize(400, 300), wxDEFAULT_FRAME_STYLE);
    second->build_menu_bar();
    ASSERT_EQ(second->file_history().GetCount(), 9u);
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(second->file_history().GetHistoryFile(i).utf8_string(),
                  path("show" + std::to_string(9 - i) + ".qvs"));
    // The files were never created, yet the path still reaches the set loader, because a local
    // load leaves a missing file to the loader.
    wxCommandEvent open(wxEVT_MENU, wxID_FILE1);
    second->ProcessWindowEvent(open);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].path, path("show9.qvs")) << "id 5051 opens entry 0";
    EXPECT_EQ(wxID_FILE1, 5051);
    // TearDown destroys only the fixture's own window, so this one has to go here.
    second->Destroy();
}

// The show-file dialogs (Load, Edit and Create's save) start in the user's
// data folder, then where the last of them was left: in the folder of the
// list chosen or saved last.
TEST_F(showfile_test, the_show_file_dialogs_start_in_the_data_folder_then_where_the_last_was_left)
{
    std::filesystem::create_directories(path("shows/saved"));
    std::filesystem::create_directories(path("shows/loaded"));
    resources.write("shows/loaded/show.qvlshowfile", "<qvl_showfile qvl_showfile=\"2008\"><showfilemembers/></qvl_showfile>");
    // The folder each dialog starts in, cancelled there.
    const auto start_folders = [this] {
        // Cancelling must not move the remembered folder; if it did, the three entries could
        // differ from one another.
        std::vector<std::string> folders;
        for (const int id : {id_load_showfile, id_edit_showfile}) {
            qvl_file_dialog_offer offer;
            wxTEST_DIALOG(menu(id), qvl_expect_file_dialog("", wxID_CANCEL, &offer));
            folders.push_back(qvl_folder_name(offer.folder));
        }
        // Create asks for the members before it asks where to save, so that dialog has to be
        // accepted to reach the file dialog.
        qvl_file_dialog_offer offer;
        wxTEST_DIALOG(menu(id_create_showfile), wxExpectModal<qvl_dialogshowfile>({}),
                      qvl_expect_file_dialog("", wxID_CANCEL, &offer));
        folders.push_back(qvl_folder_name(offer.folder));
        return folders;
    };
    const std::string data = resources.data_folder();
    // One entry each for Load, Edit and Create, which share a single remembered folder.
    EXPECT_EQ(start_folders(), std::vector<std::string>(3, data));
    wxTEST_DIALOG(menu(id_create_showfile), wxExpectModal<qvl_dialogshowfile>({}),
                  qvl_expect_file_dialog(wx_path("shows/saved/new.qvlshowfile")));
    ASSERT_TRUE(std::filesystem::exists(path("shows/saved/new.qvlshowfile")));
    EXPECT_EQ(start_folders(), std::vector<std::string>(3, path("shows/saved")));
    // Opening a list moves the folder just as saving one does, and the three dialogs follow it.
    wxTEST_DIALOG(menu(id_load_showfile), qvl_expect_file_dialog(wx_path("shows/loaded/show.qvlshowfile")));
    EXPECT_EQ(start_folders(), std::vector<std::string>(3, path("shows/loaded")));
}
