#pragma once
// An attribute of an object class whose whole-number value lives in each
// object at a fixed offset, optionally clipped to a range when it is set.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <cstdarg>
#include <string>

struct qvl_patch_attribute {
    // An attribute from jit_object_new's arguments: name, type (only
    // _jit_sym_long), flags, getter and setter (both null), offset; null
    // when they describe none of these.
    static void* make(va_list arguments);
    // The attribute the pointer is; null when it is none.
    static qvl_patch_attribute* of(void* object);

    std::string name() const { return symbol->name; }
    // Sets the value in the object, clipped; false when the object has no
    // room for it at the offset.
    bool set(void* object, double value) const;
    // The value in the object; 0 when it has no room for it.
    qvl_patch_long get(void* object) const;

    qvl_patch_object header;
    qvl_patch_symbol* symbol;
    qvl_patch_symbol* type;
    qvl_patch_long flags;
    qvl_patch_long offset;
    bool clips_low;
    bool clips_high;
    double lowest;
    double highest;
};
