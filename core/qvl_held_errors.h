#pragma once
// While one lives, the errors that its thread reports (QVL_ERROR) are held
// instead of told. For errors that would come before what they concern can
// be seen: the start document's, which are told once the show plays. The
// held errors are handed over to be told later, or told when the scope ends;
// telling them tells each where an operator can answer (operator_can_answer
// in core/qvl_shell.h) as an error (a box), otherwise as a line of the log
// only. Scopes nest; the innermost holds.
#include <wx/string.h>

#include <vector>

class qvl_held_errors {
public:
    qvl_held_errors();
    ~qvl_held_errors();
    qvl_held_errors(const qvl_held_errors&) = delete;
    qvl_held_errors& operator=(const qvl_held_errors&) = delete;

    // The errors held so far, which are no longer this scope's to tell.
    std::vector<wxString> hand_over();
    static void tell(const std::vector<wxString>& texts);

    // Holds the error in the innermost scope of the calling thread; false
    // when none lives there.
    static bool hold(const wxString& text);

private:
    qvl_held_errors* outer_;
    std::vector<wxString> texts_;
};
