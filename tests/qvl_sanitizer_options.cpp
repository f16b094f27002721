// Sanitizer settings built into every test program of a sanitizer build, so
// that they hold however the test is started: undefined behaviour fails the
// test, and errors and leaks are checked with the suppressions of the
// desktop libraries.
//
// AddressSanitizer's own tracking of the thread-local blocks of loaded
// libraries (intercept_tls_get_addr) is off: this runtime takes a block that
// starts 16 bytes into a page for one of an old C library's and reads its
// bounds from the 16 bytes before it, which here belong to the allocator.
// LeakSanitizer then scans from a wrong address and its tracer dies at exit
// ("Tracer caught signal 11") after the test has passed. The blocks come from
// the heap and are still reached through each thread's block table.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:" QVL_ASAN_OPTIONS;
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" QVL_LSAN_SUPPRESSIONS;
}
