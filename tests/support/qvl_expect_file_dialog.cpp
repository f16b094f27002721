#include "tests/support/qvl_expect_file_dialog.h"

#include "tests/support/qvl_test_gui.h"

int qvl_expect_file_dialog::OnInvoked(wxFileDialog* dialog) const
{
    dialog->SetPath(path_);
    for (int i = 0; i < 100 && dialog->GetPath() != path_; ++i)
        qvl_run_events(5);
    return answer_;
}
