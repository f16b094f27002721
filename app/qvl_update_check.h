#pragma once
// The update check: asks the version server (/update/ server, "host:port")
// for the number of the newest release and words the answer for the operator.
// Runs on the main thread and blocks it while it waits.
#include <wx/string.h>

wxString update_check_result();
