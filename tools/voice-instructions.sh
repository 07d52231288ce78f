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
        >/dev/null 2>"$work/$case.log"
    total=$(grep -m1 '^summary:' "$work/$case.out" | tr -dc 0-9)
    # Every call of the voice's renderNextBlock renders one block, the warm-up and the framework's
    # trial runs included.
    calls=$(awk '/^c?fn=\([0-9]+\) ZendravoxVoice::renderNextBlock/ { match ($0, /\([0-9]+\)/); id = substr ($0, RSTART, RLENGTH) }
                 /^cfn=/ { split ($0, f, " "); into = (id != "" && substr (f[1], 5) == id) }
                 /^calls=/ && into { split ($0, c, "[= ]"); n += c[2]; into = 0 }
                 END { print n + 0 }' "$work/$case.out")
    samples=$(( calls * block ))
    echo "$case: $total instructions over $samples samples = $(( total / samples )) per voice sample"
done
