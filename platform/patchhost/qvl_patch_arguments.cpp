/*
 * Turns the words of a box into typed atoms and then carries out the settings among them. atoms
 * tries each word as a whole number, then as a real one, and keeps the rest as interned names.
 * apply works on that result: a name beginning with the setting mark opens a setting that runs to
 * the next such name, and apply_one checks it and sets the attribute. A setting that fails is
 * posted and skipped, and the ones after it still run.
 */
#include "platform/patchhost/qvl_patch_arguments.h"

#include "platform/patchhost/qvl_patch_attribute.h"
#include "platform/patchhost/qvl_patch_class.h"
#include "platform/patchhost/qvl_patch_symbols.h"

#include <charconv>
#include <cmath>

namespace {

const char setting_mark = '@';

// The whole word must be used up: "12a" is refused, and "2.5" stops at the point. A number too
// large for the type is refused as well and then becomes a real.
bool parse_whole(const std::string& word, qvl_patch_long& whole)
{
    const char* end = word.data() + word.size();
    const auto [stop, failure] = std::from_chars(word.data(), end, whole);
    return failure == std::errc() && stop == end;
}

bool parse_real(const std::string& word, double& real)
{
    const char* end = word.data() + word.size();
    const auto [stop, failure] = std::from_chars(word.data(), end, real);
    // from_chars also reads "inf" and "nan"; the finite check refuses them, so they end up as
    // names.
    return failure == std::errc() && stop == end && std::isfinite(real);
}

std::string attribute_names(const qvl_patch_class& object_class)
{
    std::string names;
    for (const qvl_patch_attribute* attribute : object_class.attributes)
        names += (names.empty() ? "" : ", ") + attribute->name();
    return names.empty() ? "none" : names;
}

void post(const std::string& box_name, const std::string& text)
{
    post_error((box_name + ": " + text).c_str());
}

} // namespace

std::vector<qvl_patch_atom> qvl_patch_arguments::atoms(const std::vector<std::string>& words)
{
    std::vector<qvl_patch_atom> made;
    for (const std::string& word : words) {
        // Tested before adding, so exactly 256 atoms fit; the 257th word is the one the message
        // names.
        if (made.size() == most_atoms) {
            post_error(("more than " + std::to_string(most_atoms) + " arguments: those from \"" + word +
                        "\" on are left out")
                           .c_str());
            break;
        }
        made.push_back(atom(word));
    }
    return made;
}

qvl_patch_atom qvl_patch_arguments::atom(const std::string& word)
{
    qvl_patch_atom made{};
    double real = 0;
    // The order matters, since parse_real would accept "3" too. For "2.5" the failed try has
    // already put 2 into whole, so readers must go by type.
    if (parse_whole(word, made.whole)) {
        made.type = qvl_atom_whole;
    } else if (parse_real(word, real)) {
        made.type = qvl_atom_real;
        made.real = static_cast<float>(real);
    } else {
        made.type = qvl_atom_name;
        made.name = qvl_patch_symbols::intern(word);
    }
    return made;
}

bool qvl_patch_arguments::is_setting(const qvl_patch_atom& atom)
{
    // A lone "@" counts as a setting too, with an empty attribute name.
    return atom.type == qvl_atom_name && atom.name && atom.name->name[0] == setting_mark;
}

void qvl_patch_arguments::apply(const std::string& box_name, void* object, const qvl_patch_atom* atoms, int count)
{
    if (!atoms || count <= 0)
        return;
    int at = 0;
    // Plain arguments before the first setting are passed over without a message.
    while (at < count && !is_setting(atoms[at]))
        ++at;
    while (at < count) {
        const int values = at + 1;
        int end = values;
        while (end < count && !is_setting(atoms[end]))
            ++end;
        // For 3 @index 2, at is 1, values 2 and end 3, so one value is passed; the + 1 drops the
        // mark from the name.
        apply_one(box_name, object, atoms[at].name->name + 1, atoms + values, end - values);
        at = end;
    }
}

void qvl_patch_arguments::apply_one(const std::string& box_name, void* object, const std::string& attribute,
                                    const qvl_patch_atom* values, int count)
{
    const qvl_patch_class* object_class = qvl_patch_class_of(object);
    const qvl_patch_attribute* found = object_class ? object_class->find_attribute(attribute) : nullptr;
    if (!found) {
        post(box_name, "there is no attribute \"" + attribute + "\" (attributes: " +
                           (object_class ? attribute_names(*object_class) : "none") + "); the setting is left out");
        return;
    }
    const std::string example = " (as in \"@" + attribute + " 1\")";
    // In "@a @b 1" the setting a has no value and is refused here, while b still gets its 1.
    if (count != 1 || values[0].type == qvl_atom_name) {
        post(box_name, "@" + attribute + " takes one number" + example + "; the setting is left out");
        return;
    }
    found->set(object, values[0].type == qvl_atom_whole ? values[0].whole : values[0].real);
}
