#pragma once
// Marks a timed section of the program ("loadpatch: ", "video seek") for the
// length of a scope. This build measures and reports nothing.
#include <wx/string.h>

class qvl_scopeprobe {
public:
    explicit qvl_scopeprobe(const wxString& label);

private:
    wxString text_;
};
