/*
 * Loading opens the shared object and runs its entry point, whose registered classes place then
 * finds by name. Sending goes from a box through its extension record to the object behind it and
 * calls that object's calculation method. One process-wide state holds the name being loaded, the
 * posted texts and the allocation hook. Nothing locks it, so all calls belong on one thread.
 */
#include "platform/patchhost/qvl_patchhost.h"

#include "platform/patchhost/qvl_patch_arguments.h"
#include "platform/patchhost/qvl_patch_class.h"
#include "platform/patchhost/qvl_patch_extension.h"
#include "platform/patchhost/qvl_patch_matrix.h"
#include "platform/patchhost/qvl_patch_symbols.h"

#include <dlfcn.h>

#include <cstdio>

namespace {

const std::string plugin_suffix = ".so";

struct host_state {
    std::string loading;
    std::vector<std::string> errors;
    std::vector<qvl_patchhost::alert> alerts;
    qvl_patchhost::allocation_hook hook;
};

host_state& state()
{
    // Never deleted, so the references handed out stay valid even while static objects are
    // destroyed at exit.
    static auto* const kept = new host_state;
    return *kept;
}

template <typename record> void keep(std::vector<record>& records, record added)
{
    if (records.size() == qvl_patchhost::most_kept)
        records.erase(records.begin());
    records.push_back(std::move(added));
}

std::string file_name_less_suffix(const std::string& path)
{
    // Without a slash find_last_of gives npos, and adding 1 wraps to 0, so the whole path is the
    // name. "/opt/blur.so" becomes "blur", while a file called just ".so" keeps its name.
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (name.size() > plugin_suffix.size() && name.compare(name.size() - plugin_suffix.size(), plugin_suffix.size(),
                                                           plugin_suffix) == 0)
        name.resize(name.size() - plugin_suffix.size());
    return name;
}

qvl_patch_class* box_class_named(const std::string& name)
{
    const auto& boxes = qvl_patch_class::boxes();
    // Searched from the back, so of two classes with one name the later in the list wins.
    for (auto box = boxes.rbegin(); box != boxes.rend(); ++box)
        if ((*box)->name == name)
            return *box;
    return nullptr;
}

} // namespace

bool qvl_patchhost::load(const std::string& path, int& main_result, std::string& problem)
{
    // RTLD_NOW makes an unresolved host function fail here, with a reason, instead of at its first
    // call. After a successful load the handle is never closed, since registered function pointers
    // lead into the plug-in's code.
    void* plugin = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!plugin) {
        const char* reason = dlerror();
        problem = "cannot load the plug-in " + path + ": " + (reason ? reason : "unknown reason");
        return false;
    }
    auto* entry = reinterpret_cast<int (*)()>(dlsym(plugin, "main"));
    if (!entry) {
        problem = "the plug-in " + path + " has no \"main\"; it is no plug-in of the patching environment";
        return false;
    }
    // Set before the entry point runs, because loading_name() has to answer while the plug-in
    // registers its classes. It keeps this value until the next load.
    state().loading = file_name_less_suffix(path);
    main_result = entry();
    return true;
}

void* qvl_patchhost::place(const std::string& box_class, const std::vector<std::string>& words)
{
    qvl_patch_class* made_of = box_class_named(box_class);
    if (!made_of || !made_of->make)
        return nullptr;
    std::vector<qvl_patch_atom> atoms = qvl_patch_arguments::atoms(words);
    using maker = void* (*)(qvl_patch_symbol*, qvl_patch_long, qvl_patch_atom*);
    // The stored pointer has a neutral type and must be cast back to the real signature before the
    // call. The atoms live only until this call returns.
    return reinterpret_cast<maker>(made_of->make)(qvl_patch_symbols::intern(box_class),
                                                  static_cast<qvl_patch_long>(atoms.size()), atoms.data());
}

void qvl_patchhost::remove(void* box)
{
    freeobject(box);
}

qvl_patch_error qvl_patchhost::send(void* box, void* matrix)
{
    qvl_patch_extension* record = qvl_patch_extension::of(box);
    const qvl_patch_class* object_class = record ? qvl_patch_class_of(record->object) : nullptr;
    static qvl_patch_symbol* const matrix_calc = gensym("matrix_calc");
    const qvl_patch_class::method* calc = object_class ? object_class->find_method(matrix_calc) : nullptr;
    if (!calc || calc->host || !record->inputs || record->inputs->count < 1)
        return qvl_patch_refused;
    // The matrix is only lent: the slot is cleared after the calculation, so the record keeps no
    // pointer to it.
    record->inputs->matrices[0] = matrix;
    using calculation = qvl_patch_error (*)(void*, void*, void*);
    const qvl_patch_error result =
        reinterpret_cast<calculation>(calc->function)(record->object, record->inputs, record->outputs);
    record->inputs->matrices[0] = nullptr;
    return result;
}

const std::vector<std::string>& qvl_patchhost::errors()
{
    return state().errors;
}

const std::vector<qvl_patchhost::alert>& qvl_patchhost::alerts()
{
    return state().alerts;
}

void qvl_patchhost::set_allocation_hook(allocation_hook hook)
{
    state().hook = std::move(hook);
}

bool qvl_patchhost::may_allocate(const std::string& class_name)
{
    return !state().hook || state().hook(class_name);
}

const std::string& qvl_patchhost::loading_name()
{
    return state().loading;
}

extern "C" {

void post_error(const char* text)
{
    const std::string posted = text ? text : "";
    std::fprintf(stderr, "%s\n", posted.c_str());
    keep(state().errors, posted);
}

void stop_alert(const char* message, const char* explanation, const char* button)
{
    qvl_patchhost::alert shown{message ? message : "", explanation ? explanation : "", button ? button : ""};
    std::fprintf(stderr, "stop alert: %s %s [%s]\n", shown.message.c_str(), shown.explanation.c_str(),
                 shown.button.c_str());
    keep(state().alerts, std::move(shown));
}
}
