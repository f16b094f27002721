#pragma once
// Where screenshots go while the operator has chosen no folder: the folder
// "screenshots" in the user's data folder of the program (user_data_folder(),
// with the trailing separator).
#include <wx/string.h>

wxString default_screenshot_folder();
