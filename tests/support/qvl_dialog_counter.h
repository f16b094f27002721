#pragma once
// Counts the modal dialogs shown while it lives and closes each at once with
// Cancel: for code that must not ask the user anything.
#include <wx/modalhook.h>

class qvl_dialog_counter : public wxModalDialogHook {
public:
    qvl_dialog_counter() { Register(); }
    ~qvl_dialog_counter() override { Unregister(); }

    int count = 0;

protected:
    int Enter(wxDialog*) override
    {
        ++count;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};
