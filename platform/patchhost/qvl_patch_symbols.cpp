/*
 * Gives each distinct text one symbol for the life of the process, so that other code can compare
 * names by pointer. Lookups and additions share one table under a mutex.
 */
#include "platform/patchhost/qvl_patch_symbols.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct symbol_table {
    std::mutex mutex;
    std::unordered_map<std::string, std::unique_ptr<qvl_patch_symbol>> symbols;
};

symbol_table& table()
{
    // Being made on first use, the table is ready for gensym calls that run while static variables
    // are still being initialised.
    static symbol_table* const instance = new symbol_table; // lives as long as its symbols
    return *instance;
}

} // namespace

qvl_patch_symbol* qvl_patch_symbols::intern(const std::string& text)
{
    symbol_table& all = table();
    const std::lock_guard<std::mutex> lock(all.mutex);
    auto found = all.symbols.find(text);
    if (found == all.symbols.end()) {
        found = all.symbols.emplace(text, std::make_unique<qvl_patch_symbol>()).first;
        // The name comes from the key inside the map, which does not move when the table grows,
        // and not from text, which may be a temporary.
        found->second->name = found->first.c_str();
    }
    return found->second.get();
}

extern "C" {

qvl_patch_symbol* gensym(const char* name)
{
    return qvl_patch_symbols::intern(name ? name : "");
}

qvl_patch_symbol* _jit_sym_char = gensym("char");
qvl_patch_symbol* _jit_sym_long = gensym("long");
qvl_patch_symbol* _jit_sym_float32 = gensym("float32");
qvl_patch_symbol* _jit_sym_float64 = gensym("float64");
qvl_patch_symbol* _jit_sym_jit_mop = gensym("jit_mop");
qvl_patch_symbol* _jit_sym_jit_attr_offset = gensym("jit_attr_offset");
qvl_patch_symbol* _jit_sym_jit_matrix = gensym("jit_matrix");
}
