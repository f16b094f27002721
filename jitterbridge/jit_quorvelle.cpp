/*
 * Registers the matrix operator with the host and takes each incoming frame into shared memory.
 * Creating an object opens its control region and the process's channel handles, then writes the
 * table that describes the channels. For each frame the sink takes the control region, marks the
 * entry as refused, locks the matrix, checks it and hands the pixels to the writer. The region
 * stays taken until the copy is over, and the matrix gets its earlier lock state back. The method
 * names and the class pointer are set by the init function, which has to run before an object is
 * made.
 */
#include "jitterbridge/jit_quorvelle.h"

#include "jitterbridge/qvl_jitterbridge_writer.h"
#include "platform/qvl_ipcmemory.h"
#include "platform/qvl_jitterbridge_layout.h"

#include <cstddef>
#include <cstring>
#include <new>

void* _jit_quorvelle_class = nullptr;

namespace {

using layout = qvl_jitterbridge_layout;

// What the sink answers.
const qvl_patch_error accepted = 0;
const qvl_patch_error control_unavailable = qvl_patch_code("EROR");
const qvl_patch_error no_input = qvl_patch_code("INVP");
const qvl_patch_error no_data = qvl_patch_code("INVI");
const qvl_patch_error wrong_type = qvl_patch_code("MSTP");
const qvl_patch_error wrong_planes = qvl_patch_code("MSPL");
const qvl_patch_error wrong_dimensions = qvl_patch_code("MSDM");
const qvl_patch_error out_of_bounds = qvl_patch_code("OBND");

constexpr qvl_patch_long frame_planes = 4;
constexpr qvl_patch_long frame_dimensions = 2;
constexpr qvl_patch_long locked = 1;
constexpr qvl_patch_long attribute_flags = 0x08040000;
constexpr double lowest_index = 0;
constexpr double highest_index = layout::channel_count - 1;

// The names of the matrix methods the sink calls, made once.
struct method_names {
    qvl_patch_symbol* getindex;
    qvl_patch_symbol* lock;
    qvl_patch_symbol* getinfo;
    qvl_patch_symbol* getdata;
};
method_names names;

void show_stop_alert()
{
    stop_alert("no mSemaphoreID", "", "Quit");
}

// Null means only that memory for the handle ran out. A region that could not be set up still
// yields a handle, so callers have to look at mReady and mMemory.
IPCMemory* open_control()
{
    try {
        return new IPCMemory(layout::control_name, layout::control_size, -1);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void put_int64(uint8_t* at, int64_t value)
{
    // Copied bytewise, so the target in the shared region needs no particular alignment.
    std::memcpy(at, &value, sizeof value);
}

void mark_size(jit_quorvelle* x, int64_t width, int64_t height)
{
    put_int64(x->entry + layout::width_offset, width);
    put_int64(x->entry + layout::height_offset, height);
}

// Takes the control region for one frame; false when it is not there.
bool take_control(jit_quorvelle* x)
{
    if (!x->control->mReady)
        return false;
    const bool taken = x->control->try_take();
    x->table = taken ? static_cast<uint8_t*>(x->control->mMemory) : nullptr;
    if (!x->table) {
        x->control->post();
        return false;
    }
    return true;
}

// Sets the matrix's lock state and returns the one it had before, which the sink passes back in to
// restore it.
qvl_patch_long lock(void* matrix, qvl_patch_long state)
{
    return static_cast<qvl_patch_long>(reinterpret_cast<intptr_t>(jit_object_method(matrix, names.lock, state)));
}

// The frame's checks and its copy, with the matrix locked.
qvl_patch_error take_frame(jit_quorvelle* x, void* matrix)
{
    // What the checks read before they know the record was filled in.
    qvl_matrix_info info;
    // These presets make an unfilled record fail the checks: a null type is not char, so the
    // answer is MSTP and the sizes are never read.
    info.type = nullptr;
    info.planes = 0;
    info.dimensions = 0;
    void* data = nullptr;
    jit_object_method(matrix, names.getinfo, &info);
    jit_object_method(matrix, names.getdata, &data);
    if (!data)
        return no_data;
    if (info.type != _jit_sym_char)
        return wrong_type;
    if (info.planes != frame_planes)
        return wrong_planes;
    if (info.dimensions != frame_dimensions)
        return wrong_dimensions;
    // Two dimensions are certain from here on, so both sizes are valid to read. An empty matrix,
    // with a side of 0, is refused as out of bounds.
    const int64_t width = info.size[0];
    const int64_t height = info.size[1];
    if (width < 1 || width > layout::largest_side || height < 1 || height > layout::largest_side)
        return out_of_bounds;
    // Replaces the refused mark the sink put into the entry; every return above leaves that mark
    // standing.
    mark_size(x, width, height);
    // The row stride comes from the matrix because its rows may be padded beyond width times pixel
    // size.
    return qvl_jitterbridge_writer::write_frame(x->table, x->index, static_cast<const uint8_t*>(data), width,
                                                height, info.stride[1]);
}

} // namespace

extern "C" {

qvl_patch_error jit_quorvelle_init()
{
    // Set before the first object opens shared memory, so the handler is in place for every handle
    // this class opens.
    IPCMemory::on_semaphore_refused = show_stop_alert;
    names = {gensym("getindex"), gensym("lock"), gensym("getinfo"), gensym("getdata")};
    _jit_quorvelle_class =
        jit_class_new("jit_quorvelle", reinterpret_cast<qvl_patch_method>(jit_quorvelle_new),
                      reinterpret_cast<qvl_patch_method>(jit_quorvelle_free),
                      static_cast<qvl_patch_long>(sizeof(jit_quorvelle)), A_CANT, 0);
    // The operator is declared with one input and one output, though the sink leaves its outputs
    // argument untouched.
    void* adornment = jit_object_new(_jit_sym_jit_mop, qvl_patch_long{1}, qvl_patch_long{1});
    jit_mop_single_type(adornment, _jit_sym_char);
    jit_mop_single_planecount(adornment, frame_planes);
    jit_class_addadornment(_jit_quorvelle_class, adornment);
    jit_class_addmethod(_jit_quorvelle_class, reinterpret_cast<qvl_patch_method>(jit_quorvelle_matrix_sink),
                        "matrix_calc", A_CANT, 0);
    void* attribute = jit_object_new(_jit_sym_jit_attr_offset, "index", _jit_sym_long, attribute_flags,
                                     qvl_patch_method{}, qvl_patch_method{},
                                     static_cast<qvl_patch_long>(offsetof(jit_quorvelle, index)));
    // Clips the channel at both ends: 7 becomes 3 and -1 becomes 0. The sink uses index without
    // checking it again, so the table lookup and the channel array depend on this filter.
    jit_attr_addfilterset_clip(attribute, lowest_index, highest_index, 1, 1);
    jit_class_addattr(_jit_quorvelle_class, attribute);
    // Registration comes last, once the operator, the method and the attribute have been added to
    // the class.
    jit_class_register(_jit_quorvelle_class);
    return 0;
}

jit_quorvelle* jit_quorvelle_new()
{
    auto* x = static_cast<jit_quorvelle*>(jit_object_alloc(_jit_quorvelle_class));
    if (!x)
        return nullptr;
    x->index = 0;
    x->control = open_control();
    if (!x->control) {
        // The control pointer is null here, so the delete in the free method does nothing.
        jit_object_free(x);
        return nullptr;
    }
    // Has to come before the table is written, since the entries hold references to these handles;
    // without them the table is only zeroed.
    qvl_jitterbridge_writer::open_channels();
    // The object is kept even when the region is not ready. The sink tests it again on each frame
    // and answers EROR while it is unavailable.
    if (!x->control->mReady || !x->control->try_take())
        return x;
    if (!x->control->mMemory)
        return x;
    // The count taken here is the one this object's own opening added.
    qvl_jitterbridge_writer::write_table(x->control->mMemory);
    return x;
}

void jit_quorvelle_free(jit_quorvelle* x)
{
    // Closes this object's control handle only. The channel handles are shared by all objects of
    // the process and stay open.
    delete x->control;
    x->control = nullptr;
}

qvl_patch_error jit_quorvelle_matrix_sink(jit_quorvelle* x, void* inputs, void* outputs)
{
    (void)outputs;
    void* matrix = inputs ? jit_object_method(inputs, names.getindex, qvl_patch_long{0}) : nullptr;
    if (!take_control(x))
        return control_unavailable;
    x->entry = layout::entry(x->table, x->index);
    // Marked before any check, so a refused frame does not leave the size of an earlier one in the
    // entry.
    mark_size(x, layout::refused_width, layout::refused_height);
    if (!matrix) {
        // This early return has to give the control region back too, or later frames would find it
        // busy.
        x->control->post();
        return no_input;
    }
    const qvl_patch_long lock_state = lock(matrix, locked);
    const qvl_patch_error result = take_frame(x, matrix);
    // Runs whatever take_frame answered, so a refused matrix is not left locked.
    lock(matrix, lock_state);
    x->control->post();
    return result;
}
}
