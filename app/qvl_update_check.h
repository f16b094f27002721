#pragma once
// The update check: asks the version server (/update/ server, "host:port")
// for the number of the newest release and words the answer for the operator.
// Runs on the main thread and blocks it while it waits.
#include <wx/string.h>

// Whether a version server is set; without one there is nothing to check.
bool update_server_configured();

// The answer for the operator; without a server it says that there was no
// check.
wxString update_check_result();
