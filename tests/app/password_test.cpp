/*
 * Drives the password dialog, the new-password prompt, the gate and the Exit command against a
 * password.txt in a temporary settings folder. That file is the state the steps of a test share:
 * store() or a direct write sets it, and later checks are judged by it, so their order matters.
 * Modal dialogs are answered by expectations installed around the call that opens them. The last
 * test runs the whole program and reads the saved settings after it has ended.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvl_password_protector.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_expect_password.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/textdlg.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks a typed text against the stored password.
bool accepts(const wxString& typed)
{
    // A new dialog for every check, so nothing typed earlier carries over. The check can change
    // the file: a matching plain password is replaced by its hash.
    qvl_password_protector dialog(nullptr);
    dialog.set_text(typed);
    return dialog.check();
}

// Answers the new-password prompt and remembers the text it was opened with.
class expect_prompt : public wxExpectModalBase<wxTextEntryDialog> {
public:
    expect_prompt(const wxString& answer, int id, wxString& shown) : answer_(answer), id_(id), shown_(shown) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override
    {
        // Read before SetValue overwrites it, otherwise the test would see its own answer.
        shown_ = dialog->GetValue();
        dialog->SetValue(answer_);
        return id_;
    }

private:
    wxString answer_;
    int id_;
    // A reference, so that the const OnInvoked can write to the test's variable, which has to
    // outlive the expectation.
    wxString& shown_;
};

class password_test : public ::testing::Test {
protected:
    // Runs after the members below have been constructed.
    void SetUp() override { qvl_test_gui(); }

    bool file_exists() const
    {
        struct stat status {};
        return stat((resources.settings_folder() + "/password.txt").c_str(), &status) == 0;
    }
    unsigned mode() const
    {
        struct stat status {};
        stat((resources.settings_folder() + "/password.txt").c_str(), &status);
        // Keeps the nine permission bits: a regular file's 0100600 becomes 0600. If stat fails,
        // the zeroed struct gives 0, which no test expects.
        return status.st_mode & 0777;
    }

    // Declared before the settings, so the temporary folder exists when they are constructed and
    // is removed after they are destroyed.
    qvl_temp_resources resources;
    qvl_use<qvl_settings> settings;
};

} // namespace

TEST_F(password_test, the_password_is_stored_hashed_for_the_owner_alone)
{
    EXPECT_TRUE(accepts("")) << "no file, no password";
    ASSERT_TRUE(qvl_password_protector::store("s3cret"));
    const std::string stored = resources.read_settings("password.txt");
    EXPECT_EQ(mode(), 0600u);
    EXPECT_EQ(stored.find("s3cret"), std::string::npos);
    // With position 0, rfind matches only at the very start. "$y$" is the prefix of yescrypt
    // hashes.
    EXPECT_EQ(stored.rfind("$y$", 0), 0u) << stored;
    EXPECT_FALSE(accepts(""));
    // Neither trailing blanks nor case are forgiven.
    EXPECT_FALSE(accepts("s3cret "));
    EXPECT_FALSE(accepts("S3cret"));
    EXPECT_TRUE(accepts("s3cret"));
    EXPECT_TRUE(qvl_password_protector::store(wxString::FromUTF8("Äpfel")));
    EXPECT_TRUE(accepts(wxString::FromUTF8("Äpfel")));
    EXPECT_NE(resources.read_settings("password.txt"), stored) << "a new salt every time";
}

TEST_F(password_test, an_older_plain_password_matches_once_exactly_and_is_stored_hashed)
{
    // Only the first line is the password. The wrong texts are tried first because the first right
    // one rewrites the file.
    resources.write_settings("password.txt", "s3cret\nother");
    EXPECT_FALSE(accepts("other"));
    EXPECT_FALSE(accepts("s3cret\nother"));
    EXPECT_EQ(resources.read_settings("password.txt"), "s3cret\nother") << "a wrong text leaves the file";
    EXPECT_TRUE(accepts("s3cret"));
    const std::string stored = resources.read_settings("password.txt");
    EXPECT_EQ(stored.rfind("$y$", 0), 0u) << stored;
    EXPECT_EQ(mode(), 0600u);
    // This time the text is compared with the hash, which shows that the rewritten file still
    // admits the same password.
    EXPECT_TRUE(accepts("s3cret"));
    EXPECT_FALSE(accepts("other"));

    // The carriage return before the line feed is not part of the password.
    resources.write_settings("password.txt", "crlf\r\nsecond");
    EXPECT_TRUE(accepts("crlf"));
}

TEST_F(password_test, an_empty_or_unreadable_password_file_locks)
{
    // The file exists but its first line is empty. Unlike a missing file, this does not let the
    // empty text in.
    resources.write_settings("password.txt", "\nsecond");
    EXPECT_FALSE(accepts(""));
    EXPECT_FALSE(accepts("second"));
    const std::string name = resources.settings_folder() + "/password.txt";
    // The name has to be free before a folder can take it.
    std::remove(name.c_str());
    mkdir(name.c_str(), 0700);
    EXPECT_FALSE(accepts("")) << "a folder in its place";
    rmdir(name.c_str());
    // A link to itself makes opening fail with ELOOP, not with the ENOENT of a missing file.
    ASSERT_EQ(symlink(name.c_str(), name.c_str()), 0);
    EXPECT_FALSE(accepts("")) << "a file that cannot be opened is not a missing file";
}

TEST_F(password_test, a_hash_of_another_cost_locks_and_is_reported_without_being_computed)
{
    ASSERT_TRUE(qvl_password_protector::store("s3cret"));
    const std::string stored = resources.read_settings("password.txt");
    // The search starts behind "$y$" and finds the sign that ends the cost: in "$y$abc$..." that
    // is index 6. The salt and hash from there on are kept and only the cost is exchanged.
    const size_t cost_end = stored.find('$', 3);
    ASSERT_NE(cost_end, std::string::npos) << stored;
    // "jJW" asks yescrypt for gigabytes of memory on every check.
    resources.write_settings("password.txt", "$y$jJW" + stored.substr(cost_end));
    // Created after store(), so the single line expected below can come only from the check.
    qvl_recorded_log log;
    EXPECT_FALSE(accepts("s3cret"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].Find("another cost"), wxNOT_FOUND) << log.lines[0];
}

TEST_F(password_test, the_prompt_starts_empty_cancel_keeps_the_password_and_an_empty_line_removes_it)
{
    ASSERT_TRUE(qvl_password_protector::store("s3cret"));
    // Differs from the empty text, so the comparison below also proves that the prompt was opened.
    wxString shown = "unset";
    wxTEST_DIALOG(EXPECT_FALSE(qvl_password_protector::set_password()),
                  expect_prompt("typed", wxID_CANCEL, shown));
    EXPECT_EQ(shown, "");
    EXPECT_TRUE(file_exists()) << "Cancel keeps the password";
    EXPECT_FALSE(accepts(""));
    EXPECT_TRUE(accepts("s3cret"));

    wxTEST_DIALOG(EXPECT_TRUE(qvl_password_protector::set_password()), expect_prompt("new one", wxID_OK, shown));
    EXPECT_TRUE(accepts("new one"));
    EXPECT_FALSE(accepts("s3cret"));

    // The result is false for Cancel and for a removal alike; only the file tells the two apart.
    wxTEST_DIALOG(EXPECT_FALSE(qvl_password_protector::set_password()), expect_prompt("", wxID_OK, shown));
    EXPECT_FALSE(file_exists());
    EXPECT_TRUE(accepts(""));
}

TEST_F(password_test, the_gate_asks_only_while_a_password_is_set)
{
    {
        // This hook expects no dialog, so one that opens fails the test. The block removes it
        // before the expectations below install their own.
        wxTestingModalHook no_dialog(__FILE__, __LINE__, "no password");
        EXPECT_TRUE(qvl_password_protector::gate());
        no_dialog.CheckUnmetExpectations();
    }
    ASSERT_TRUE(qvl_password_protector::store("s3cret"));
    wxTEST_DIALOG(EXPECT_FALSE(qvl_password_protector::gate()), wxExpectModal<qvl_password_protector>("wrong"));
    wxTEST_DIALOG(EXPECT_TRUE(qvl_password_protector::gate()),
                  wxExpectModal<qvl_password_protector>("s3cret", wxID_CANCEL));
}

TEST_F(password_test, exit_with_a_wrong_password_keeps_the_program_running)
{
    ASSERT_TRUE(qvl_password_protector::store("s3cret"));
    ASSERT_EQ(qvl_run_app([] {
                  qvlFrame* frame = the_app()->main_frame();
                  wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
                  // The expectations are met in order: first the question is answered with Yes,
                  // then the password is asked for.
                  wxTEST_DIALOG(frame->ProcessWindowEvent(exit), wxExpectModal<qvl_messagebox>(wxID_YES),
                                wxExpectModal<qvl_password_protector>("wrong"));
                  // Lets events run for a while, so that a shutdown wrongly begun would show
                  // before the frame is looked at.
                  qvl_run_events(100);
                  // Compares the pointers only. On a mismatch it leaves the lambda before the
                  // frame is used again.
                  ASSERT_EQ(the_app()->main_frame(), frame) << "still running";
                  EXPECT_NE(frame->canvas(), nullptr);
                  wxTEST_DIALOG(frame->ProcessWindowEvent(exit), wxExpectModal<qvl_messagebox>(wxID_YES),
                                wxExpectModal<qvl_password_protector>("s3cret"));
              }),
              0);
    // Read after the program has returned.
    EXPECT_NE(resources.read_settings("config.xml").find("runcount=\"1\""), std::string::npos)
        << "the right password shut the program down";
}
