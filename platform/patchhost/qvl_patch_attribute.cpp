/*
 * Makes attribute objects that describe a whole number at a fixed offset inside another object,
 * and reads and writes that number. jit_object_new reaches make through the class name,
 * jit_class_addattr accepts only what of recognises, and set and get then work on the raw bytes of
 * whichever object they are given. The number lives in that object, while the offset and clip
 * range are shared by all objects the attribute is used on.
 */
#include "platform/patchhost/qvl_patch_attribute.h"

#include "platform/patchhost/qvl_patch_class.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>

// A pointer to a standard-layout object is also a pointer to its first member, which lets
// qvl_patch_class_of read the header through a void pointer.
static_assert(std::is_standard_layout_v<qvl_patch_attribute>, "objects begin with their header");

namespace {

void release(void* object)
{
    delete static_cast<qvl_patch_attribute*>(object);
}

qvl_patch_class* attribute_class()
{
    static qvl_patch_class* const made = qvl_patch_class::host_class("jit_attr_offset", release);
    return made;
}

// Whether the object's class has room for a whole number at the offset
// (past the header).
bool holds(void* object, qvl_patch_long offset)
{
    const qvl_patch_class* made_of = qvl_patch_class_of(object);
    // The lower bound is tested while the offset is still signed, so a negative one never reaches
    // the cast. With an 8-byte long and a 32-byte object, offset 24 ends at 32 and fits, while 25
    // does not.
    return made_of && offset >= static_cast<qvl_patch_long>(sizeof(qvl_patch_object)) &&
           static_cast<size_t>(offset) + sizeof(qvl_patch_long) <= made_of->size;
}

} // namespace

void* qvl_patch_attribute::make(va_list arguments)
{
    const char* name = va_arg(arguments, const char*);
    qvl_patch_symbol* type = va_arg(arguments, qvl_patch_symbol*);
    const qvl_patch_long flags = va_arg(arguments, qvl_patch_long);
    const qvl_patch_method getter = va_arg(arguments, qvl_patch_method);
    const qvl_patch_method setter = va_arg(arguments, qvl_patch_method);
    const qvl_patch_long offset = va_arg(arguments, qvl_patch_long);
    // Types can be compared by pointer because gensym gives equal names the same symbol.
    if (!name || !*name || type != _jit_sym_long || getter || setter || offset < 0)
        return nullptr;
    return new (std::nothrow)
        qvl_patch_attribute{{attribute_class()}, gensym(name), type, flags, offset, false, false, 0, 0};
}

qvl_patch_attribute* qvl_patch_attribute::of(void* object)
{
    return qvl_patch_class_of(object) == attribute_class() ? static_cast<qvl_patch_attribute*>(object) : nullptr;
}

bool qvl_patch_attribute::set(void* object, double value) const
{
    if (!holds(object, offset) || std::isnan(value))
        return false;
    // The low bound goes first, so the high one wins if they cross: 7 with lowest 10 and highest 5
    // becomes 10, then 5.
    if (clips_low && value < lowest)
        value = lowest;
    if (clips_high && value > highest)
        value = highest;
    constexpr double least = std::numeric_limits<qvl_patch_long>::min();
    constexpr double most = std::numeric_limits<qvl_patch_long>::max();
    // Truncation is toward zero and follows clipping: 2.9 gives 2, -2.9 gives -2, and 7 clipped to
    // a highest of 2.5 gives 2.
    const qvl_patch_long whole = static_cast<qvl_patch_long>(std::trunc(value < least ? least : value > most ? most : value));
    // Copying bytes works even when the offset is not aligned for a long.
    std::memcpy(static_cast<char*>(object) + offset, &whole, sizeof whole);
    return true;
}

qvl_patch_long qvl_patch_attribute::get(void* object) const
{
    qvl_patch_long whole = 0;
    if (holds(object, offset))
        std::memcpy(&whole, static_cast<char*>(object) + offset, sizeof whole);
    return whole;
}

extern "C" qvl_patch_error jit_attr_addfilterset_clip(void* attribute, double lowest, double highest,
                                                      qvl_patch_long use_lowest, qvl_patch_long use_highest)
{
    qvl_patch_attribute* clipped = qvl_patch_attribute::of(attribute);
    if (!clipped)
        return qvl_patch_no_pointer;
    // The range takes effect at the next set; numbers already stored in objects stay as they are.
    clipped->clips_low = use_lowest != 0;
    clipped->clips_high = use_highest != 0;
    clipped->lowest = lowest;
    clipped->highest = highest;
    return 0;
}
