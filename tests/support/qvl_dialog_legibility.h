#pragma once
// Whether the captions of a native window can be read as GTK shows them:
// every label, check box, radio button, button, box and tab caption whole
// (the room GTK gave its text is at least the text's natural size, so
// nothing is ellipsized or clipped), inside the window's client area and
// every part of it that clips, over no other caption and under no other
// control; no two labels side by side between two fields (one of them then
// stands beside a field it does not name); every box with nothing beside it
// as wide as the room it lies in; the whole text of every number field in
// its field, and room there for the longest number of its range and for five
// digits; the day names of every calendar apart; every column of a report
// list as wide as its heading and its cells need; and the text of every grid
// cell inside its cell.
#include "tests/support/qvl_expect_dialog.h"

#include <wx/defs.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class wxWindow;

// One line for each fault of what the window shows now; runs no events.
std::vector<std::string> qvl_cut_captions(wxWindow& window);

// Puts the text into the control's text field as typed keys leave it there:
// shown, not yet taken (no Return, no change of focus), so that a number
// field shows a value beyond its range as typed.
void qvl_show_typed_text(wxWindow& field, const wxString& text);

// Whether GTK has laid out the window's shown children where the windowing
// library put them, so that what is measured is what is on the screen.
bool qvl_layout_settled(wxWindow& window);

// Which pages of a window are looked at: each page of every notebook in it
// (of notebooks inside pages too) or of a wizard from the one it shows on,
// or only what it shows.
enum class qvl_pages { every, shown };

// Shows the window and each page asked for in turn, waits for each to be
// laid out and gives the faults of each, named by the window's title and
// the page's. The window stays shown, on the page it showed before.
std::vector<std::string> qvl_illegible_window(wxWindow& window, qvl_pages pages = qvl_pages::every);

// The same as failures of the running test.
void qvl_expect_legible_window(wxWindow& window, qvl_pages pages = qvl_pages::every);

// Answers a modal dialog of class T through the windowing library's hook:
// expects every page of it legible, then opens what the dialog opens (the
// next step, when given) and ends it, hidden, with the answer.
template <class T>
qvl_expect_dialog<T> qvl_expect_legible(std::function<void(T&)> next = {}, int answer = wxID_CANCEL)
{
    return qvl_expect_dialog<T>([next = std::move(next), answer](T* dialog) {
        qvl_expect_legible_window(*dialog);
        if (next)
            next(*dialog);
        dialog->Hide();
        return answer;
    });
}

// The marks that the captions of a window's controls carry ("(r)", "(s)",
// "(p)", "(m)", "(gm)", blanks inside the brackets allowed), as "(r)",
// "(gm)", ...
std::set<std::string> qvl_marks_used(wxWindow& window);

// The marks used that no line of the window explains where it shows
// whatever the page: a line outside its notebooks' pages that holds
// "(r): ..." for each.
std::set<std::string> qvl_unexplained_marks(wxWindow& window);
