// Thread sanitizer settings built into every test program of the thread
// sanitizer build: the desktop libraries, which are not instrumented, are
// left out of the reports.
extern "C" const char* __tsan_default_options()
{
    return "suppressions=" QVL_TSAN_SUPPRESSIONS;
}
