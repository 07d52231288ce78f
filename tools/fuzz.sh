#!/usr/bin/env bash
# Fuzzes the plug-in state and the preset parser for a bounded time (default 90 s) on a seed
# corpus of real state blocks and the factory presets:
#   tools/fuzz.sh [--build-only | --run-only | --tests-only] [seconds]
# A crash, a hang (one input over 10 s) or a parameter left non-finite or out of range fails it.
# The fuzzer renders no sound, so the same build also holds the engine tests: --tests-only runs
# those of the vector kernels and the workloads' renders on every instruction set under the same
# sanitizers, where a load past the end of a stretch or a table fails them.
set -euo pipefail
cd "$(dirname "$0")/.."
step=""
case "${1:-}" in
  --build-only | --run-only | --tests-only) step=$1; shift ;;
  --*) echo "usage: tools/fuzz.sh [--build-only | --run-only | --tests-only] [seconds]" >&2; exit 2 ;;
esac
seconds=${1:-90}
build_dir=${QUORVANE_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${QUORVANE_FUZZ_JOBS:-$(nproc)}

if [ "$step" = "" ] || [ "$step" = --build-only ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUORVANE_BUILD_FUZZ=ON -DQUORVANE_BUILD_TESTS=ON -DQUORVANE_BUILD_BENCH=OFF -DQUORVANE_BUILD_TOOLS=OFF > /dev/null
  cmake --build "$build_dir" --parallel "$jobs" --target quorvane_fuzz quorvane_tests
fi
[ "$step" = --build-only ] && exit 0

# JUCE keeps a few singletons until exit; leak reports would only repeat them.
quiet_leaks=detect_leaks=0

if [ "$step" = "" ] || [ "$step" = --tests-only ]; then
  kernel_tests='^(SimdKernels|SimdTargets|ControlKernels|OscillatorJobs|AdaaDistortion|FilterLanes|Denormals)\.'
  every_target='^EveryTarget/(Sameness\.BenchmarkWorkloads|VoiceGroupRender\.)'
  ASAN_OPTIONS=$quiet_leaks ctest --test-dir "$build_dir" -R "$kernel_tests|$every_target" --no-tests=error --output-on-failure --parallel "$jobs" --timeout 600
fi
[ "$step" = --tests-only ] && exit 0

fuzzer="$build_dir/tests/fuzz/quorvane_fuzz"
corpus="$build_dir/fuzz-corpus"
rm -rf "$corpus"
QUORVANE_FUZZ_SEEDS="$corpus" "$fuzzer"
echo "fuzz: $(ls "$corpus" | wc -l) seeds, ${seconds} s"

ASAN_OPTIONS=$quiet_leaks "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -print_final_stats=1 -artifact_prefix="$build_dir/" "$corpus"
