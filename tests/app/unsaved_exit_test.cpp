// Exit while the title marks the show unsaved: the question names the show
// and offers to save it, to leave it unsaved or to go on with the program.
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "core/qvl_globals.h"
#include "keystone/qvl_keystone2.h"
#include "keystone/qvl_keystone2element.h"
#include "keystone/qvl_keystone2pivot.h"
#include "mixer/qvl_editor.h"
#include "mixer/qvl_packedshow.h"
#include "mixer/qvl_set.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_file_dialog.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_keystone_hand.h"
#include "tests/support/qvl_temp_resources.h"
#include "tests/support/qvl_test_files.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Answers the shutdown question and keeps what it showed: its text and the
// words of its buttons, in order.
class shutdown_question : public wxExpectModalBase<qvl_messagebox> {
public:
    explicit shutdown_question(int answer) : answer_(answer) {}

    mutable std::string text;
    mutable std::vector<std::string> buttons;

protected:
    int OnInvoked(qvl_messagebox* box) const override
    {
        for (const wxWindow* child : box->GetChildren()) {
            if (const auto* label = wxDynamicCast(child, wxStaticText))
                text = label->GetLabel().utf8_string();
            else if (const auto* button = wxDynamicCast(child, wxButton); button && button->IsShown())
                buttons.push_back(button->GetLabel().utf8_string());
        }
        return answer_;
    }

private:
    int answer_;
};

// A folder of its own outside the resources folder, removed with the object.
class show_folder {
public:
    show_folder()
    {
        char name[] = "/tmp/qvl-shows-XXXXXX";
        if (mkdtemp(name))
            path_ = name;
    }
    ~show_folder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    show_folder(const show_folder&) = delete;
    show_folder& operator=(const show_folder&) = delete;

    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Whether the keyboard's focus is in the window (the X server handed it over
// as the pointer came in).
bool has_focus_within(const wxWindow* window)
{
    for (const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent())
        if (focus == window)
            return true;
    return false;
}

// The pointer over the window, so that the X server sends it the keys.
void keys_to(wxWindow* window)
{
    wxUIActionSimulator().MouseMove(window->GetScreenRect().GetLeftTop() + wxPoint(20, 20));
}

// The operator at the exit question, who presses Return on the real keyboard
// once the box shows, with the pointer over it (where the X server sends the
// keys); what the box ended with. A box that the key does not end is closed at the wait limit,
// with no answer.
class return_at_the_question : public wxModalDialogHook {
public:
    return_at_the_question()
    {
        Register();
        ticks_owner_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { look(); });
    }
    ~return_at_the_question() override { Unregister(); }

    int answer = wxID_NONE;
    bool closed = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        box_ = dialog;
        watch_.Start();
        ticks_.Start(tick_ms);
        return wxID_NONE; // the box shows for real
    }
    void Exit(wxDialog* dialog) override
    {
        answer = dialog->GetReturnCode();
        closed = true;
        box_ = nullptr;
        ticks_.Stop();
    }

private:
    static constexpr int tick_ms = 10;

    void look()
    {
        if (!box_)
            return;
        if (watch_.Time() > qvl_wait_limit_ms) {
            box_->EndModal(wxID_NONE);
        } else if (!pressed_ && box_->IsShownOnScreen() && box_->GetScreenRect().Contains(wxGetMousePosition())) {
            pressed_ = true;
            wxUIActionSimulator().Char(WXK_RETURN);
        } else if (!pressed_ && box_->IsShownOnScreen()) {
            keys_to(box_);
        }
    }

    wxDialog* box_ = nullptr;
    bool pressed_ = false;
    wxStopWatch watch_;
    wxEvtHandler ticks_owner_;
    wxTimer ticks_{&ticks_owner_};
};

const char* const two_patches = "<QuorvelleSet_V2_0><QuorvellePatch_V2_0 title=\"first\"/>"
                                "<QuorvellePatch_V2_0 title=\"second\"/></QuorvelleSet_V2_0>";

// One surface over the whole output, of 2 x 2 pivots, shown for the hand.
const char* const plain_layout =
    "<QuorvelleKeystone2File Version=\"2008\">"
    "<Keystone2Element inumpivots=\"2\" type=\"0\" bshowconstruction=\"1\"><Pivot transX=\"0.5\" transY=\"0.5\"/>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"0\"><Pivot transX=\"-0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"0\" v_coord=\"1\"><Pivot transX=\"-0.5\" transY=\"0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"0\"><Pivot transX=\"0.5\" transY=\"-0.5\"/></Keystone2Pivot>"
    "<Keystone2Pivot u_coord=\"1\" v_coord=\"1\"><Pivot transX=\"0.5\" transY=\"0.5\"/></Keystone2Pivot>"
    "</Keystone2Element></QuorvelleKeystone2File>";

// Ends a program that a failed expectation left running, without saving.
void end_program()
{
    if (shutting_down)
        return;
    ADD_FAILURE() << "the program still runs";
    the_app()->show_saved_state(true);
    wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
}

// The File menu's Load.
constexpr int show_menu_load = 6015;

size_t patches_in(const std::string& text)
{
    size_t count = 0;
    for (size_t at = text.find("<QuorvellePatch_V2_0"); at != std::string::npos;
         at = text.find("<QuorvellePatch_V2_0", at + 1))
        ++count;
    return count;
}

} // namespace

TEST(unsaved_exit, exit_with_unsaved_changes_offers_save_dont_save_and_cancel)
{
    const struct {
        const char* name;
        int answer;
        size_t patches_kept;
    } cases[] = {
        {"Cancel", wxID_CANCEL, 2},
        {"Don't save", wxID_NO, 2},
        {"Save", wxID_YES, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        const show_folder shows;
        const std::string show = shows.file("show.qvs");
        std::ofstream(show) << two_patches;
        const int answer = c.answer;
        EXPECT_EQ(qvl_run_app(
                      [answer] {
                          qvlFrame* frame = the_main_frame();
                          qvl_set* set = qvl_set::instance();
                          ASSERT_EQ(set->patch_count(), 2u);
                          EXPECT_FALSE(frame->GetTitle().EndsWith("*")) << "a show just opened is saved";
                          set->delete_patch(set->patch_at(0));
                          EXPECT_TRUE(frame->GetTitle().EndsWith("*"));
                          shutdown_question question(answer);
                          wxTEST_DIALOG(frame->shut_down(), question);
                          EXPECT_EQ(question.text,
                                    "The show \"show.qvs\" has unsaved changes.\nSave them before shutting down?");
                          EXPECT_EQ(question.buttons, (std::vector<std::string>{"Save", "Don't save", "Cancel"}));
                          EXPECT_EQ(shutting_down, answer != wxID_CANCEL);
                          if (answer == wxID_CANCEL) {
                              EXPECT_TRUE(qvl_run_frames(3)) << "the program goes on";
                              wxTEST_DIALOG(frame->shut_down(), shutdown_question(wxID_NO));
                          }
                          end_program();
                      },
                      show),
                  0);
        EXPECT_EQ(patches_in(qvl_read_file(show)), c.patches_kept);
    }
}

// Without unsaved changes the question is the plain one.
TEST(unsaved_exit, a_saved_show_gets_the_plain_question)
{
    qvl_temp_resources resources;
    const show_folder shows;
    const std::string show = shows.file("show.qvs");
    std::ofstream(show) << two_patches;
    ASSERT_EQ(qvl_run_app(
                  [] {
                      shutdown_question question(wxID_YES);
                      wxTEST_DIALOG(the_main_frame()->shut_down(), question);
                      EXPECT_EQ(question.text, "Do you want to shut down ?");
                      EXPECT_EQ(question.buttons, (std::vector<std::string>{"Yes", "No"}));
                  },
                  show),
              0);
    EXPECT_EQ(qvl_read_file(show), two_patches);
}

// Looking at the keystone layout (its pages, a surface and a pivot
// selected, their pages) and a main window of another size change nothing
// of it: the question stays the plain one.
TEST(unsaved_exit, looking_at_the_keystone_layout_leaves_it_saved)
{
    qvl_temp_resources resources;
    resources.copy_shipped_mixing();
    const show_folder shows;
    const std::string show = shows.file("show.qvs");
    std::ofstream(show) << two_patches;
    ASSERT_EQ(qvl_run_app(
                  [] {
                      qvl_editor& editor = *qvl_editor::instance();
                      qvl_keystone2& keystone = editor.keystone();
                      for (int i = 0; i < editor.tab_count(); ++i) {
                          if (editor.tab_kind(i) == qvl_editor::tab_keystone)
                              editor.show_tab(i);
                      }
                      for (int page :
                           {qvl_keystone2::page_keystone, qvl_keystone2::page_bitmap, qvl_keystone2::page_io}) {
                          keystone.notebook().set_active_page(page);
                          ASSERT_TRUE(qvl_run_frames(3));
                      }
                      const qvl_ptr<qvl_keystone2element> surface = keystone.elements().front();
                      qvl_keystone2element::select_list({surface});
                      keystone.show_element_panel();
                      ASSERT_TRUE(qvl_run_frames(3));
                      qvl_keystone2pivot::select_list({surface->pivot(0)});
                      keystone.show_pivot_panel();
                      ASSERT_TRUE(qvl_run_frames(3));
                      the_main_frame()->SetSize(the_main_frame()->GetSize() + wxSize(-200, -100));
                      ASSERT_TRUE(qvl_run_frames(10));
                      shutdown_question question(wxID_YES);
                      wxTEST_DIALOG(the_main_frame()->shut_down(), question);
                      EXPECT_EQ(question.text, "Do you want to shut down ?");
                  },
                  show),
              0);
}

// A show of the resources folder came with the program: Save writes the
// changes to the file the operator chooses and leaves the shipped one.
TEST(unsaved_exit, save_leaves_a_show_of_the_resources_folder_and_asks_for_a_file)
{
    qvl_temp_resources resources;
    resources.write("demo/show.qvs", two_patches);
    const show_folder shows;
    const std::string shipped = resources.folder() + "/demo/show.qvs";
    const std::string chosen = shows.file("mine.qvs");
    EXPECT_EQ(qvl_run_app(
                  [chosen] {
                      qvl_set* set = qvl_set::instance();
                      set->delete_patch(set->patch_at(0));
                      wxTEST_DIALOG(the_main_frame()->shut_down(), shutdown_question(wxID_YES),
                                    qvl_expect_file_dialog(wxString::FromUTF8(chosen)));
                      end_program();
                  },
                  shipped),
              0);
    EXPECT_EQ(qvl_read_file(shipped), two_patches);
    EXPECT_EQ(patches_in(qvl_read_file(chosen)), 1u);
}

// However a packed show was opened (the start document, File > Load), the
// title names it, never the file its set was unpacked to, and Exit's Save
// writes the packed show there, whole, asking for no file.
TEST(unsaved_exit, save_writes_the_packed_show_the_title_names)
{
    const struct {
        const char* name;
        bool start_document;
    } cases[] = {{"the start document", true}, {"File > Load", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        const show_folder shows;
        const std::string show = shows.file("show.qvl");
        const std::string tuio_lines = "<config0><iomapline keyA=\"1\" keyB=\"2\" receiver=\"/qvl/none\"/></config0>";
        std::ofstream(show, std::ios::binary)
            << qvl_packedshow::write_entries({{"qvl_saved.qvs", two_patches}, {"qvl_saved.tuiomappings", tuio_lines}});
        const bool start_document = c.start_document;
        EXPECT_EQ(qvl_run_app(
                      [show, start_document] {
                          if (!start_document) {
                              wxTEST_DIALOG(qvl_choose_menu_item(*the_main_frame(), show_menu_load),
                                            qvl_expect_file_dialog(wxString::FromUTF8(show)));
                          }
                          qvlFrame* frame = the_main_frame();
                          qvl_set* set = qvl_set::instance();
                          ASSERT_EQ(set->patch_count(), 2u);
                          EXPECT_TRUE(frame->GetTitle().EndsWith(" " + wxString::FromUTF8(show))) << frame->GetTitle();
                          set->delete_patch(set->patch_at(0));
                          EXPECT_TRUE(frame->GetTitle().EndsWith(wxString::FromUTF8(show) + "*"));
                          shutdown_question question(wxID_YES);
                          wxTEST_DIALOG(qvl_choose_menu_item(*frame, wxID_EXIT), question);
                          EXPECT_EQ(question.text,
                                    "The show \"show.qvl\" has unsaved changes.\nSave them before shutting down?");
                          end_program();
                      },
                      start_document ? show : ""),
                  0);
        std::map<std::string, std::string> entries;
        wxString problem;
        ASSERT_TRUE(qvl_packedshow::read_entries(qvl_read_file(show), entries, problem)) << problem;
        EXPECT_EQ(patches_in(entries["qvl_saved.qvs"]), 1u);
        EXPECT_NE(entries["qvl_saved.tuiomappings"].find("keyB=\"2\""), std::string::npos);
    }
}

// Ctrl+X and Return, as a hand slips on the keyboard in the middle of a show,
// keep the show running: the exit question's default answer is the one that
// goes on (No; Cancel when the show has unsaved changes).
TEST(unsaved_exit, ctrl_x_and_return_keep_the_show_running_pointer)
{
    const struct {
        const char* name;
        bool unsaved;
        int answer;
    } cases[] = {
        {"saved", false, wxID_NO},
        {"unsaved", true, wxID_CANCEL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        const show_folder shows;
        const std::string show = shows.file("show.qvs");
        std::ofstream(show) << two_patches;
        const bool unsaved = c.unsaved;
        const int expected = c.answer;
        EXPECT_EQ(qvl_run_app(
                      [unsaved, expected] {
                          qvlFrame* frame = the_main_frame();
                          qvl_set* set = qvl_set::instance();
                          if (unsaved)
                              set->delete_patch(set->patch_at(0));
                          ASSERT_EQ(frame->GetTitle().EndsWith("*"), unsaved);
                          {
                              return_at_the_question hand;
                              keys_to(frame);
                              ASSERT_TRUE(qvl_run_events_until([frame] { return has_focus_within(frame); }));
                              wxUIActionSimulator().Char('x', wxMOD_CONTROL);
                              ASSERT_TRUE(qvl_run_events_until([&hand] { return hand.closed; })) << "the question";
                              EXPECT_EQ(hand.answer, expected);
                          }
                          ASSERT_FALSE(shutting_down) << "the show ended";
                          EXPECT_TRUE(qvl_run_frames(3)) << "the show goes on";
                          wxTEST_DIALOG(frame->shut_down(), shutdown_question(unsaved ? wxID_NO : wxID_YES));
                          end_program();
                      },
                      show),
                  0);
        EXPECT_EQ(patches_in(qvl_read_file(show)), 2u) << "nothing saved";
    }
}

// A pivot dragged marks the show unsaved: Exit names the keystone layout,
// with the show when that changed too, and Save writes each document named
// to its own file.
TEST(unsaved_exit, pointer_a_dragged_pivot_marks_the_show_unsaved_and_exit_names_the_keystone_layout)
{
    const struct {
        const char* name;
        bool set_changed;
        const char* question;
        size_t patches_kept;
    } cases[] = {
        {"the layout alone", false,
         "The keystone layout \"stage.qvlkeystone2\" has unsaved changes.\nSave them before shutting down?", 2},
        {"the show and the layout", true,
         "The show \"show.qvs\" and the keystone layout \"stage.qvlkeystone2\" have unsaved changes.\nSave them "
         "before shutting down?",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvl_temp_resources resources;
        resources.copy_shipped_mixing();
        resources.write_settings("config.xml", qvl_output_beside_main_config);
        const show_folder shows;
        const std::string show = shows.file("show.qvs");
        const std::string layout = shows.file("stage.qvlkeystone2");
        std::ofstream(show) << two_patches;
        std::ofstream(layout) << plain_layout;
        EXPECT_EQ(qvl_run_app(
                      [&] {
                          ASSERT_TRUE(qvl_editor::instance()->load_keystone_file(wxString::FromUTF8(layout)));
                          qvlFrame* frame = the_main_frame();
                          ASSERT_TRUE(qvl_run_frames(30));
                          EXPECT_FALSE(frame->GetTitle().EndsWith("*")) << "a layout just loaded is saved";
                          qvl_drag_layout_corner({-60, 40});
                          EXPECT_TRUE(qvl_run_events_until([frame] { return frame->GetTitle().EndsWith("*"); }))
                              << "the dragged pivot marks the show";
                          if (c.set_changed)
                              qvl_set::instance()->delete_patch(qvl_set::instance()->patch_at(0));
                          shutdown_question question(wxID_YES);
                          wxTEST_DIALOG(frame->shut_down(), question);
                          EXPECT_EQ(question.text, c.question);
                          end_program();
                      },
                      show),
                  0);
        EXPECT_EQ(patches_in(qvl_read_file(show)), c.patches_kept);
        EXPECT_NE(qvl_read_file(layout), plain_layout) << "the layout was saved with the pivot moved";
    }
}
