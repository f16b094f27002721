#pragma once
// The extension record of a box: the object it holds and the matrices its
// operator hands that object. The box class says where in a box the
// pointer to the record lies.
#include "platform/patchhost/qvl_patchhost_api.h"

struct qvl_patch_matrix_list;

struct qvl_patch_extension {
    // The record of the box; null when the box has none.
    static qvl_patch_extension* of(void* box);

    void* object = nullptr;
    qvl_patch_matrix_list* inputs = nullptr;
    qvl_patch_matrix_list* outputs = nullptr;
};
