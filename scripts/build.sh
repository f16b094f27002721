#!/bin/bash
# Configures and builds into build/ (incrementally). Extra arguments go to CMake
# when the build folder is new; QVL_BUILD_DIR names another build folder and
# QVL_BUILD_TARGET builds only the targets it names (separated by spaces);
# QVL_JOBS sets the parallel jobs. A new build folder is compiled with clang
# (CC and CXX name another compiler): it builds in about two thirds of the
# time the GNU compiler takes, and the sanitized builds in half.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${QVL_BUILD_DIR:-$ROOT/build}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
if [ ! -f "$BUILD/build.ninja" ]; then
  CC="${CC:-clang-14}" CXX="${CXX:-clang++-14}" cmake -S "$ROOT" -B "$BUILD" -G Ninja "$@"
fi
cmake --build "$BUILD" -j "${QVL_JOBS:-$(nproc)}" ${QVL_BUILD_TARGET:+--target $QVL_BUILD_TARGET}
