#pragma once
// The marks that the labels of settings carry, and the line of a settings
// dialog that says what the marks it uses mean, so that nobody needs the
// about box's hints to read them.
#include <initializer_list>

class wxStaticText;
class wxWindow;

enum class qvl_setting_mark { restart, security, performance, memory, graphics_memory };

// The line for the marks, in the order given: "(r): the setting needs an
// application restart;  (p): ...".
wxStaticText* qvl_setting_marks_line(wxWindow* parent, std::initializer_list<qvl_setting_mark> marks);
