#pragma once
// A function of the windowing toolkit (GTK and its GLib), looked up in the
// program by its name: the windowing library brought the toolkit in, and
// the program calls it past the library without linking it itself.
#include <dlfcn.h>

// The toolkit's function of that name; none when the program holds none.
template <class function>
function toolkit_function(const char* name)
{
    return reinterpret_cast<function>(dlsym(RTLD_DEFAULT, name));
}
