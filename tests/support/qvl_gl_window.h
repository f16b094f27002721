#pragma once
// For benchmarks that draw: one shown window with the toolkit's
// compatibility context, made on first use and kept for the life of the
// process (Google Benchmark runs a benchmark function several times, and a
// context made after another was destroyed does not always become current).

// Makes the window's context current, making the window first when needed.
void qvl_make_gl_current();
