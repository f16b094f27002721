#pragma once
// The toolkit's number field (GTK's spin button) keeps what was typed into
// it while that is no whole number within the field's range. By itself the
// toolkit puts the nearest number of the range in its place (0 or the
// least for an empty field) whenever the field is read, loses the keyboard
// or Return is pressed, so that a value typed and confirmed with OK at once
// would be changed without a word; and it drops every key that is no digit
// as it is typed. Kept, the text can be refused where it was typed; the field's value stays the last one it took. Arrows and values
// set by the program show as before.

// What the field takes: a whole number in decimal digits, a sign before them
// allowed, nothing else.
bool spin_whole_number(const char* text, long long& number);

// For the toolkit's widget of a spin control (what wxWindow::GetHandle
// returns); false when the toolkit offers no such field.
bool keep_refused_spin_text(void* spin_button);
