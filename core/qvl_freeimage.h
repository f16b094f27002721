#pragma once

// The picture library's header defines _WINDOWS_, the guard of the Windows
// header, which makes the windowing library's headers included after it look
// for Windows headers. Every source includes the picture library through this
// header, which takes the guard back.
#include <FreeImage.h>
#undef _WINDOWS_
