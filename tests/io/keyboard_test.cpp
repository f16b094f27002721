/*
 * Checks how key presses become events, from single calls on the device up to the running program.
 * The fixture tests call on_key with a key code and a modifier mask, run process_pending after
 * each action and compare what a listener recorded. One test runs the whole program and simulates
 * typing, waiting for events and frames before it compares. The keystone tests let the editor
 * reach the fixture's device through the global device pointer, set before the editor is made and
 * reset at the end.
 */
#include "app/qvlApp.h"
#include "app/qvlFrame.h"
#include "app/qvlGLCanvas.h"
#include "core/qvl_error_rate.h"
#include "core/qvl_globals.h"
#include "core/qvl_log.h"
#include "core/qvl_setting_ranges.h"
#include "io/qvl_iokeyboard.h"
#include "mixer/qvl_editor.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_app_runner.h"
#include "tests/support/qvl_expect_messagebox.h"
#include "tests/support/qvl_recorded_log.h"
#include "tests/support/qvl_test_gui.h"
#include "widgets/qvl_pivot.h"
#include "widgets/qvl_route.h"
#include "widgets/qvl_spinctrl.h"

#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

class keyboard_test : public qvl_io_test {
protected:
    void SetUp() override
    {
        qvl_io_test::SetUp();
        keyboard_.add_listener(&listener_);
    }

    // The events the key actions give, one frame after each action.
    std::vector<qvl_io_record> events_of(const std::vector<std::function<void()>>& actions)
    {
        // Only the listener's record is cleared, not the device: a key left down by one call is
        // still held in the next.
        listener_.events.clear();
        for (const auto& action : actions) {
            action();
            keyboard_.process_pending();
        }
        return listener_.events;
    }
    // Returns the press as a closure, so that events_of can run process_pending between the steps.
    // The mask holds 1 for Shift and 2 for Control, so 3 is both.
    std::function<void()> down(int key, int modifiers = 0)
    {
        return [this, key, modifiers] { keyboard_.on_key(key, modifiers, true); };
    }
    std::function<void()> up(int key, int modifiers = 0)
    {
        return [this, key, modifiers] { keyboard_.on_key(key, modifiers, false); };
    }

    qvl_iokeyboard keyboard_;
    qvl_recording_listener listener_;
};

// The keyboard events that the program dispatches, as a listener of its
// keyboard device sees them.
class dispatched_keys {
public:
    dispatched_keys() { the_keyboard_device->add_listener(&listener_); }
    ~dispatched_keys()
    {
        if (the_keyboard_device) // gone once the program has shut down
            the_keyboard_device->remove_listener(&listener_);
    }

    // Runs the action and waits until as many events came, then two frames
    // longer for events that must not come.
    std::vector<qvl_io_record> after(const std::function<void()>& action, size_t expected)
    {
        listener_.events.clear();
        action();
        // The result of this wait is not checked: too few events show in the caller's comparison,
        // and so do surplus ones, which stay in the list. With 0 expected the condition holds at
        // once and the two frames are the whole wait.
        qvl_run_events_until([this, expected] { return listener_.events.size() >= expected; });
        const int64_t frames = frame_counter;
        qvl_run_events_until([frames] { return frame_counter >= frames + 2; });
        return listener_.events;
    }

private:
    qvl_recording_listener listener_;
};

// key_a is the modifier mask and key_b the key code; the value is 1 for a press and 0 for a
// release.
constexpr qvl_io_record key_event(int key_a, int key_b, float value)
{
    return {key_a, key_b, value, qvl_iovalue::mode_set, source_keyboard};
}

} // namespace

TEST_F(keyboard_test, key_texts_name_the_modifiers_and_the_key)
{
    // The mask is written first, Shift before Control, then the key. A code with a name gives the
    // name; others are read as Unicode, so 330 becomes C5 8A, the UTF-8 form of U+014A. Codes that
    // cannot be encoded, such as -1, the surrogate D800 and 110000 just past the end of Unicode,
    // become the replacement character U+FFFD.
    const struct {
        int key_a, key_b;
        const char* text;
    } cases[] = {
        {3, 13, "(shift+)(ctrl+)(return)"}, {0, 329, "(num5)"},   {0, 331, "(num7)"},
        {0, 330, "\xc5\x8a"},               {0, 97, "a"},         {1, 344, "(shift+)(f5)"},
        {2, 32, "(ctrl+)(space)"},          {0, 300, "(start)"},  {0, 392, "(numdivide)"},
        {0, 307, "(alt)"},                  {0, 0x2713, "✓"},     {qvl_no_key, qvl_no_key, "--/--"},
        {0, -1, "\xef\xbf\xbd"},          {1, 0xD800, "(shift+)\xef\xbf\xbd"}, {0, 0x110000, "\xef\xbf\xbd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keyboard_.key_to_text(c.key_a, c.key_b).utf8_string(), c.text) << c.key_a << "," << c.key_b;

    // The prefixes are understood in the order the device writes them: with Control first the text
    // gives 1 and 40, the code of an opening bracket. Of a longer plain text the first character
    // counts, so xyz gives 120 like x. An empty text gives 0 and 0, not the no-key pair.
    const struct {
        const char* text;
        int key_a, key_b;
    } texts[] = {
        {"(shift+)(f5)", 1, 344},  {"x", 0, 120},          {"(ctrl+)(shift+)a", 1, 40}, {"", 0, 0},
        {"\xc5\x8a", 0, 330},     {"(ctrl+)(space)", 2, 32}, {"xyz", 0, 120},         {"✓", 0, 0x2713},
        {"--/--", qvl_no_key, qvl_no_key},
    };
    for (const auto& t : texts) {
        int a = qvl_no_key;
        int b = qvl_no_key;
        keyboard_.text_to_key(wxString::FromUTF8(t.text), a, b);
        EXPECT_EQ(std::make_pair(a, b), std::make_pair(t.key_a, t.key_b)) << t.text;
    }

    const wxArrayString names = keyboard_.event_suggestions();
    ASSERT_EQ(names.size(), 98u);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    std::vector<int> codes;
    for (const wxString& name : names) {
        for (int modifiers = 0; modifiers <= 3; ++modifiers) {
            const wxString text = wxString(modifiers & 1 ? "(shift+)" : "") + (modifiers & 2 ? "(ctrl+)" : "") + name;
            int a = qvl_no_key;
            int b = qvl_no_key;
            keyboard_.text_to_key(text, a, b);
            EXPECT_EQ(a, modifiers) << text;
            EXPECT_EQ(keyboard_.key_to_text(a, b), text);
            // Collected once per name: taken under all four masks, each code would stand in the
            // list four times and the check for duplicates would fail.
            if (modifiers == 0)
                codes.push_back(b);
        }
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(std::adjacent_find(codes.begin(), codes.end()), codes.end()) << "each name one code";
}

TEST_F(keyboard_test, a_release_ends_the_press_under_the_modifiers_it_went_down_with)
{
    const int a = 'a';
    const int shift = qvl_iokeyboard::modifier_shift;
    const int control = qvl_iokeyboard::modifier_control;
    EXPECT_EQ(events_of({down(a), down(a), down(a), up(a), up(a)}),
              (std::vector<qvl_io_record>{key_event(0, a, 1), key_event(0, a, 0)}))
        << "repeats and a second release post nothing";
    // The later presses carry the masks 0 and 2, yet the key counts as held by its code alone, and
    // the release with mask 0 is reported with the 1 of the first press.
    EXPECT_EQ(events_of({down(a, shift), down(a), down(a, control), up(a)}),
              (std::vector<qvl_io_record>{key_event(shift, a, 1), key_event(shift, a, 0)}))
        << "a held key repeats whatever modifiers change";
    EXPECT_EQ(events_of({down(WXK_SHIFT, shift), down(WXK_CONTROL, shift | control), up(WXK_CONTROL, shift),
                         up(WXK_SHIFT)}),
              std::vector<qvl_io_record>{})
        << "Shift and Control alone";
    EXPECT_EQ(events_of({down(WXK_ALT), up(WXK_ALT)}),
              (std::vector<qvl_io_record>{key_event(0, WXK_ALT, 1), key_event(0, WXK_ALT, 0)}));
    // Shift goes up before the key, twice in a row.
    const std::vector<qvl_io_record> shift_first{key_event(shift, a, 1), key_event(shift, a, 0)};
    EXPECT_EQ(events_of({down(a, shift), up(a)}), shift_first);
    // If the release were looked up under its own mask 0, the press under mask 1 would still count
    // as held and this one would be swallowed as a repeat.
    EXPECT_EQ(events_of({down(a, shift), up(a)}), shift_first) << "the second press is not lost";
    EXPECT_EQ(events_of({down(a, shift | control), up(a, shift | control)}),
              (std::vector<qvl_io_record>{key_event(3, a, 1), key_event(3, a, 0)}));
}

TEST_F(keyboard_test, keys_held_when_the_focus_goes_are_released)
{
    // Releasing the held keys ends each press under its own mask, so b comes up with 1. The later
    // release of a finds nothing held and adds no fifth event.
    EXPECT_EQ(events_of({down('a'), down('b', qvl_iokeyboard::modifier_shift),
                         [this] { keyboard_.release_held_keys(); }, up('a')}),
              (std::vector<qvl_io_record>{key_event(0, 'a', 1), key_event(1, 'b', 1), key_event(0, 'a', 0),
                                          key_event(1, 'b', 0)}));
}

TEST(keyboard, own_display_keys_typed_on_the_canvas_become_events_of_the_keyboard)
{
    qvl_temp_resources resources;
    ASSERT_EQ(qvl_run_app([] {
                  qvlGLCanvas* canvas = the_main_frame()->canvas();
                  canvas->SetFocus();
                  // Simulated keys go to the window with the focus, and the focus may arrive only
                  // after events have run, so typing has to wait for it.
                  ASSERT_TRUE(qvl_run_events_until([canvas] { return canvas->HasFocus(); }));
                  wxUIActionSimulator keys;
                  // Lives to the end of this lambda, past the shut_down call, which is why its
                  // destructor checks the global device pointer.
                  dispatched_keys dispatched;
                  const int shift = qvl_iokeyboard::modifier_shift;

                  EXPECT_EQ(dispatched.after([&] { keys.KeyDown('A'); }, 1),
                            std::vector<qvl_io_record>{key_event(0, 'a', 1)});
                  // A route on the key reads it while it is held.
                  auto* source = new qvl_test_widget;
                  auto* target = new qvl_test_widget;
                  qvl_widgetregistry::instance()->bring_to_front(qvl_ptr<qvl_widget>(source));
                  qvl_widgetregistry::instance()->bring_to_front(qvl_ptr<qvl_widget>(target));
                  source->add_route_to(qvl_ptr<qvl_widget>(target));
                  // The arguments are the pair the events carry, mask 0 and code 97, so the target
                  // gets 1 while the key is down and 0 after its release.
                  source->get_route_out(0)->set_expression("keyboard(0, 97)");
                  EXPECT_TRUE(qvl_run_events_until([target] { return target->get_value() == 1; }));
                  EXPECT_EQ(dispatched.after([&] { keys.KeyUp('A'); }, 1),
                            std::vector<qvl_io_record>{key_event(0, 'a', 0)});
                  EXPECT_TRUE(qvl_run_events_until([target] { return target->get_value() == 0; }));

                  EXPECT_EQ(dispatched.after([&] { keys.KeyDown(WXK_SHIFT); }, 0), std::vector<qvl_io_record>{})
                      << "Shift alone";
                  EXPECT_EQ(dispatched.after([&] { keys.KeyDown('A'); }, 1),
                            std::vector<qvl_io_record>{key_event(shift, 'a', 1)});
                  EXPECT_EQ(dispatched.after(
                                [&] {
                                    keys.KeyUp(WXK_SHIFT);
                                    // These repeats arrive with Shift already up. Matched by code
                                    // and mask together, they would look like a new press of a
                                    // plain a.
                                    qvl_run_events(1000); // time for the server to repeat the held key
                                },
                                0),
                            std::vector<qvl_io_record>{})
                      << "a held key's repeats";
                  EXPECT_EQ(dispatched.after([&] { keys.KeyUp('A'); }, 1),
                            std::vector<qvl_io_record>{key_event(shift, 'a', 0)})
                      << "released under the modifiers it went down with";
                  // Press and release are waited for separately, so expected counts the events of
                  // one half: 1 for A with Shift or Control, 2 for A with Alt, which has an event
                  // of its own.
                  const auto press_and_release = [&](int modifiers, size_t expected) {
                      std::vector<qvl_io_record> events = dispatched.after([&] { keys.KeyDown('A', modifiers); }, expected);
                      const std::vector<qvl_io_record> releases =
                          dispatched.after([&] { keys.KeyUp('A', modifiers); }, expected);
                      events.insert(events.end(), releases.begin(), releases.end());
                      return events;
                  };
                  EXPECT_EQ(press_and_release(wxMOD_SHIFT, 1),
                            (std::vector<qvl_io_record>{key_event(shift, 'a', 1), key_event(shift, 'a', 0)}))
                      << "the next Shift+A is not taken for a repeat";
                  EXPECT_EQ(press_and_release(wxMOD_SHIFT | wxMOD_CONTROL, 1),
                            (std::vector<qvl_io_record>{key_event(3, 'a', 1), key_event(3, 'a', 0)}));
                  EXPECT_EQ(press_and_release(wxMOD_ALT, 2),
                            (std::vector<qvl_io_record>{key_event(0, 'a', 1), key_event(0, WXK_ALT, 1),
                                                        key_event(0, 'a', 0), key_event(0, WXK_ALT, 0)}))
                      << "Alt is a key of its own, no modifier";

                  // A key held while the keyboard focus leaves the canvas is released.
                  EXPECT_EQ(dispatched.after([&] { keys.KeyDown('B'); }, 1),
                            std::vector<qvl_io_record>{key_event(0, 'b', 1)});
                  auto* field = new wxTextCtrl(the_main_frame(), wxID_ANY);
                  EXPECT_EQ(dispatched.after([&] { field->SetFocus(); }, 1),
                            std::vector<qvl_io_record>{key_event(0, 'b', 0)});
                  keys.KeyUp('B');
                  field->Destroy();
                  canvas->SetFocus();
                  // The canvas must have the focus back, or the digits typed below would give no
                  // events merely because it was not listening.
                  ASSERT_TRUE(qvl_run_events_until([canvas] { return canvas->HasFocus(); }));

                  // Digits typed into a focused spin control are its own.
                  auto* spin = new qvl_spinctrl;
                  qvl_widgetregistry::instance()->bring_to_front(qvl_ptr<qvl_widget>(spin));
                  // The canvas keeps the keyboard focus here; this global pointer is what marks
                  // the spin control as the taker of the digits.
                  focused_spinctrl = qvl_ptr<qvl_spinctrl>(spin);
                  EXPECT_EQ(dispatched.after([&] { keys.Text("12"); }, 0), std::vector<qvl_io_record>{});
                  focused_spinctrl.release();

                  // Shutting down asks a question in a modal box, which would otherwise wait for a
                  // user. The macro answers Yes and reports a failure if the box does not appear.
                  wxTEST_DIALOG(the_main_frame()->shut_down(), wxExpectModal<qvl_messagebox>(wxID_YES));
              }),
              0);
}

TEST_F(keyboard_test, the_keystone_editor_hears_the_keyboard_while_its_tab_is_shown)
{
    qvl_test_gui(); // the editor asks the keyboard whether Shift is held
    settings_->set_bool("/windows/out/", "use_different_rendersize", true);
    settings_->set_int("/windows/out/", "rendersizeX", 400);
    settings_->set_int("/windows/out/", "rendersizeY", 200);
    // The editor finds the device through this global, which must be reset before the test ends
    // because the device goes with the fixture.
    the_keyboard_device = &keyboard_;
    auto* editor = new qvl_editor;
    bring_to_front(editor);
    int keystone_tab = -1;
    for (int i = 0; i < editor->tab_count(); ++i)
        keystone_tab = editor->tab_kind(i) == qvl_editor::tab_keystone ? i : keystone_tab;
    ASSERT_GE(keystone_tab, 0);
    EXPECT_FALSE(keyboard_.has_listener(&editor->keystone()));

    qvl_pivot pivot;
    pivot.set_position(0.5, 0.5);
    // The set outlives this test and holds the address of a local pivot, so it has to be emptied
    // before the pivot goes out of scope.
    qvl_pivot::drag_set() = {&pivot};
    editor->show_tab(keystone_tab);
    EXPECT_EQ(editor->current_tab(), keystone_tab);
    EXPECT_TRUE(keyboard_.has_listener(&editor->keystone()));
    // The call only drives the keys; its records are not used. A press and its release together
    // make one step: x goes from 0.5 to 0.5025 and y from 0.5 to 0.505.
    events_of({down(WXK_RIGHT), up(WXK_RIGHT), down(WXK_UP), up(WXK_UP)});
    EXPECT_NEAR(pivot.get_position().x, 0.5 + 1.0 / 400, 1e-6) << "one pixel of the render width on release";
    EXPECT_NEAR(pivot.get_position().y, 0.5 + 1.0 / 200, 1e-6);

    editor->show_tab(keystone_tab == 0 ? 1 : 0);
    EXPECT_FALSE(keyboard_.has_listener(&editor->keystone()));
    events_of({down(WXK_LEFT), up(WXK_LEFT)});
    EXPECT_NEAR(pivot.get_position().x, 0.5 + 1.0 / 400, 1e-6) << "not heard on another tab";
    qvl_pivot::drag_set().clear();
    the_keyboard_device = nullptr;
}

namespace {

const char* const remote_keystrokes_warning =
    "\nWarning: OSC timesync activated and Keystone Tab active,\nother computers may move our pivots with their "
    "keystrokes.\nPlease *disable* OSC receiving during Keystone operations.";

// The first tab of the kind.
int tab_of_kind(const qvl_editor& editor, int kind)
{
    for (int i = 0; i < editor.tab_count(); ++i) {
        if (editor.tab_kind(i) == kind)
            return i;
    }
    return -1;
}

// Shows another tab, then the keystone tab again.
void show_keystone_tab_again(qvl_editor& editor)
{
    // The keystone tab is left first, so that showing it is a real change of tab even when it was
    // the current one.
    editor.show_tab(tab_of_kind(editor, qvl_editor::tab_live_editor));
    editor.show_tab(tab_of_kind(editor, qvl_editor::tab_keystone));
}

} // namespace

// While other machines set our clock over OSC they reach the pivots with
// their keystrokes too: the keystone tab says so in the log, once a run.
TEST_F(keyboard_test, the_keystone_tab_warns_once_a_run_while_osc_timesync_is_on)
{
    // The warning comes once per run of the program, so another test in the same process could
    // have used it up. The test therefore needs the run to itself.
    if (!qvl_test_runs_alone())
        return;
    qvl_test_gui();
    the_keyboard_device = &keyboard_;
    auto* editor = new qvl_editor;
    bring_to_front(editor);
    qvl_recorded_log log;
    show_keystone_tab_again(*editor);
    EXPECT_EQ(log.texts(), std::vector<std::string>()) << "timesync off";
    settings_->set_bool("/osc/broadcast/", "timesync", true);
    show_keystone_tab_again(*editor);
    EXPECT_EQ(log.texts(), std::vector<std::string>{remote_keystrokes_warning});
    show_keystone_tab_again(*editor);
    editor->show_tab(tab_of_kind(*editor, qvl_editor::tab_preload));
    EXPECT_EQ(log.lines.size(), 1u) << "once a run";
    the_keyboard_device = nullptr;
}

// The error reporter leaves out the errors beyond those it tells within a
// second; the warning left out so is given all the same, and not again.
TEST_F(keyboard_test, the_keystone_warning_left_out_of_a_full_second_of_errors_is_not_given_again)
{
    if (!qvl_test_runs_alone())
        return;
    qvl_test_gui();
    the_keyboard_device = &keyboard_;
    settings_->set_bool("/osc/broadcast/", "timesync", true);
    auto* editor = new qvl_editor;
    bring_to_front(editor);
    qvl_recorded_log log;
    for (int i = 0; i < qvl_error_rate::most_a_second; ++i)
        QVL_ERROR(wxString::Format("error %c", 'a' + i));
    ASSERT_EQ(log.lines.size(), size_t(qvl_error_rate::most_a_second));
    show_keystone_tab_again(*editor);
    EXPECT_EQ(log.lines.size(), size_t(qvl_error_rate::most_a_second)) << "left out";
    // The last error is kept in the settings even when the log leaves it out, which shows that the
    // tab did report the warning.
    EXPECT_EQ(settings_->get_string("/stability/", "lasterror", ""), remote_keystrokes_warning)
        << "but given to the reporter";
    // Moves the clock into a new second. Otherwise a second warning would be left out as well and
    // the log could not tell.
    global_clock += qvl_error_rate::second_ms;
    show_keystone_tab_again(*editor);
    EXPECT_EQ(log.lines.size(), size_t(qvl_error_rate::most_a_second)) << "not given again";
    // Errors left out of the log are counted too: the filling ones plus exactly one warning.
    EXPECT_EQ(settings_->get(qvl_ranges::errors_reported), qvl_error_rate::most_a_second + 1);
    the_keyboard_device = nullptr;
}
