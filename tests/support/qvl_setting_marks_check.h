#pragma once
// The marks that the captions of a window's controls carry ("(r)", "(s)",
// "(p)", "(m)", "(gm)", blanks inside the brackets allowed), and whether the
// window says what each means: a line outside its notebooks' pages, shown
// whatever the page, that holds "(r): ..." for it.
#include <set>
#include <string>

class wxWindow;

// The marks the captions carry, as "(r)", "(gm)", ...
std::set<std::string> qvl_marks_used(wxWindow& window);

// The marks used that no line of the window outside its pages explains.
std::set<std::string> qvl_unexplained_marks(wxWindow& window);
