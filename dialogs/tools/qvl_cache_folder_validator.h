#pragma once
// The folder typed for the absolute cache: while it is checked, the text
// must be the absolute path of an existing folder in which the user may
// write. Until it is, the field is marked and its tooltip says why; OK then
// says what is wrong in a box and keeps the dialog open
// (core/qvl_text_validator.h).
#include <functional>

class wxTextCtrl;

namespace qvl_cache_folder_validator {

// Whether the field is checked now.
using checked = std::function<bool()>;

void attach(wxTextCtrl* field, const checked& when);

} // namespace qvl_cache_folder_validator
