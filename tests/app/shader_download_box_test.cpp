// "Update Shaders From" with the program's real log window, which passes
// errors on to the windowing library's own log target: two packs that fail
// open the log's "Details" box, and the download ends while that box shows.
// The operator answers the box with the keyboard; the wait for the download
// then ends and the windows are usable again.
#include "app/qvl_logwindow.h"
#include "core/qvl_settings.h"
#include "dialogs/tools/qvl_dialog_downloading.h"
#include "dialogs/tools/qvl_dialog_shaders.h"
#include "tests/support/qvl_failing_asserts.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_https_server.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/eventfilter.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// Whether every row of the download's progress has its result.
bool all_rows_done(const qvl_dialog_shaders& dialog, long rows)
{
    const qvl_dialog_downloading* progress = dialog.downloading;
    if (!progress || progress->pack_list->GetItemCount() != rows)
        return false;
    for (long row = 0; row < rows; ++row)
        if (progress->pack_list->GetItemText(row, 1).empty())
            return false;
    return true;
}

// Watches the events of a download of the given number of packs: lets the
// log's pending lines show once the rows of the failed packs have their
// results (so that both go into one box), and notes when the dialog's
// download calls on after every row is done: that is the call that ends the
// wait, handled right after this filter let it pass.
class download_events : public wxEventFilter {
public:
    download_events(qvl_dialog_shaders& dialog, long rows, long failing_rows)
        : dialog_(dialog), rows_(rows), failing_rows_(failing_rows)
    {
        wxLog::Suspend();
        wxEvtHandler::AddFilter(this);
    }
    ~download_events() override
    {
        wxEvtHandler::RemoveFilter(this);
        if (suspended_)
            wxLog::Resume();
    }

    int FilterEvent(wxEvent& event) override
    {
        if (suspended_ && failed_rows_shown()) {
            suspended_ = false;
            wxLog::Resume();
        }
        if (event.GetEventType() == wxEVT_ASYNC_METHOD_CALL && event.GetEventObject() == &dialog_ &&
            all_rows_done(dialog_, rows_))
            ended = true;
        return Event_Skip;
    }

    bool ended = false;

private:
    bool failed_rows_shown() const
    {
        const qvl_dialog_downloading* progress = dialog_.downloading;
        return progress && progress->pack_list->GetItemCount() > failing_rows_ &&
               !progress->pack_list->GetItemText(failing_rows_ - 1, 1).empty();
    }

    qvl_dialog_shaders& dialog_;
    long rows_;
    long failing_rows_;
    bool suspended_ = true;
};

// The operator in front of the log's box: when it shows, the held pack is
// let go; once the download has ended under the box, Return on the box with
// the real keyboard.
class operator_at_the_box : public wxModalDialogHook {
public:
    operator_at_the_box(std::function<void()> on_box, const download_events& events)
        : on_box_(std::move(on_box)), events_(events)
    {
        Register();
        ticks_owner_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { look(); });
    }
    ~operator_at_the_box() override { Unregister(); }

    int boxes = 0;
    bool ended_under_the_box = false;
    // Runs once the box has closed.
    std::function<void()> after_the_box;

protected:
    int Enter(wxDialog* dialog) override
    {
        ++boxes;
        box_ = dialog;
        on_box_();
        watch_.Start();
        ticks_.Start(tick_ms);
        return wxID_NONE; // the box shows for real
    }
    void Exit(wxDialog*) override
    {
        box_ = nullptr;
        ticks_.Stop();
        if (after_the_box)
            after_the_box();
    }

private:
    static constexpr int tick_ms = 10;

    void look()
    {
        if (!box_ || answered_)
            return;
        ended_under_the_box = events_.ended;
        if (!ended_under_the_box && watch_.Time() < qvl_wait_limit_ms)
            return;
        answered_ = true;
        wxUIActionSimulator hand;
        hand.MouseMove(box_->GetScreenRect().GetLeftTop() + wxPoint(20, 20));
        hand.Char(WXK_RETURN);
    }

    std::function<void()> on_box_;
    const download_events& events_;
    wxDialog* box_ = nullptr;
    bool answered_ = false;
    wxStopWatch watch_;
    wxEvtHandler ticks_owner_;
    wxTimer ticks_{&ticks_owner_};
};

class shader_download_box : public qvl_gui_resources_test {};

} // namespace

TEST_F(shader_download_box, a_download_that_ends_under_the_logs_box_ends_the_wait_own_display)
{
    qvl_https_server server;
    ASSERT_EQ(server.problem(), "");
    const fs::path root(server.root());
    const fs::path effects = fs::path(resources.folder()) / "effects";
    fs::create_directories(effects);
    write_file(root / "late.fxpack", std::string(100000, 'p'));
    write_file(root / "late.fxpack.hold", "");
    write_file(root / "fxpack.txt", "../a.fxpack\n../b.fxpack\nlate.fxpack\n");
    qvl_use<qvl_settings> settings;
    settings->set_string("/shaders/", "ca_file", server.ca_file());

    // The program's log: its window passing errors on to the windowing
    // library's own target, which shows them in a box.
    wxLog* tests_target = wxLog::SetActiveTarget(new wxLogGui);
    {
        const qvl_failing_asserts asserts;
        qvl_logwindow log_window(nullptr, "QVL Log Window", false, true);
        qvl_dialog_shaders dialog(nullptr, wxID_ANY, "Shaders");
        dialog.effects_folder = wxString::FromUTF8((effects / "").string());
        dialog.server_box->SetValue(wxString::FromUTF8(server.host()));
        dialog.Show();
        download_events events(dialog, 3, 2);
        operator_at_the_box person(
            [&] {
                fs::remove(root / "late.fxpack.hold");
            },
            events);
        bool waiting = true;
        // A wait that outlives the box is ended here, so that the test goes on
        // to report it.
        person.after_the_box = [&] {
            dialog.CallAfter([&] {
                if (!waiting)
                    return;
                ADD_FAILURE() << "the download's wait went on after the box closed";
                wxEventLoopBase::GetActive()->ScheduleExit();
            });
        };

        wxCommandEvent click(wxEVT_BUTTON, qvl_dialog_shaders::id_update);
        click.SetEventObject(dialog.update_button);
        dialog.GetEventHandler()->ProcessEvent(click);
        waiting = false;

        EXPECT_EQ(person.boxes, 1);
        EXPECT_TRUE(person.ended_under_the_box) << "the download ended while the box showed";
        EXPECT_EQ(dialog.downloading, nullptr);
        EXPECT_TRUE(dialog.IsEnabled()) << "the windows are usable again";
        EXPECT_EQ(fs::file_size(effects / "late.fxpack"), 100000u);
        qvl_run_events(0);
    }
    delete wxLog::SetActiveTarget(tests_target);
}
