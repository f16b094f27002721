/*
 * Passes the request to the shell; no earlier context is restored.
 */
#include "core/qvl_glcontext_guard.h"

#include "core/qvl_shell.h"

qvl_glcontext_guard::qvl_glcontext_guard()
{
    if (qvl_shell* shell = the_shell())
        shell->make_main_context_current();
}
