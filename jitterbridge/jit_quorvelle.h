#pragma once
// The plug-in's object class "jit_quorvelle": a matrix operator with one
// input of char matrices of 4 planes, which copies every frame it accepts
// into channel `index` (0 to 3) of the jitter bridge.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <cstdint>

#define QVL_PLUGIN_EXPORT __attribute__((visibility("default")))

class IPCMemory;

struct jit_quorvelle {
    qvl_patch_object header;
    // The attribute "index": the channel.
    qvl_patch_long index;
    // This object's handle of the control region.
    IPCMemory* control;
    // The entry of `index`, and the control region as the latest frame
    // found it (null when its semaphore was busy).
    uint8_t* entry;
    uint8_t* table;
};

extern "C" {
QVL_PLUGIN_EXPORT extern void* _jit_quorvelle_class;
QVL_PLUGIN_EXPORT qvl_patch_error jit_quorvelle_init();
QVL_PLUGIN_EXPORT jit_quorvelle* jit_quorvelle_new();
QVL_PLUGIN_EXPORT void jit_quorvelle_free(jit_quorvelle* x);
QVL_PLUGIN_EXPORT qvl_patch_error jit_quorvelle_matrix_sink(jit_quorvelle* x, void* inputs, void* outputs);
}
