/*
 * Keeps the host's classes and makes, frees and calls the objects that belong to them. A plug-in
 * builds a class with jit_class_new, adds methods, adornments and attributes, then registers it so
 * that jit_object_new can find it by name. Every object begins with a pointer to its class, and
 * freeing and method calls start from that pointer. Classes made through host_class carry a
 * release function, which sets their objects apart from those that jit_object_alloc makes for
 * plug-ins.
 */
#include "platform/patchhost/qvl_patch_class.h"

#include "platform/patchhost/qvl_patch_attribute.h"
#include "platform/patchhost/qvl_patch_matrix.h"
#include "platform/patchhost/qvl_patch_mop.h"
#include "platform/patchhost/qvl_patch_symbols.h"
#include "platform/patchhost/qvl_patchhost.h"

#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Type lists are short; a list without its 0 is not read past this.
constexpr int longest_type_list = 16;

// Owns every class. Each sits behind its own unique_ptr, so the plain pointers held by objects,
// the registry and the box list stay valid when the vector grows. The vector itself is never
// deleted, so no class is destroyed at exit while something may still point to it.
std::vector<std::unique_ptr<qvl_patch_class>>& all_classes()
{
    static auto* const classes = new std::vector<std::unique_ptr<qvl_patch_class>>;
    return *classes;
}

std::vector<qvl_patch_class*>& box_classes()
{
    static auto* const boxes = new std::vector<qvl_patch_class*>;
    return *boxes;
}

// Holds registered classes only; one fresh from jit_class_new is owned by all_classes but cannot
// be found by name yet.
std::map<std::string, qvl_patch_class*>& registry()
{
    static auto* const by_name = new std::map<std::string, qvl_patch_class*>;
    return *by_name;
}

qvl_patch_class* new_class(qvl_patch_class::kind what, const std::string& name)
{
    all_classes().push_back(std::make_unique<qvl_patch_class>());
    qvl_patch_class* made = all_classes().back().get();
    made->what = what;
    made->name = name;
    return made;
}

// The pointer must be null or point to a qvl_patch_class, because its kind is read to turn box
// classes away.
qvl_patch_class* as_object_class(void* pointer)
{
    auto* found = static_cast<qvl_patch_class*>(pointer);
    return found && found->what == qvl_patch_class::kind::object ? found : nullptr;
}

} // namespace

qvl_patch_class* qvl_patch_class::host_class(const std::string& name, void (*release)(void*))
{
    // A later call with the same name gets the existing class back, and its release argument is
    // ignored.
    if (qvl_patch_class* found = find(name))
        return found;
    qvl_patch_class* made = new_class(kind::object, name);
    made->release = release;
    made->registered = true;
    registry()[name] = made;
    return made;
}

qvl_patch_class* qvl_patch_class::find(const std::string& name)
{
    const auto found = registry().find(name);
    return found == registry().end() ? nullptr : found->second;
}

const std::vector<qvl_patch_class*>& qvl_patch_class::boxes()
{
    return box_classes();
}

qvl_patch_class* qvl_patch_class::make_box_class(const std::string& name)
{
    qvl_patch_class* made = new_class(kind::box, name);
    box_classes().push_back(made);
    return made;
}

void qvl_patch_class::add_method(qvl_patch_symbol* method_name, const method& added)
{
    // Replacing in place keeps one entry per name, so find_method has no duplicates to choose
    // between. Names match by pointer, which needs symbols that come from gensym or intern.
    for (auto& [name, existing] : methods) {
        if (name == method_name) {
            existing = added;
            return;
        }
    }
    methods.emplace_back(method_name, added);
}

const qvl_patch_class::method* qvl_patch_class::find_method(const qvl_patch_symbol* method_name) const
{
    for (const auto& [name, found] : methods)
        if (name == method_name)
            return &found;
    return nullptr;
}

const qvl_patch_class::method* qvl_patch_class::find_method(const std::string& method_name) const
{
    // Interning first turns the text into the one symbol that the pointer search can match; a name
    // not seen before is added to the symbol table even when no method has it.
    return find_method(qvl_patch_symbols::intern(method_name));
}

qvl_patch_attribute* qvl_patch_class::find_attribute(const std::string& attribute_name) const
{
    // Attributes are compared by text and searched in the order they were added, so the first of
    // two with the same name is the one found.
    for (qvl_patch_attribute* attribute : attributes)
        if (attribute->name() == attribute_name)
            return attribute;
    return nullptr;
}

qvl_patch_class* qvl_patch_class_of(void* object)
{
    return object ? static_cast<qvl_patch_object*>(object)->patch_class : nullptr;
}

qvl_patch_long qvl_patch_first_type(va_list types)
{
    const qvl_patch_long first = va_arg(types, qvl_patch_long);
    qvl_patch_long type = first;
    // Only the first type is returned. Reading stops at the 0 or after 16 values, the first one
    // included: for 3, 5, 0 the loop reads 5 and 0, and the result is 3.
    for (int read = 1; type != 0 && read < longest_type_list; ++read)
        type = va_arg(types, qvl_patch_long);
    return first;
}

extern "C" {

void* jit_class_new(const char* name, qvl_patch_method make, qvl_patch_method free, qvl_patch_long size, ...)
{
    // An object must at least hold its header, since jit_object_alloc writes the class pointer
    // there.
    if (!name || size < static_cast<qvl_patch_long>(sizeof(qvl_patch_object)))
        return nullptr;
    qvl_patch_class* made = new_class(qvl_patch_class::kind::object, name);
    made->make = make;
    made->free = free;
    made->size = static_cast<size_t>(size);
    va_list types;
    va_start(types, size);
    made->argument_type = qvl_patch_first_type(types);
    va_end(types);
    return made;
}

qvl_patch_error jit_class_addadornment(void* object_class, void* adornment)
{
    qvl_patch_class* to = as_object_class(object_class);
    if (!to || !adornment)
        return qvl_patch_no_pointer;
    to->adornments.push_back(adornment);
    return 0;
}

qvl_patch_error jit_class_addmethod(void* object_class, qvl_patch_method method, const char* name, ...)
{
    qvl_patch_class* to = as_object_class(object_class);
    if (!to || !method || !name)
        return qvl_patch_no_pointer;
    va_list types;
    va_start(types, name);
    // The false marks a plug-in's function, which jit_object_method will not call because it need
    // not have the host's (object, va_list) signature.
    to->add_method(gensym(name), {method, qvl_patch_first_type(types), false});
    va_end(types);
    return 0;
}

qvl_patch_error jit_class_addattr(void* object_class, void* attribute)
{
    qvl_patch_class* to = as_object_class(object_class);
    qvl_patch_attribute* added = qvl_patch_attribute::of(attribute);
    if (!to || !added)
        return qvl_patch_no_pointer;
    to->attributes.push_back(added);
    return 0;
}

qvl_patch_error jit_class_register(void* object_class)
{
    qvl_patch_class* made = as_object_class(object_class);
    if (!made)
        return qvl_patch_no_pointer;
    // The first class registered under a name keeps it. Refusing the second means that the result
    // of find for a name never changes once it is set.
    if (qvl_patch_class::find(made->name))
        return qvl_patch_refused;
    made->registered = true;
    registry()[made->name] = made;
    return 0;
}

void* jit_class_findbyname(qvl_patch_symbol* name)
{
    return name ? qvl_patch_class::find(name->name) : nullptr;
}

void* jit_object_new(qvl_patch_symbol* class_name, ...)
{
    if (!class_name)
        return nullptr;
    va_list arguments;
    va_start(arguments, class_name);
    void* made = nullptr;
    // The three built-in names are tested before the registry, because their make functions take
    // the caller's arguments. Any other class is made by its plug-in's function, which is called
    // with no arguments. A class without one, such as the host's matrix list, gives null.
    if (class_name == _jit_sym_jit_mop)
        made = qvl_patch_mop::make(arguments);
    else if (class_name == _jit_sym_jit_attr_offset)
        made = qvl_patch_attribute::make(arguments);
    else if (class_name == _jit_sym_jit_matrix)
        made = qvl_patch_matrix::make(va_arg(arguments, const qvl_matrix_info*), true);
    else if (qvl_patch_class* found = qvl_patch_class::find(class_name->name); found && found->make)
        made = reinterpret_cast<void* (*)()>(found->make)();
    va_end(arguments);
    return made;
}

void* jit_object_alloc(void* object_class)
{
    qvl_patch_class* made_of = as_object_class(object_class);
    // Classes with a release function are refused: their objects come from new in their own make
    // functions, and their size here stays 0.
    if (!made_of || made_of->release || !qvl_patchhost::may_allocate(made_of->name))
        return nullptr;
    // Plug-in code gets its object zeroed apart from the class pointer, which has to be set before
    // anything can ask for the object's class.
    void* object = std::calloc(1, made_of->size);
    if (object)
        static_cast<qvl_patch_object*>(object)->patch_class = made_of;
    return object;
}

void jit_object_free(void* object)
{
    qvl_patch_class* made_of = qvl_patch_class_of(object);
    if (!made_of)
        return;
    // Release frees the whole object, so nothing may touch it afterwards.
    if (made_of->release) {
        made_of->release(object);
        return;
    }
    // The plug-in's function cleans up what the object holds and must leave the block itself
    // alone, as it is freed right after. std::free pairs with the calloc in jit_object_alloc.
    if (made_of->free)
        reinterpret_cast<void (*)(void*)>(made_of->free)(object);
    std::free(object);
}

void* jit_object_method(void* object, qvl_patch_symbol* method, ...)
{
    qvl_patch_class* made_of = qvl_patch_class_of(object);
    const qvl_patch_class::method* found = made_of && method ? made_of->find_method(method) : nullptr;
    // Null stands for an unknown method or one of a plug-in, but some host methods also return
    // null after doing their work, so it does not always mean failure.
    if (!found || !found->host)
        return nullptr;
    va_list arguments;
    va_start(arguments, method);
    void* result = reinterpret_cast<qvl_patch_host_method>(found->function)(object, arguments);
    va_end(arguments);
    return result;
}
}
