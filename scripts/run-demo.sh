#!/bin/bash
# Installs what is missing, builds the program (and the library it loads, not
# the tests and benchmarks), and runs Quorvelle (its first start plays the demo
# show, later ones the last set).
# Without a display it runs under a virtual X server.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
"$ROOT/scripts/install-deps.sh"
QVL_BUILD_TARGET=quorvelle "$ROOT/scripts/build.sh"
exec "$ROOT/scripts/with-display.sh" "${QVL_BUILD_DIR:-$ROOT/build}/bin/quorvelle" "$@"
