// A box's arguments as a user may type them: the text, split at white
// space, becomes typed arguments that are applied to an object with a
// clipped and an unclipped attribute. Only named attributes change, and
// only within their range; everything else is posted as an error.
#include "fuzz/qvl_fuzz_environment.h"
#include "platform/patchhost/qvl_patch_arguments.h"
#include "platform/patchhost/qvl_patch_attribute.h"
#include "platform/patchhost/qvl_patch_class.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct fuzzed_object {
    qvl_patch_object header;
    qvl_patch_long clipped;
    qvl_patch_long free;
};

constexpr double lowest = -5;
constexpr double highest = 5;

void* attribute(const char* name, size_t offset)
{
    return jit_object_new(_jit_sym_jit_attr_offset, name, _jit_sym_long, qvl_patch_long{0}, qvl_patch_method{},
                          qvl_patch_method{}, static_cast<qvl_patch_long>(offset));
}

void* fuzzed_class()
{
    static void* const made = [] {
        void* object_class = jit_class_new("fuzzed_object", nullptr, nullptr,
                                           static_cast<qvl_patch_long>(sizeof(fuzzed_object)), A_CANT, 0);
        void* clipped = attribute("clipped", offsetof(fuzzed_object, clipped));
        jit_attr_addfilterset_clip(clipped, lowest, highest, 1, 1);
        jit_class_addattr(object_class, clipped);
        jit_class_addattr(object_class, attribute("free", offsetof(fuzzed_object, free)));
        jit_class_register(object_class);
        return object_class;
    }();
    return made;
}

std::vector<std::string> words_of(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (std::isspace(data[i])) {
            if (!words.back().empty())
                words.emplace_back();
        } else {
            words.back() += static_cast<char>(data[i]);
        }
    }
    if (words.back().empty())
        words.pop_back();
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qvl_fuzz_environment();
    auto* object = static_cast<fuzzed_object*>(jit_object_alloc(fuzzed_class()));
    if (!object)
        std::abort();
    std::vector<qvl_patch_atom> atoms = qvl_patch_arguments::atoms(words_of(data, size));
    if (atoms.size() > qvl_patch_arguments::most_atoms)
        std::abort();
    qvl_patch_arguments::apply("fuzzed", object, atoms.data(), static_cast<int>(atoms.size()));
    if (object->clipped < lowest || object->clipped > highest)
        std::abort();
    jit_object_free(object);
    return 0;
}
