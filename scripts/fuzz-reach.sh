#!/bin/bash
# Checks that every fuzz target reaches the reader it is there for: builds
# the targets with clang's source-based coverage into build-fuzz-coverage/,
# runs each once over its seed corpus and looks the functions that
# fuzz/readers.txt names for it up in the coverage of that run, the
# libraries of the build that it loads (the patching host, the jitter
# bridge's plug-in) included. Fails when one of them did not run, or when a
# target has no line there.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${QVL_FUZZ_COVERAGE_BUILD_DIR:-$ROOT/build-fuzz-coverage}"
READERS="$ROOT/fuzz/readers.txt"

"$ROOT/scripts/install-deps.sh"
CC=clang-14 CXX=clang++-14 QVL_BUILD_DIR="$BUILD" QVL_BUILD_TARGET=fuzz_targets \
  "$ROOT/scripts/build.sh" -DQVL_FUZZ=ON -DQVL_FUZZ_COVERAGE=ON -DQVL_BUILD_BENCH=OFF

# The software renderer draws on the calling thread, as in the fuzz runs.
export LP_NUM_THREADS=0
mkdir -p "$BUILD/reach"
libraries=()
while IFS= read -r library; do
  libraries+=(-object "$library")
done < <(find "$BUILD" -name '*.so' -not -path '*/CMakeFiles/*')
failed=()
for seeds in "$ROOT"/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  wanted="$(awk -v target="$target" '$1 == target { print $2 }' "$READERS")"
  if [ -z "$wanted" ]; then
    failed+=("$target: fuzz/readers.txt names no reader")
    continue
  fi
  run="$BUILD/reach/$target"
  rm -f "$run"-*.profraw
  # -runs=0: the seeds once each, nothing new is made or written.
  LLVM_PROFILE_FILE="$run-%p.profraw" env -u DISPLAY "$ROOT/scripts/with-display.sh" \
    "$BUILD/fuzz/$target" -runs=0 "$seeds" >"$run.log" 2>&1 || true
  llvm-profdata-14 merge -sparse "$run"-*.profraw -o "$run.profdata"
  llvm-cov-14 export -format=lcov -instr-profile="$run.profdata" "$BUILD/fuzz/$target" "${libraries[@]}" |
    grep '^FNDA:' | c++filt >"$run.functions"
  for function in $wanted; do
    if grep -q "^FNDA:[1-9][0-9]*,$function(" "$run.functions"; then
      echo "$target reaches $function"
    else
      failed+=("$target does not reach $function")
    fi
  done
done

if [ ${#failed[@]} -gt 0 ]; then
  printf '%s\n' "${failed[@]}"
  exit 1
fi
