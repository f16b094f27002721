#pragma once
// While one lives, the errors that its thread reports (QVL_ERROR) go into the
// log only, never into a message box, and no question is asked: they are
// caused by a message of another program (a remote control), whose sender
// sees no box, or by the start document, which nobody at the machine asked
// for; a box for each would stop the show for the operator. Scopes nest.
class qvl_log_only_errors {
public:
    qvl_log_only_errors();
    ~qvl_log_only_errors();
    qvl_log_only_errors(const qvl_log_only_errors&) = delete;
    qvl_log_only_errors& operator=(const qvl_log_only_errors&) = delete;

    // Whether a scope lives on the calling thread.
    static bool active();

private:
    bool outer_;
};
