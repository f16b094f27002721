/*
 * Makes matrices and matrix lists and answers the methods that plug-ins call on them by name. A
 * record passes through span, which checks its layout and works out its bytes, before make
 * allocates anything. Both classes are set up on first use, with methods that jit_object_method
 * reaches by symbol. Each matrix owns its cells, while a list only points to its matrices and does
 * not free them.
 */
#include "platform/patchhost/qvl_patch_matrix.h"

#include "platform/patchhost/qvl_patch_class.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>

static_assert(std::is_standard_layout_v<qvl_patch_matrix>, "objects begin with their header");
static_assert(std::is_standard_layout_v<qvl_patch_matrix_list>, "objects begin with their header");

namespace {

constexpr qvl_patch_long most_planes = 32;

// Bytes of one plane of a cell of the type; 0 for an unknown type.
size_t plane_bytes(const qvl_patch_symbol* type)
{
    // These are sizes in memory, not of host types: a long plane takes 4 bytes whatever the width
    // of qvl_patch_long.
    if (type == _jit_sym_char)
        return 1;
    if (type == _jit_sym_long || type == _jit_sym_float32)
        return 4;
    if (type == _jit_sym_float64)
        return 8;
    return 0;
}

void release_matrix(void* object)
{
    auto* matrix = static_cast<qvl_patch_matrix*>(object);
    // The cells come from calloc and the matrix from new, so each needs its own way of being
    // freed. A matrix without data has null here, which std::free accepts.
    std::free(matrix->data);
    delete matrix;
}

void* lock(void* object, va_list arguments)
{
    auto* matrix = static_cast<qvl_patch_matrix*>(object);
    // Handing back the previous state lets a caller put it back later with a second call. Nothing
    // waits here; the state is only a number that is stored.
    const qvl_patch_long previous = matrix->lock_state;
    matrix->lock_state = va_arg(arguments, qvl_patch_long);
    return reinterpret_cast<void*>(static_cast<intptr_t>(previous));
}

void* get_info(void* object, va_list arguments)
{
    if (auto* record = va_arg(arguments, qvl_matrix_info*))
        *record = static_cast<qvl_patch_matrix*>(object)->info;
    return nullptr;
}

void* get_data(void* object, va_list arguments)
{
    if (auto** data = va_arg(arguments, void**))
        *data = static_cast<qvl_patch_matrix*>(object)->data;
    return nullptr;
}

qvl_patch_class* matrix_class()
{
    static qvl_patch_class* const made = [] {
        qvl_patch_class* matrices = qvl_patch_class::host_class("jit_matrix", release_matrix);
        // The true marks a host method, which makes jit_object_method pass on the caller's
        // arguments as a va_list.
        matrices->add_method(gensym("lock"), {reinterpret_cast<qvl_patch_method>(lock), A_CANT, true});
        matrices->add_method(gensym("getinfo"), {reinterpret_cast<qvl_patch_method>(get_info), A_CANT, true});
        matrices->add_method(gensym("getdata"), {reinterpret_cast<qvl_patch_method>(get_data), A_CANT, true});
        return matrices;
    }();
    return made;
}

void release_list(void* object)
{
    delete static_cast<qvl_patch_matrix_list*>(object);
}

void* get_index(void* object, va_list arguments)
{
    const auto* list = static_cast<qvl_patch_matrix_list*>(object);
    const qvl_patch_long index = va_arg(arguments, qvl_patch_long);
    // Null can mean an index outside the list or a place that has not been filled.
    return index >= 0 && index < list->count ? list->matrices[index] : nullptr;
}

qvl_patch_class* list_class()
{
    static qvl_patch_class* const made = [] {
        qvl_patch_class* lists = qvl_patch_class::host_class("jit_matrix_list", release_list);
        lists->add_method(gensym("getindex"), {reinterpret_cast<qvl_patch_method>(get_index), A_CANT, true});
        return lists;
    }();
    return made;
}

} // namespace

bool qvl_patch_matrix::span(const qvl_matrix_info& record, size_t& bytes)
{
    const uint64_t cell = plane_bytes(record.type) * static_cast<uint64_t>(record.planes);
    if (cell == 0 || record.planes < 1 || record.planes > most_planes || record.dimensions < 1 ||
        record.dimensions > qvl_matrix_dimension_limit)
        return false;
    // Reach is the span in bytes of the dimensions seen so far, and each stride must be at least
    // that, or cells would overlap. For 4 planes of float32 with sizes 10 and 5 and strides 16 and
    // 160, the cell is 16, then reach grows to 160 and 800. A last stride of 176 gives 880, so
    // padding after the last row counts too.
    uint64_t reach = cell;
    bool empty = false;
    for (qvl_patch_long d = 0; d < record.dimensions; ++d) {
        if (record.size[d] < 0 || record.stride[d] < 0 || static_cast<uint64_t>(record.stride[d]) < reach)
            return false;
        reach = static_cast<uint64_t>(record.stride[d]) * static_cast<uint64_t>(record.size[d]);
        // One size of 0 leaves no cells, so the span becomes 0, though the strides and the limit
        // are still checked.
        empty = empty || record.size[d] == 0;
    }
    if (reach > largest_bytes)
        return false;
    bytes = empty ? 0 : static_cast<size_t>(reach);
    return true;
}

qvl_patch_matrix* qvl_patch_matrix::make(const qvl_matrix_info* record, bool with_data)
{
    size_t bytes = 0;
    if (!record || !span(*record, bytes))
        return nullptr;
    unsigned char* data = nullptr;
    if (with_data) {
        // Asking for at least one byte gives an empty matrix a real pointer, so null here means
        // only that memory ran out.
        data = static_cast<unsigned char*>(std::calloc(bytes ? bytes : 1, 1));
        if (!data)
            return nullptr;
    }
    auto* matrix = new (std::nothrow) qvl_patch_matrix{{matrix_class()}, *record, data, bytes, 0};
    // No matrix exists to own the cells, so they are freed here.
    if (!matrix)
        std::free(data);
    return matrix;
}

qvl_matrix_info qvl_patch_matrix::packed(qvl_patch_symbol* type, qvl_patch_long planes,
                                         std::initializer_list<qvl_patch_long> sizes)
{
    qvl_matrix_info record{};
    record.type = type;
    record.planes = planes;
    // Step is the stride of the next dimension. For char with 3 planes and sizes 4 and 2, the
    // strides are 3 and 12. Nothing is checked here: an unknown type gives strides of 0, which
    // span refuses later.
    int64_t step = static_cast<int64_t>(plane_bytes(type)) * planes;
    for (const qvl_patch_long size : sizes) {
        // Sizes past the limit are dropped, which keeps the writes inside the record's arrays.
        if (record.dimensions == qvl_matrix_dimension_limit)
            break;
        record.size[record.dimensions] = size;
        record.stride[record.dimensions] = static_cast<qvl_patch_long>(step);
        step *= size;
        ++record.dimensions;
    }
    return record;
}

qvl_patch_matrix_list* qvl_patch_matrix_list::make(qvl_patch_long count)
{
    if (count < 0 || count > longest)
        return nullptr;
    // The empty braces set all the places to null, not just the first count of them.
    return new (std::nothrow) qvl_patch_matrix_list{{list_class()}, count, {}};
}
