#!/bin/bash
# Builds the libFuzzer targets of fuzz/ with clang into build-fuzz/ and runs
# each one for a share of the fuzzing time (QVL_FUZZ_SECONDS, 600 by default,
# at most 60 s a target, at least 1 s), starting from its seed corpus in
# fuzz/corpus/. The readers of what any machine of the network may send get
# network_shares shares each, the others one.
# New inputs stay in build-fuzz/corpus/; a crash leaves its input in
# build-fuzz/findings/ and makes the script fail.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${QVL_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
TOTAL="${QVL_FUZZ_SECONDS:-600}"

"$ROOT/scripts/install-deps.sh"
CC=clang-14 CXX=clang++-14 QVL_BUILD_DIR="$BUILD" QVL_BUILD_TARGET=fuzz_targets \
  "$ROOT/scripts/build.sh" -DQVL_FUZZ=ON -DQVL_BUILD_BENCH=OFF

network_targets=" osc_packet_fuzz tuio_fuzz artnet_fuzz uvra_socket_fuzz rtsp_fuzz "
network_shares=4

shares_of() {
  case "$network_targets" in
    *" $1 "*) echo "$network_shares" ;;
    *) echo 1 ;;
  esac
}

targets=()
total_shares=0
for seeds in "$ROOT"/fuzz/corpus/*/; do
  target="$(basename "$seeds")"
  targets+=("$target")
  total_shares=$((total_shares + $(shares_of "$target")))
done

# A target's seconds: its shares of the total, within 1 to 60.
seconds_of() {
  local seconds=$((TOTAL * $(shares_of "$1") / total_shares))
  [ "$seconds" -ge 1 ] || seconds=1
  [ "$seconds" -le 60 ] || seconds=60
  echo "$seconds"
}

mkdir -p "$BUILD/findings"

suppressions="$BUILD/lsan.supp"
cat "$ROOT/tests/lsan.supp" "$ROOT/fuzz/lsan.supp" >"$suppressions"
export LSAN_OPTIONS="suppressions=$suppressions"
# No tracking of the thread-local blocks of loaded libraries: the runtime
# misreads the bounds of some of them and LeakSanitizer's tracer then dies (as
# in the sanitizer builds of the tests).
export ASAN_OPTIONS="intercept_tls_get_addr=0"
# The software renderer draws on the calling thread: no renderer threads for
# LeakSanitizer to stop at exit (as in the sanitizer builds of the tests).
export LP_NUM_THREADS=0
# An input that runs longer than this counts as a hang. The first input of a
# target also starts the program's devices and sound library, which takes
# seconds on a loaded machine.
input_limit_s=60
failed=()
for target in "${targets[@]}"; do
  corpus="$BUILD/corpus/$target"
  mkdir -p "$corpus"
  seconds="$(seconds_of "$target")"
  echo "== $target: $seconds s"
  if ! env -u DISPLAY "$ROOT/scripts/with-display.sh" "$BUILD/fuzz/$target" -max_total_time="$seconds" -timeout="$input_limit_s" -rss_limit_mb=2048 \
      -artifact_prefix="$BUILD/findings/$target-" -print_final_stats=1 \
      "$corpus" "$ROOT/fuzz/corpus/$target" 2>"$BUILD/fuzz-$target.log"; then
    tail -n 60 "$BUILD/fuzz-$target.log"
    failed+=("$target")
  else
    grep -E "^(stat::number_of_executed_units|stat::new_units_added)" "$BUILD/fuzz-$target.log" || true
  fi
done

echo "$(( ${#targets[@]} - ${#failed[@]} )) passed, ${#failed[@]} failed"
[ ${#failed[@]} -eq 0 ]
