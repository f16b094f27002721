#pragma once
// The host's names: each text is interned once and kept for the life of the
// process, so that names compare as pointers.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <string>

class qvl_patch_symbols {
public:
    // The one symbol of the text.
    static qvl_patch_symbol* intern(const std::string& text);
};
