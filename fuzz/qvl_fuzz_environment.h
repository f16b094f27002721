#pragma once
// What every fuzz target runs in: the windowing library started on the X
// display (the program's boxes may open while it reads a file), every modal
// box answered at once without being shown, the log silenced, and a
// temporary resources folder that is removed when the target exits.
#include <string>

// Sets the environment up on the first call; returns the resources folder.
const std::string& qvl_fuzz_environment();
