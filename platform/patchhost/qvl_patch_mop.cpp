/*
 * Makes the adornment that marks an object class as a matrix operator and stores what it takes. It
 * is made through jit_object_new, narrowed by the jit_mop_single functions and added to a class,
 * where the box code finds it by its header.
 */
#include "platform/patchhost/qvl_patch_mop.h"

#include "platform/patchhost/qvl_patch_class.h"

#include <new>
#include <type_traits>

static_assert(std::is_standard_layout_v<qvl_patch_mop>, "objects begin with their header");

namespace {

// A patch has no use for more matrices on one object.
constexpr qvl_patch_long most_matrices = 32;

void release(void* object)
{
    delete static_cast<qvl_patch_mop*>(object);
}

qvl_patch_class* mop_class()
{
    static qvl_patch_class* const made = qvl_patch_class::host_class("jit_mop", release);
    return made;
}

} // namespace

void* qvl_patch_mop::make(va_list arguments)
{
    const qvl_patch_long inputs = va_arg(arguments, qvl_patch_long);
    const qvl_patch_long outputs = va_arg(arguments, qvl_patch_long);
    // Two counts are read in order, inputs first. The upper limit equals the longest matrix list,
    // so max_jit_mop_setup_simple can make a list for any operator accepted here.
    if (inputs < 0 || outputs < 0 || inputs > most_matrices || outputs > most_matrices)
        return nullptr;
    return new (std::nothrow) qvl_patch_mop{{mop_class()}, inputs, outputs, nullptr, 0};
}

qvl_patch_mop* qvl_patch_mop::of(void* object)
{
    return qvl_patch_class_of(object) == mop_class() ? static_cast<qvl_patch_mop*>(object) : nullptr;
}

extern "C" {

qvl_patch_error jit_mop_single_type(void* adornment, qvl_patch_symbol* type)
{
    qvl_patch_mop* mop = qvl_patch_mop::of(adornment);
    if (!mop || !type)
        return qvl_patch_no_pointer;
    mop->type = type;
    return 0;
}

qvl_patch_error jit_mop_single_planecount(void* adornment, qvl_patch_long planes)
{
    qvl_patch_mop* mop = qvl_patch_mop::of(adornment);
    if (!mop)
        return qvl_patch_no_pointer;
    // 0 already means that any plane count is taken, so it cannot be asked for here.
    if (planes < 1)
        return qvl_patch_refused;
    mop->planes = planes;
    return 0;
}
}
