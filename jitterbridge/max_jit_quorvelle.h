#pragma once
// The plug-in's box in a patch: it holds one jit_quorvelle object through
// its extension record, takes "@index n" among its arguments and wraps the
// object's matrix operator.
#include "jitterbridge/jit_quorvelle.h"

struct max_jit_quorvelle {
    qvl_patch_box header;
    void* obex;
};

extern "C" {
QVL_PLUGIN_EXPORT extern void* max_jit_quorvelle_class;
QVL_PLUGIN_EXPORT max_jit_quorvelle* max_jit_quorvelle_new(qvl_patch_symbol* name, qvl_patch_long count,
                                                           qvl_patch_atom* atoms);
QVL_PLUGIN_EXPORT void max_jit_quorvelle_free(max_jit_quorvelle* x);
}
