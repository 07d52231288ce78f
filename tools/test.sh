#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Used by the README and by CI.
#
# The release build and its tests run in the foreground; the fuzz and ThreadSanitizer builds run
# beside it, on the cores it leaves idle (most of its last minutes go to one large kernel file),
# and each runs its check as soon as it is built. The fuzz run takes a fixed 90 s at the end of
# its chain, so its build keeps full priority; the ThreadSanitizer build yields.
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh

build_dir=${QUORVANE_TEST_BUILD_DIR:-build-tests}
# QUORVANE_JOBS caps the parallelism on a machine shared with others.
jobs=${QUORVANE_JOBS:-$(nproc)}
started=$SECONDS
phase() { echo "test.sh: $1 at $((SECONDS - started)) s"; }

# Each background check gets a process group of its own, so a failure here stops all of it.
set -m
logs=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-test-XXXXXX")
background=()
stop_background() {
  for pid in "${background[@]}"; do kill -- "-$pid" 2>/dev/null || true; done
  rm -rf "$logs"
}
trap stop_background EXIT

# Half the cores each: both sanitizer builds at full width beside the release build would
# compile three copies of the largest units at once and could run out of memory.
side_jobs=$(((jobs + 1) / 2))
(
  QUORVANE_TSAN_JOBS=$side_jobs nice -n 10 ./tools/tsan.sh --build-only
  phase "ThreadSanitizer build done"
  ./tools/tsan.sh --run-only
  phase "ThreadSanitizer check done"
) </dev/null >"$logs/tsan.log" 2>&1 &
background+=($!)
(
  QUORVANE_FUZZ_JOBS=$side_jobs ./tools/fuzz.sh --build-only
  phase "fuzz build done"
  # The kernels' tests under the fuzz build's sanitizers, beside the fuzzer's single core.
  (
    QUORVANE_FUZZ_JOBS=$side_jobs ./tools/fuzz.sh --tests-only
    phase "sanitized kernel tests done"
  ) >"$logs/fuzz-tests.log" 2>&1 &
  sanitized_tests=$!
  ./tools/fuzz.sh --run-only "${QUORVANE_FUZZ_SECONDS:-90}"
  phase "fuzz run done"
  status=0
  wait "$sanitized_tests" || status=$?
  echo "===== tools/fuzz.sh --tests-only (exit $status)"
  cat "$logs/fuzz-tests.log"
  exit "$status"
) </dev/null >"$logs/fuzz.log" 2>&1 &
background+=($!)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_LOG_ASSERTIONS=ON
cmake --build "$build_dir" --parallel "$jobs"
phase "release build done"

# Editor tests need a display; a virtual one serves when there is none.
runner=()
if [ -z "${DISPLAY:-}" ]; then
  runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
"${runner[@]}" ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600
phase "test suite done"

# The editor opening under host automation and audio rendering, under ThreadSanitizer; then the
# saved-sound fuzzer, for a bounded time on real state blocks and preset files, and the kernels'
# tests on every instruction set under the same sanitizers.
failed=0
for check in tsan fuzz; do
  pid=${background[0]}
  background=("${background[@]:1}")
  status=0
  wait "$pid" || status=$?
  echo "===== tools/$check.sh (exit $status)"
  cat "$logs/$check.log"
  [ "$status" -eq 0 ] || failed=1
done
exit "$failed"
