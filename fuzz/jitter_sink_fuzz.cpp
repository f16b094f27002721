// Matrices of any record handed to the jitter bridge's plug-in through the
// patching host: type, planes, dimensions, sizes, strides, lock state and
// data as long as the record says, or no data, or no matrix at all. The
// host makes only the matrices it can hold; the plug-in answers each with
// its result and copies no byte outside the matrix or the channel.
//
// Input: type (1 byte: char, long, float32, float64, anything else an
// unknown type), flags (1 byte: 1 no data, 2 no matrix), planes, dimension
// count, then 16 pairs of size and stride, the lock state and the index
// (all little-endian int32); the rest is the matrix's data.
#include "fuzz/qvl_fuzz_environment.h"
#include "platform/patchhost/qvl_patch_attribute.h"
#include "platform/patchhost/qvl_patch_class.h"
#include "platform/patchhost/qvl_patch_matrix.h"
#include "platform/patchhost/qvl_patchhost.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

enum record_flags : uint8_t { without_data = 1, without_matrix = 2 };

class input_reader {
public:
    input_reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t int32()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(value);
    }
    const uint8_t* rest() const { return data_ + at_; }
    size_t rest_size() const { return size_ - at_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

qvl_patch_symbol* type_of(uint8_t code)
{
    qvl_patch_symbol* const types[] = {_jit_sym_char, _jit_sym_long, _jit_sym_float32, _jit_sym_float64};
    return code < 4 ? types[code] : gensym("uint8");
}

// One box of the plug-in, placed once for the run.
void* sink_box()
{
    static void* const box = [] {
        int main_result = 0;
        std::string problem;
        if (!qvl_patchhost::load(QVL_JITTER_PLUGIN, main_result, problem) || main_result != 0)
            std::abort();
        return qvl_patchhost::place("jit.quorvelle", {});
    }();
    return box;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    void* box = sink_box();
    if (!box)
        std::abort();
    input_reader input(data, size);
    qvl_matrix_info record{};
    record.type = type_of(input.byte());
    const uint8_t flags = input.byte();
    record.planes = input.int32();
    record.dimensions = input.int32();
    for (int d = 0; d < qvl_matrix_dimension_limit; ++d) {
        record.size[d] = input.int32();
        record.stride[d] = input.int32();
    }
    const qvl_patch_long lock_state = input.int32();
    const qvl_patch_long index = input.int32();
    qvl_patch_matrix* matrix = qvl_patch_matrix::make(&record, !(flags & without_data));
    if (!matrix && !(flags & without_matrix))
        return 0;
    if (matrix) {
        matrix->lock_state = lock_state;
        if (matrix->data)
            std::memcpy(matrix->data, input.rest(),
                        input.rest_size() < matrix->length ? input.rest_size() : matrix->length);
    }
    void* object = max_jit_obex_jitob_get(box);
    qvl_patch_class_of(object)->find_attribute("index")->set(object, index);
    qvl_patchhost::send(box, flags & without_matrix ? nullptr : matrix);
    jit_object_free(matrix);
    return 0;
}
