#!/usr/bin/env bash
# Opens the editor under ThreadSanitizer while a host thread automates parameters and the
# audio thread renders, and fails on any data race: tools/tsan.sh [--build-only | --run-only]
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${QUORVANE_TSAN_BUILD_DIR:-build-tsan}
step=${1:-}
case "$step" in
  "" | --build-only | --run-only) ;;
  *) echo "usage: tools/tsan.sh [--build-only | --run-only]" >&2; exit 2 ;;
esac

if [ "$step" != --run-only ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_BUILD_TSAN=ON -DQUORVANE_LOG_ASSERTIONS=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_BUILD_TOOLS=OFF > /dev/null
  cmake --build "$build_dir" --parallel "${QUORVANE_TSAN_JOBS:-$(nproc)}" --target quorvane_editor_tests
fi
[ "$step" = --build-only ] && exit 0

runner=()
if [ -z "${DISPLAY:-}" ]; then
  runner=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/editor/tsan-suppressions.txt" \
  "${runner[@]}" "$build_dir/tests/editor/quorvane_editor_tests" \
  --gtest_filter='EditorLifetimeTest.OpensWhileTheHostAutomatesAndTheAudioThreadRenders'
