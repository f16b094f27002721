#pragma once
// While it lives, an assertion of the windowing library is a test failure
// instead of a dialog that waits for someone to answer it.
#include <gtest/gtest.h>
#include <wx/debug.h>

class qvl_failing_asserts {
public:
    qvl_failing_asserts() : previous_(wxSetAssertHandler(fail)) {}
    ~qvl_failing_asserts() { wxSetAssertHandler(previous_); }
    qvl_failing_asserts(const qvl_failing_asserts&) = delete;
    qvl_failing_asserts& operator=(const qvl_failing_asserts&) = delete;

private:
    static void fail(const wxString& file, int line, const wxString&, const wxString& condition,
                     const wxString& message)
    {
        ADD_FAILURE() << "wx assertion " << condition << " " << message << " at " << file << ":" << line;
    }
    wxAssertHandler_t previous_;
};
