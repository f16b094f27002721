/*
 * Checks the message box and the load progress window on real wx windows, reading titles, labels,
 * gauge values and positions back from the widgets themselves. The box tests find buttons by id,
 * and the modal ones queue a press before the modal loop starts, since the call blocks until the
 * box ends. The progress tests go through static setters that act on whichever window is current,
 * so each builds its window first and then looks at that window's children. Box position and
 * progress delay pass through the settings, which ties those tests to what is stored before a
 * window is built.
 */
#include "core/qvl_messagebox.h"
#include "core/qvl_preloadloadprogress.h"
#include "core/qvl_settings.h"
#include "tests/support/qvl_gui_resources_test.h"
#include "tests/support/qvl_stored_setting.h"
#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Presses the button with the id while the box runs its modal loop.
int answer(qvl_messagebox& box, int button_id)
{
    // Queued before ShowModal, which blocks: the call runs once the modal loop handles pending
    // events. Capturing the box by reference works because the caller's box outlives that loop.
    box.CallAfter([&box, button_id] {
        wxWindow* button = box.FindWindow(button_id);
        if (!button) {
            ADD_FAILURE() << "no button " << button_id;
            // Without this the modal loop would wait for a press that never comes and hang the
            // test; -1 matches none of the expected answers.
            box.EndModal(-1);
            return;
        }
        // A command event given to the button's own handler travels up to its parent windows, so a
        // handler bound on either the button or the box sees it, with no pointer or focus needed.
        wxCommandEvent press(wxEVT_BUTTON, button_id);
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);
    });
    return box.ShowModal();
}

// A missing button and a hidden one both count as not shown. IsShown reads the button's own flag,
// so this works on a box that was never opened.
bool button_shown(const qvl_messagebox& box, int id)
{
    const wxWindow* button = box.FindWindow(id);
    return button && button->IsShown();
}

class messagebox_test : public qvl_gui_resources_test {};

} // namespace

TEST_F(messagebox_test, style_chooses_the_buttons)
{
    struct button_case {
        long style;
        bool yes, no, cancel;
        const char* yes_label;
        bool no_is_default;
    };
    // wxOK alone gives a single button, which carries yes_id and the label OK. Adding wxCANCEL
    // turns it into the three-button form labelled Yes, and a style that names no button at all,
    // such as wxICON_WARNING, gives Yes and No.
    const button_case cases[] = {
        {wxOK, true, false, false, "OK", false},
        {wxYES_NO, true, true, false, "Yes", false},
        {wxYES_NO | wxNO_DEFAULT, true, true, false, "Yes", true},
        {wxCANCEL, true, true, true, "Yes", false},
        {wxOK | wxCENTRE, true, false, false, "OK", false},
        {wxOK | wxICON_ERROR, true, false, false, "OK", false},
        {wxOK | wxICON_INFORMATION | wxSTAY_ON_TOP, true, false, false, "OK", false},
        {wxOK | wxCANCEL, true, true, true, "Yes", false},
        {wxICON_WARNING, true, true, false, "Yes", false},
    };
    for (const button_case& c : cases) {
        SCOPED_TRACE(c.style);
        qvl_messagebox box(nullptr, "Really?", "Question", c.style);
        EXPECT_EQ(button_shown(box, qvl_messagebox::yes_id), c.yes);
        EXPECT_EQ(button_shown(box, qvl_messagebox::no_id), c.no);
        EXPECT_EQ(button_shown(box, wxID_CANCEL), c.cancel);
        EXPECT_EQ(box.FindWindow(qvl_messagebox::yes_id)->GetLabel(), c.yes_label);
        // Compares two truths: a false case only says that No is not the default, not which button
        // is.
        EXPECT_EQ(box.GetDefaultItem() == box.FindWindow(qvl_messagebox::no_id), c.no_is_default);
        EXPECT_EQ(box.GetTitle(), "Quorvelle: Question");
    }
}

TEST_F(messagebox_test, pressed_button_gives_the_answer)
{
    struct answer_case {
        long style;
        int button;
        int result;
    };
    // The answer depends on the style as well as the button: yes_id yields wxID_OK in an OK box
    // but another result in a yes/no box.
    const answer_case cases[] = {
        {wxOK, qvl_messagebox::yes_id, wxID_OK},
        {wxOK | wxICON_ERROR, qvl_messagebox::yes_id, wxID_OK},
        {wxYES_NO, qvl_messagebox::yes_id, 5103},
        {wxYES_NO, qvl_messagebox::no_id, 5104},
        {wxCANCEL, wxID_CANCEL, 5101},
    };
    for (const answer_case& c : cases) {
        SCOPED_TRACE(c.button);
        qvl_messagebox box(nullptr, "Save the set?", "Question", c.style);
        EXPECT_EQ(answer(box, c.button), c.result);
    }
}

TEST_F(messagebox_test, next_box_opens_where_the_last_was_left)
{
    {
        qvl_messagebox first(nullptr, "first", "Notice", wxOK);
        EXPECT_EQ(first.GetPosition(), wxPoint(50, 50));
        first.Show();
        first.Move(321, 234);
        // Lets the move be handled while the box still exists; the end of the scope then destroys
        // it before the stored numbers are read.
        qvl_run_events(50);
    }
    qvl_use<qvl_settings> settings;
    EXPECT_EQ(qvl_stored_number("/dialog_message/", "posx", 0), 321);
    EXPECT_EQ(qvl_stored_number("/dialog_message/", "posy", 0), 234);
    qvl_messagebox second(nullptr, "second", "Question", wxYES_NO | wxCANCEL);
    EXPECT_EQ(second.GetPosition(), wxPoint(321, 234));
}

namespace {

// The labels and gauges of a load progress window in their order.
struct progress_controls {
    // Looks at direct children only, in the order the window lists them, so index 0 is the first
    // line and index 1 the second. The pointers belong to the window and are valid only while it
    // lives.
    explicit progress_controls(const wxWindow& window)
    {
        for (wxWindow* child : window.GetChildren()) {
            if (auto* label = wxDynamicCast(child, wxStaticText))
                labels.push_back(label);
            if (auto* gauge = wxDynamicCast(child, wxGauge))
                gauges.push_back(gauge);
        }
    }
    std::vector<wxStaticText*> labels;
    std::vector<wxGauge*> gauges;
};

} // namespace

TEST_F(messagebox_test, load_progress_fits_lines_and_sets_fractions)
{
    qvl_preloadloadprogress window(nullptr, wxID_ANY, "ignored");
    EXPECT_EQ(window.GetTitle(), "Load Progress");
    EXPECT_FALSE(window.IsShown());
    const progress_controls controls(window);
    ASSERT_EQ(controls.labels.size(), 2u);
    ASSERT_EQ(controls.gauges.size(), 2u);

    // Lines are fitted to 40 characters: of these 45 the first five, "/medi", are dropped so that
    // the file name stays visible, while the 10 of "short name" are padded with 30 spaces.
    qvl_preloadloadprogress::set_text1("/media/shows/clips/a-long-folder/clip0001.mov"); // 45 characters
    qvl_preloadloadprogress::set_text2("short name");
    qvl_preloadloadprogress::set_fraction1(0.5);
    // Fractions become whole percents by cutting off, not rounding: 0.999 shows as 99, so a gauge
    // is not full before the work is done.
    qvl_preloadloadprogress::set_fraction2(0.999);

    EXPECT_EQ(controls.labels[0]->GetLabelText(), "a/shows/clips/a-long-folder/clip0001.mov");
    EXPECT_EQ(controls.labels[1]->GetLabelText(), "short name" + wxString(' ', 30));
    EXPECT_EQ(controls.gauges[0]->GetValue(), 50);
    EXPECT_EQ(controls.gauges[1]->GetValue(), 99);
    EXPECT_TRUE(window.IsShown()); // no delay configured: shown at the first call
}

TEST_F(messagebox_test, short_load_never_shows_the_progress_window)
{
    {
        // The delay is stored before the window is built. The calls below follow at once, well
        // inside the 2000 milliseconds, so the window stays hidden though its gauges already take
        // their values.
        qvl_use<qvl_settings> settings;
        settings->set_int("/performance/", "millis_before_progress_dialog_showing_up", 2000);
    }
    qvl_preloadloadprogress window(nullptr, wxID_ANY);
    const progress_controls controls(window);
    ASSERT_EQ(controls.gauges.size(), 2u);

    // Out-of-range input must still give a valid gauge value: 1.5 is held at 100 and NaN becomes
    // 0. Converting NaN to an integer is undefined in C++, so it has to be caught before the
    // conversion.
    qvl_preloadloadprogress::set_fraction1(1.5);
    qvl_preloadloadprogress::set_fraction2(std::nan(""));

    EXPECT_EQ(controls.gauges[0]->GetValue(), 100);
    EXPECT_EQ(controls.gauges[1]->GetValue(), 0);
    EXPECT_FALSE(window.IsShown());
}

// The cache check reports its progress from whichever thread checks: a
// worker's calls reach the window on the main thread, never from the worker.
TEST_F(messagebox_test, progress_of_a_worker_thread_reaches_the_window_on_the_main_thread)
{
    qvl_preloadloadprogress window(nullptr, wxID_ANY);
    const progress_controls controls(window);
    ASSERT_EQ(controls.labels.size(), 2u);
    ASSERT_EQ(controls.gauges.size(), 2u);
    const wxString label_before = controls.labels[1]->GetLabelText();

    // Joining first makes the next checks meaningful: the worker's calls have all returned, yet
    // nothing may have changed, because the main thread has not run its events since.
    std::thread([] {
        qvl_preloadloadprogress::set_text2("Check Cache: __1.qvx");
        qvl_preloadloadprogress::set_fraction2(0.5);
    }).join();
    EXPECT_EQ(controls.labels[1]->GetLabelText(), label_before) << "the worker touched no window";
    EXPECT_EQ(controls.gauges[1]->GetValue(), 0);

    // Running events delivers the queued calls. The worker set the text before the fraction, so
    // the label is expected to be in place once the gauge reads 50.
    EXPECT_TRUE(qvl_run_events_until([&] { return controls.gauges[1]->GetValue() == 50; }));
    EXPECT_EQ(controls.labels[1]->GetLabelText(), "Check Cache: __1.qvx" + wxString(' ', 20));
}

TEST_F(messagebox_test, progress_setters_follow_the_current_window)
{
    auto first = std::make_unique<qvl_preloadloadprogress>(nullptr, wxID_ANY);
    auto second = std::make_unique<qvl_preloadloadprogress>(nullptr, wxID_ANY);
    EXPECT_EQ(qvl_preloadloadprogress::current(), second.get());
    // Destroying an older window must not clear the current one; only the end of the current
    // window itself leaves none.
    first.reset();
    EXPECT_EQ(qvl_preloadloadprogress::current(), second.get());
    second.reset();
    EXPECT_EQ(qvl_preloadloadprogress::current(), nullptr);

    // With no window the calls do nothing (and touch no destroyed window).
    qvl_preloadloadprogress::set_text1("nobody");
    qvl_preloadloadprogress::set_text2("listens");
    qvl_preloadloadprogress::set_fraction1(0.25);
    qvl_preloadloadprogress::set_fraction2(0.75);
    qvl_preloadloadprogress::show_if_slow();
    EXPECT_EQ(qvl_preloadloadprogress::current(), nullptr);
}
