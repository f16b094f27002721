/*
 * Storage for the process-wide values; what worker threads read is atomic, while the plain
 * variables have no synchronisation.
 */
#include "core/qvl_globals.h"

const char* const running_version = "4.4.8";

std::atomic<bool> starting_up{false};
std::atomic<bool> shutting_down{false};
std::atomic<int> drawing_paused{0};

std::atomic<int64_t> global_clock{0};
double global_clock_real = 0.0;
int64_t frame_counter = 100;

int64_t canvas_width = 0;
int64_t canvas_height = 0;
