#!/usr/bin/env bash
# Instructions per voice sample of the voice benchmarks, counted by callgrind: repeatable where
# timings on a shared machine are not. Usage: tools/voice-instructions.sh [micro bench binary]
set -euo pipefail
bench=${1:-build/bench/quorvane_micro_bench}
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT; echo "callgrind files: $work"
block=512 # samples per benchmark iteration, as in bench/micro/VoiceBench.cpp
for case in ${CASES:-voiceMaxStress voiceFullLoad voiceDefaultSound}; do
    valgrind --tool=callgrind --callgrind-out-file="$work/$case.out" \
        --toggle-collect='ZendravoxVoice::renderNextBlock*' \
        "$bench" --benchmark_filter="^$case\$" --benchmark_min_time=0.5 \
        --benchmark_format=json --benchmark_out="$work/$case.json" >/dev/null 2>"$work/$case.log"
    iterations=$(grep -m1 '"iterations"' "$work/$case.json" | tr -dc 0-9)
    total=$(grep -m1 '^summary:' "$work/$case.out" | tr -dc 0-9)
    # One warm-up block renders before the timed iterations.
    samples=$(( (iterations + 1) * block ))
    echo "$case: $total instructions over $samples samples = $(( total / samples )) per voice sample"
done
