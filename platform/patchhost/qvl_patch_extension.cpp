/*
 * Lets a plug-in define box classes and tie each box to an object and its matrix lists. During
 * loading, setup makes a box class and the calls after it add to that class. For each box,
 * max_jit_obex_new allocates the block and its record, max_jit_mop_setup_simple fills the record,
 * and max_jit_attr_args then applies arguments to the held object. On the way out,
 * max_jit_mop_free has to run before max_jit_obex_free, which deletes the record that leads to the
 * lists.
 */
#include "platform/patchhost/qvl_patch_extension.h"

#include "platform/patchhost/qvl_patch_arguments.h"
#include "platform/patchhost/qvl_patch_class.h"
#include "platform/patchhost/qvl_patch_matrix.h"
#include "platform/patchhost/qvl_patch_mop.h"
#include "platform/patchhost/qvl_patchhost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

enum assist_kind : qvl_patch_long { inlet = 1, outlet = 2 };

qvl_patch_class* box_class_of(void* box)
{
    qvl_patch_class* made_of = box ? static_cast<qvl_patch_box*>(box)->box_class : nullptr;
    return made_of && made_of->what == qvl_patch_class::kind::box ? made_of : nullptr;
}

// Where the box keeps the pointer to its record; null when it has no room.
qvl_patch_extension** record_place(void* box)
{
    // The offset must lie past the box header and leave room for a whole pointer: with 8-byte
    // pointers, a 64-byte box allows offsets up to 56. A class that never called
    // max_jit_classex_setup keeps offset 0, fails the first test and so has no records.
    const qvl_patch_class* made_of = box_class_of(box);
    if (!made_of || made_of->extension_offset < sizeof(qvl_patch_box) ||
        made_of->extension_offset + sizeof(qvl_patch_extension*) > made_of->size)
        return nullptr;
    return reinterpret_cast<qvl_patch_extension**>(static_cast<char*>(box) + made_of->extension_offset);
}

// The operator adornment of the object's class; null when it has none.
const qvl_patch_mop* operator_of(void* object)
{
    const qvl_patch_class* made_of = qvl_patch_class_of(object);
    if (!made_of)
        return nullptr;
    // Each adornment is identified by its header, so whatever is added to a class must begin with
    // one. The first operator found is used.
    for (void* adornment : made_of->adornments)
        if (const qvl_patch_mop* mop = qvl_patch_mop::of(adornment))
            return mop;
    return nullptr;
}

// The setup calls do not all name a class, so they act on the box class made last. That is why
// setup must come before its own addmess and max_jit_classex_setup calls, and why two classes
// cannot be set up in turns.
qvl_patch_class* class_being_set_up()
{
    const auto& boxes = qvl_patch_class::boxes();
    return boxes.empty() ? nullptr : boxes.back();
}

// The box class wraps the object class's operator or attributes.
qvl_patch_error wrap(void* extension, void* object_class, bool qvl_patch_class::*what)
{
    auto* box = static_cast<qvl_patch_class*>(extension);
    if (!box || !object_class)
        return qvl_patch_no_pointer;
    // Both kinds of wrap share this one field, so if they name different object classes, the later
    // one stays.
    box->wrapped = static_cast<qvl_patch_class*>(object_class);
    box->*what = true;
    return 0;
}

} // namespace

qvl_patch_extension* qvl_patch_extension::of(void* box)
{
    qvl_patch_extension** place = record_place(box);
    return place ? *place : nullptr;
}

extern "C" {

void setup(void** box_class, qvl_patch_method make, qvl_patch_method free, short size, qvl_patch_method,
           qvl_patch_long type, ...)
{
    // On refusal the caller's pointer is not written, so it keeps the value it had before.
    if (!box_class || size < static_cast<short>(sizeof(qvl_patch_box)))
        return;
    // The caller passes no name, so the class takes the one that loading_name gives at this
    // moment.
    qvl_patch_class* made = qvl_patch_class::make_box_class(qvl_patchhost::loading_name());
    made->make = make;
    made->free = free;
    made->size = static_cast<size_t>(size);
    made->argument_type = type;
    *box_class = made;
}

void addmess(qvl_patch_method method, const char* name, qvl_patch_long type, ...)
{
    if (qvl_patch_class* to = class_being_set_up(); to && method && name)
        to->add_method(gensym(name), {method, type, false});
}

void* max_jit_classex_setup(qvl_patch_long extension_offset)
{
    qvl_patch_class* extended = class_being_set_up();
    if (!extended || extension_offset < 0)
        return nullptr;
    extended->extension_offset = static_cast<size_t>(extension_offset);
    return extended;
}

qvl_patch_error max_jit_classex_mop_wrap(void* extension, void* object_class, qvl_patch_long)
{
    return wrap(extension, object_class, &qvl_patch_class::wraps_operator);
}

qvl_patch_error max_jit_classex_standard_wrap(void* extension, void* object_class, qvl_patch_long)
{
    return wrap(extension, object_class, &qvl_patch_class::wraps_attributes);
}

void* max_jit_obex_new(void* box_class, qvl_patch_symbol* object_class_name)
{
    auto* made_of = static_cast<qvl_patch_class*>(box_class);
    if (!made_of || made_of->what != qvl_patch_class::kind::box || !object_class_name ||
        !qvl_patchhost::may_allocate(made_of->name))
        return nullptr;
    void* box = std::calloc(1, made_of->size);
    if (!box)
        return nullptr;
    // This has to come before record_place, which finds the offset through the box's class.
    static_cast<qvl_patch_box*>(box)->box_class = made_of;
    qvl_patch_extension** place = record_place(box);
    // A box without a record is of no use to the other calls, so it is freed at once, without
    // running the plug-in's free function.
    if (!place || !(*place = new (std::nothrow) qvl_patch_extension)) {
        std::free(box);
        return nullptr;
    }
    return box;
}

qvl_patch_error max_jit_mop_setup_simple(void* box, void* object, qvl_patch_long, qvl_patch_atom*)
{
    qvl_patch_extension* record = qvl_patch_extension::of(box);
    const qvl_patch_mop* mop = operator_of(object);
    if (!record || !mop)
        return qvl_patch_no_pointer;
    // The record is filled before the lists are checked. If only one list could be made, it stays
    // in the record, where max_jit_mop_free can still release it.
    record->object = object;
    record->inputs = qvl_patch_matrix_list::make(mop->inputs);
    record->outputs = qvl_patch_matrix_list::make(mop->outputs);
    return record->inputs && record->outputs ? 0 : qvl_patch_refused;
}

qvl_patch_error max_jit_attr_args(void* box, short count, qvl_patch_atom* atoms)
{
    qvl_patch_extension* record = qvl_patch_extension::of(box);
    if (!record || !record->object)
        return qvl_patch_no_pointer;
    // box_class_of cannot be null here, because a record is only found through a valid box class.
    qvl_patch_arguments::apply(box_class_of(box)->name, record->object, atoms, count);
    return 0;
}

void* max_jit_obex_jitob_get(void* box)
{
    qvl_patch_extension* record = qvl_patch_extension::of(box);
    return record ? record->object : nullptr;
}

void max_jit_mop_free(void* box)
{
    if (qvl_patch_extension* record = qvl_patch_extension::of(box)) {
        // Only the lists go. The held object stays in the record, so max_jit_obex_jitob_get can
        // still hand it out to be freed. Clearing the pointers makes a second call harmless, as
        // jit_object_free ignores null.
        jit_object_free(record->inputs);
        jit_object_free(record->outputs);
        record->inputs = nullptr;
        record->outputs = nullptr;
    }
}

void max_jit_obex_free(void* box)
{
    if (qvl_patch_extension** place = record_place(box)) {
        // Deletes the record alone; the object and lists it points to must have been freed by
        // then, or nothing here leads to them any more.
        delete *place;
        *place = nullptr;
    }
}

void freeobject(void* box)
{
    const qvl_patch_class* made_of = box_class_of(box);
    if (!made_of)
        return;
    // The plug-in's function runs while the box and its record are still readable, and it must not
    // free the block, which is released just below.
    if (made_of->free)
        reinterpret_cast<void (*)(void*)>(made_of->free)(box);
    std::free(box);
}

void max_jit_mop_assist(void* box, void*, qvl_patch_long kind, qvl_patch_long index, char* text)
{
    const qvl_patch_extension* record = qvl_patch_extension::of(box);
    const qvl_patch_mop* mop = record ? operator_of(record->object) : nullptr;
    if (!text || !mop)
        return;
    const bool in = kind == inlet;
    // Indexes count from 0: with two inputs, 1 gives "matrix input 1", while 2 empties the text.
    // The buffer must hold qvl_patch_assist_length characters.
    if ((!in && kind != outlet) || index < 0 || index >= (in ? mop->inputs : mop->outputs)) {
        text[0] = '\0';
        return;
    }
    std::snprintf(text, qvl_patch_assist_length, "matrix %s %d", in ? "input" : "output", static_cast<int>(index));
}
}
