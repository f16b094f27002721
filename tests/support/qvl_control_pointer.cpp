#include "tests/support/qvl_control_pointer.h"

#include "tests/support/qvl_test_gui.h"

#include <gtest/gtest.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <chrono>

namespace {

// When the last click was given: two clicks close together in time are one
// double click to the toolkit.
std::chrono::steady_clock::time_point last_click;

} // namespace

void qvl_pointer_click_control(wxWindow* control)
{
    if (auto* window = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(control)); window && !window->IsActive()) {
        window->Raise();
        ASSERT_TRUE(qvl_run_events_until([window] { return window->IsActive(); })) << "the window has the keyboard";
    }
    const wxRect rect = control->GetScreenRect();
    const wxPoint at(rect.x + rect.width / 2, rect.y + rect.height / 2);
    wxUIActionSimulator pointer;
    pointer.MouseMove(at);
    ASSERT_TRUE(qvl_run_events_until([at] { return wxGetMousePosition() == at; })) << "the pointer arrives";
    qvl_run_events(0);
    qvl_wait_out_double_click(last_click);
    pointer.MouseClick();
    last_click = std::chrono::steady_clock::now();
}
