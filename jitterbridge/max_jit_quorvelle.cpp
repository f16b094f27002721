/*
 * Registers the box class with the host and ties each box to one matrix object that does the work.
 * Loading sets up the inner class first, then the box class that wraps its operator and
 * attributes.
 */
#include "jitterbridge/max_jit_quorvelle.h"

#include <cstddef>

void* max_jit_quorvelle_class = nullptr;

// Run by the host once, when it loads the plug-in: registers both classes.
QVL_PLUGIN_EXPORT int main()
{
    // Has to run first: the lookup by name below finds the inner class only once it is registered.
    jit_quorvelle_init();
    setup(&max_jit_quorvelle_class, reinterpret_cast<qvl_patch_method>(max_jit_quorvelle_new),
          reinterpret_cast<qvl_patch_method>(max_jit_quorvelle_free), static_cast<short>(sizeof(max_jit_quorvelle)),
          qvl_patch_method{}, A_GIMME, 0);
    // Tells the host where in the box the pointer to its extension record lies.
    void* extension = max_jit_classex_setup(static_cast<qvl_patch_long>(offsetof(max_jit_quorvelle, obex)));
    void* object_class = jit_class_findbyname(gensym("jit_quorvelle"));
    max_jit_classex_mop_wrap(extension, object_class, 0);
    max_jit_classex_standard_wrap(extension, object_class, 0);
    addmess(reinterpret_cast<qvl_patch_method>(max_jit_mop_assist), "assist", A_CANT, 0);
    return 0;
}

extern "C" {

max_jit_quorvelle* max_jit_quorvelle_new(qvl_patch_symbol*, qvl_patch_long count, qvl_patch_atom* atoms)
{
    auto* x = static_cast<max_jit_quorvelle*>(max_jit_obex_new(max_jit_quorvelle_class, gensym("jit_quorvelle")));
    if (!x)
        return nullptr;
    void* object = jit_object_new(gensym("jit_quorvelle"));
    if (!object) {
        post_error("jit.quorvelle: could not allocate object");
        freeobject(x);
        return nullptr;
    }
    // Attaches the object to the box and sets up its matrix inputs and outputs; only then can
    // attribute arguments such as "@index 2" reach the object.
    max_jit_mop_setup_simple(x, object, count, atoms);
    max_jit_attr_args(x, static_cast<short>(count), atoms);
    return x;
}

void max_jit_quorvelle_free(max_jit_quorvelle* x)
{
    // The extension record goes last, because the inner object is looked up through it.
    max_jit_mop_free(x);
    jit_object_free(max_jit_obex_jitob_get(x));
    max_jit_obex_free(x);
}
}
