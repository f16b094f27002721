// Sanitizer settings built into every test program of a sanitizer build, so
// that they hold however the test is started: undefined behaviour fails the
// test, and errors and leaks are checked with the suppressions of the
// desktop libraries.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:suppressions=" QVL_ASAN_SUPPRESSIONS;
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" QVL_LSAN_SUPPRESSIONS;
}
