#!/bin/bash
# Installs what is missing, builds, and runs every test under one virtual
# X server. Extra arguments go to CMake when the build folder is new.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
"$ROOT/scripts/build.sh" "$@"
cd "${QVL_BUILD_DIR:-$ROOT/build}"
# One test process more than cores: the tests wait for frames, servers and
# children part of the time.
env -u DISPLAY "$ROOT/scripts/with-display.sh" \
  ctest --output-on-failure -j "$(($(nproc) + 1))" --timeout 600 ${QVL_CTEST_ARGS:-}
