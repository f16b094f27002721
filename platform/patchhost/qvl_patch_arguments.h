#pragma once
// The typed arguments of a box: words as the user types them after the
// class name become atoms (a whole number, a real number or a name), and
// the attribute settings among them ("@index 2") are applied to the box's
// object. Whatever the words, nothing but the named attributes changes;
// what cannot be applied is posted as an error.
#include "platform/patchhost/qvl_patchhost_api.h"

#include <string>
#include <vector>

class qvl_patch_arguments {
public:
    // Arguments past this many are dropped, with an error.
    static constexpr size_t most_atoms = 256;

    static std::vector<qvl_patch_atom> atoms(const std::vector<std::string>& words);
    // Applies each "@name value" among the atoms to the object's attribute
    // of that name; errors begin with the box's name.
    static void apply(const std::string& box_name, void* object, const qvl_patch_atom* atoms, int count);

private:
    static qvl_patch_atom atom(const std::string& word);
    static bool is_setting(const qvl_patch_atom& atom);
    static void apply_one(const std::string& box_name, void* object, const std::string& attribute,
                          const qvl_patch_atom* values, int count);
};
