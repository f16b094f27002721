#pragma once

// The picture library's header defines _WINDOWS_, the guard of the Windows
// header, which makes the windowing library's headers included after it look
// for Windows headers. Every source includes the picture library through this
// header, which takes the guard back.
#include <FreeImage.h>
#undef _WINDOWS_

#include <memory>

struct qvl_freeimage_unloader {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using qvl_freeimage_bitmap = std::unique_ptr<FIBITMAP, qvl_freeimage_unloader>;
