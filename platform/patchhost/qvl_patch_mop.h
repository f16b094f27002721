#pragma once
// The matrix-operator adornment of an object class: how many matrices its
// objects take in and give out, and the one cell type and plane count they
// take, when the class asks for one.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <cstdarg>

struct qvl_patch_mop {
    // An adornment of the inputs and outputs that the arguments give.
    static void* make(va_list arguments);
    // The adornment the pointer is; null when it is none.
    static qvl_patch_mop* of(void* object);

    qvl_patch_object header;
    qvl_patch_long inputs;
    qvl_patch_long outputs;
    // Null, or the only cell type taken.
    qvl_patch_symbol* type;
    // 0, or the only plane count taken.
    qvl_patch_long planes;
};
