#pragma once
// The processor time of the calling thread: the clock of the bounds on the
// main thread's work, which a busy machine does not advance.
#include <cstdint>

int64_t qvl_thread_processor_ns();
