// Thread sanitizer settings built into every test program of the thread
// sanitizer build: the desktop libraries, which are not instrumented, are
// left out of the reports, and an allocation too large to make gives null, as
// the program expects, instead of ending the process.
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1:suppressions=" QVL_TSAN_SUPPRESSIONS;
}
