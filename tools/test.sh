#!/usr/bin/env bash
# Builds everything and runs the whole test suite. Used by the README and by CI.
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh

build_dir=${QUORVANE_TEST_BUILD_DIR:-build-tests}
jobs=$(nproc)

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_LOG_ASSERTIONS=ON
cmake --build "$build_dir" --parallel "$jobs"

# Editor tests need a display; a virtual one serves when there is none.
runner=()
if [ -z "${DISPLAY:-}" ]; then
  runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
"${runner[@]}" ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600

# The editor opening under host automation and audio rendering, under ThreadSanitizer.
./tools/tsan.sh

# The saved-sound fuzzer, for a bounded time on real state blocks and preset files.
./tools/fuzz.sh "${QUORVANE_FUZZ_SECONDS:-90}"
