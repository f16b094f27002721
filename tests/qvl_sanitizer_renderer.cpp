// Built into every test program of a sanitizer build. The software renderer
// keeps a few threads per processor; LeakSanitizer stops every thread of the
// process at exit to trace the heap, and stopping those threads while they end
// has crashed its tracer. Under the sanitizers the renderer draws on the
// calling thread instead (read when the first OpenGL context is made; a value
// set by the user is kept).
#include <cstdlib>

namespace {

const bool sanitized_renderer_without_threads = setenv("LP_NUM_THREADS", "0", 0) == 0;

} // namespace
