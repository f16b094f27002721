#pragma once
// The number of reports a sanitizer has printed in this process so far; 0
// in builds without one. A child process that ends with _exit never reaches
// the sanitizer's own exit code, so such tests ask here instead.
int qvl_sanitizer_reports();
