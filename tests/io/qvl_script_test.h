#pragma once
// What the script tests share: the keyboard device with mapping lines that
// carry scripts, frame steps, and the script console as the user reads it.
// The engine's clock is held: a test of the bounds on the scripts' time lets
// it run (let_the_clock_run), so that a slow or busy machine stops or delays
// no script that is quick.
#include "app/qvl_neighbour_services.h"
#include "core/qvl_globals.h"
#include "dialogs/tools/qvl_jsconsole.h"
#include "io/qvl_iokeyboard.h"
#include "io/qvl_scriptlimits.h"
#include "tests/io/qvl_io_test.h"
#include "tests/support/qvl_test_gui.h"

#include <wx/button.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <memory>
#include <string>
#include <vector>

class qvl_script_test : public qvl_io_test {
protected:
    // The key pair of the scripted lines.
    static constexpr int key_a = 1;
    static constexpr int key_b = 7;

    void SetUp() override
    {
        qvl_io_test::SetUp();
        register_tool_dialogs();
        qvl_test_gui();
        clear_console();
        qvl_scriptlimits::hold_clock(true);
        keyboard_ = std::make_unique<qvl_iokeyboard>();
    }
    void TearDown() override
    {
        keyboard_.reset();
        qvl_scriptlimits::hold_clock(false);
        qvl_io_test::TearDown();
    }

    // One line on the key pair per script, the first on the receiver, the
    // others on receivers of their own (of a key pair, only the last line
    // of each receiver stays). The set loads in a frame of its own, so that
    // what earlier sets took of a frame's budget for scripts does not make
    // its starts wait.
    void load_scripts(const std::vector<std::string>& scripts, const char* receiver = "/qvl/nothing")
    {
        ++frame_counter;
        std::vector<qvl_iomapline> lines;
        for (const std::string& script : scripts) {
            qvl_iomapline line = qvl_line(key_a, key_b, receiver);
            if (!lines.empty())
                line.receiver = wxString::Format("/qvl/nothing/%zu", lines.size());
            line.script = wxString::FromUTF8(script);
            lines.push_back(line);
        }
        keyboard_->replace_mapping(qvl_lines(lines));
    }

    // One frame step: the clock moves on, the device dispatches, the scripts
    // take their turns, the widgets follow their transitions.
    void frame(int64_t milliseconds = 40)
    {
        global_clock += milliseconds;
        global_clock_real = static_cast<double>(global_clock);
        ++frame_counter;
        qvl_iobase::process_io_events();
        registry().update_widgets();
    }

    // For a test of the bounds on the scripts' time: calls spend the
    // thread's processor time again.
    static void let_the_clock_run() { qvl_scriptlimits::hold_clock(false); }

    void trigger(float value = 1) { keyboard_->post_event(key_a, key_b, {value}, source_keyboard); }

    // The console window, when one was made.
    static qvl_jsconsole* console()
    {
        for (wxWindow* window : wxTopLevelWindows) {
            if (auto* found = dynamic_cast<qvl_jsconsole*>(window))
                return found;
        }
        return nullptr;
    }
    // The text the console shows.
    static std::string console_text()
    {
        qvl_jsconsole* window = console();
        if (!window)
            return std::string();
        for (wxWindow* child : window->GetChildren()) {
            if (auto* field = dynamic_cast<wxTextCtrl*>(child))
                return field->GetValue().utf8_string();
        }
        return std::string();
    }
    // A clear console and error counters that start afresh, as at the start
    // of the program (the log repeats no error after its tenth).
    void start_reports_afresh()
    {
        clear_console();
        settings_->set_int("/stability/", "allerrcount", 0);
        settings_->set_string("/stability/", "lasterror", "noerror");
    }
    // Clicks "Clear" and closes the console, as the user does.
    static void clear_console()
    {
        qvl_jsconsole* window = console();
        if (!window)
            return;
        wxCommandEvent click(wxEVT_BUTTON, qvl_jsconsole::clear_button_id);
        window->ProcessWindowEvent(click);
        window->Hide();
    }
    static int count_of(const std::string& text, const std::string& part)
    {
        int count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    std::unique_ptr<qvl_iokeyboard> keyboard_;
};
