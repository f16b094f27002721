// The user's own folders: where the program keeps its settings, the shows,
// sets and screenshots the user makes and its frame cache, every folder it
// makes there for the user alone; the shipped resources are only read.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_resources.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_command_output.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_temp_folder.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"
#include "tests/support/qvl_user_folders.h"

#include <gtest/gtest.h>
#include <wx/dirdlg.h>
#include <wx/testing.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable (or unsets it) while the object lives.
class scoped_variable {
public:
    scoped_variable(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* earlier = std::getenv(name))
            earlier_ = earlier;
        set(value);
    }
    ~scoped_variable() { set(earlier_); }
    scoped_variable(const scoped_variable&) = delete;
    scoped_variable& operator=(const scoped_variable&) = delete;

private:
    void set(const std::optional<std::string>& value) const
    {
        if (value)
            setenv(name_, value->c_str(), 1);
        else
            unsetenv(name_);
    }

    const char* name_;
    std::optional<std::string> earlier_;
};

std::string source_tree()
{
    return std::filesystem::canonical(std::string(QVL_SOURCE_RESOURCES) + "/..").string();
}

// Every change git sees in the checkout, ignored files included (the build
// folder among them, as one line).
std::optional<std::string> checkout_status()
{
    return qvl_command_output("git -C '" + source_tree() + "' status --porcelain --ignored");
}

// Answers the screenshot's folder dialog with the folder given.
class folder_chosen : public wxExpectModalBase<wxDirDialog> {
public:
    explicit folder_chosen(const std::string& chosen) : chosen_(chosen) {}

protected:
    int OnInvoked(wxDirDialog* dialog) const override
    {
        // The toolkit's chooser reports only what the user picked; the
        // generic part holds the path the dialog answers with.
        dialog->wxDirDialogBase::SetPath(wxString::FromUTF8(chosen_));
        return wxID_OK;
    }

private:
    std::string chosen_;
};

bool has_screenshot(const std::string& folder)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Quorvelle_Frame_", 0) == 0)
            return true;
    return false;
}

// The folder and those below it whose permissions are other than 0700, each
// with its permissions.
std::vector<std::string> folders_not_private(const std::filesystem::path& folder)
{
    std::vector<std::string> open;
    const auto check = [&open](const std::filesystem::path& path) {
        struct stat status {};
        if (stat(path.c_str(), &status) == 0 && (status.st_mode & 0777) != 0700)
            open.push_back(path.string() + " " + std::to_string(status.st_mode & 0777));
    };
    check(folder);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_directory())
            check(entry.path());
    }
    return open;
}

} // namespace

TEST(user_folders, the_folders_follow_the_desktop_variables_and_else_the_home_folder)
{
    struct folder_case {
        std::optional<std::string> config, data, cache; // relative to the temporary folder
        std::string settings, user_data, frame_cache;   // expected, relative to it
    };
    const folder_case cases[] = {
        {"/c", "/d", "/k", "/c/quorvelle/", "/d/quorvelle/", "/k/quorvelle/cache/"},
        {std::nullopt, std::nullopt, std::nullopt, "/home/.config/quorvelle/", "/home/.local/share/quorvelle/",
         "/home/.cache/quorvelle/cache/"},
    };
    for (const folder_case& each : cases) {
        const qvl_temp_folder root;
        const auto below_root = [&root](const std::optional<std::string>& relative) {
            return relative ? std::optional<std::string>(root.path() + *relative) : std::nullopt;
        };
        const scoped_variable home("HOME", root.path() + "/home");
        const scoped_variable config("XDG_CONFIG_HOME", below_root(each.config));
        const scoped_variable data("XDG_DATA_HOME", below_root(each.data));
        const scoped_variable cache("XDG_CACHE_HOME", below_root(each.cache));
        EXPECT_EQ(settings_folder().utf8_string(), root.path() + each.settings);
        EXPECT_EQ(user_data_folder().utf8_string(), root.path() + each.user_data);
        EXPECT_EQ(default_cache_folder().utf8_string(), root.path() + each.frame_cache);
        struct stat status {};
        ASSERT_EQ(stat((root.path() + each.settings).c_str(), &status), 0) << "made when missing";
        EXPECT_EQ(status.st_mode & 0777, 0700u) << "private, as the desktop's rules ask";
        EXPECT_EQ(stat((root.path() + each.user_data).c_str(), &status), 0) << "made when missing";
    }
    // Empty and relative values count as unset.
    for (const char* value : {"", "relative/folder"}) {
        const qvl_temp_folder root;
        const scoped_variable home("HOME", root.path());
        const scoped_variable config("XDG_CONFIG_HOME", std::string(value));
        EXPECT_EQ(settings_folder().utf8_string(), root.path() + "/.config/quorvelle/") << "'" << value << "'";
    }
}

// Run from the checkout with the source tree's resources, the program plays
// the demo show, saves it, takes a screenshot and shuts down: everything it
// writes lands in the user's folders, and git finds the checkout as it was.
TEST(user_folders, a_show_played_and_saved_from_the_checkout_leaves_the_checkout_as_it_was)
{
    const std::optional<std::string> before = checkout_status();
    if (!before)
        GTEST_SKIP() << "the source tree is no git checkout";
    const qvl_temp_folder root;
    const qvl_user_folders user(root.path());
    set_resources_folder(wxString::FromUTF8(QVL_SOURCE_RESOURCES));
    const std::string data = user.data_folder();
    const std::filesystem::path working_folder = std::filesystem::current_path();
    std::filesystem::current_path(source_tree());
    const int result = qvl_run_app([data] {
        ASSERT_TRUE(qvl_run_frames(25));
        qvlFrame* frame = the_main_frame();
        ASSERT_NE(qvl_set::instance(), nullptr);
        EXPECT_EQ(qvl_set::instance()->current_file().GetFullPath().utf8_string(), data + "/demo.qvs")
            << "the first start opens the user's copy of the demo show";
        wxCommandEvent save_set(wxEVT_MENU, 6011);
        {
            wxTestingModalHook no_dialog(__FILE__, __LINE__, "the show is the user's copy");
            frame->ProcessWindowEvent(save_set);
            no_dialog.CheckUnmetExpectations();
        }
        wxCommandEvent screenshot(wxEVT_MENU, 6035);
        wxTEST_DIALOG(frame->ProcessWindowEvent(screenshot), folder_chosen(data));
        EXPECT_TRUE(qvl_run_events_until([data] { return has_screenshot(data); }));
        wxTEST_DIALOG(frame->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
    });
    std::filesystem::current_path(working_folder);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(checkout_status(), before);
    EXPECT_NE(qvl_read_file(user.settings_folder() + "/config.xml").find("runcount=\"1\""), std::string::npos);
    EXPECT_NE(qvl_read_file(data + "/demo.qvs").find("QuorvelleSet_V2_0"), std::string::npos);
    EXPECT_FALSE(qvl_read_file(data + "/.lastset.qvs").empty());
    EXPECT_TRUE(std::filesystem::is_directory(user.cache_folder() + "/demo/sequence/cache/wave_0001png"))
        << "the cache of the demo's picture sequence, at its place below the cache folder";
    EXPECT_TRUE(std::filesystem::is_directory(data + "/preload"));
    EXPECT_TRUE(std::filesystem::is_directory(data + "/effects"));
    const std::filesystem::path cache_folder = std::filesystem::path(user.cache_folder()).parent_path();
    for (const std::filesystem::path& folder : {std::filesystem::path(user.settings_folder()),
                                                std::filesystem::path(data), cache_folder})
        EXPECT_EQ(folders_not_private(folder), std::vector<std::string>{})
            << "every folder made for the user is the user's alone";
}
