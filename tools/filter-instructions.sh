#!/usr/bin/env bash
# Instructions per voice sample of the filter micro benchmark's cases (filterJobs over several
# voices' stretches at once, and one call per voice), counted by callgrind: repeatable where
# timings on a shared machine are not. Usage: tools/filter-instructions.sh [micro bench binary]
set -euo pipefail
bench=${1:-build/bench/quorvane_micro_bench}
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
stretch=64 # samples of each voice's stretch, as in bench/micro/FilterBench.cpp
for case in ${CASES:-filterVoicesTogether/voices:8/paths:4/moving:1 filterVoicesOneByOne/voices:8/paths:4/moving:1}; do
    voices=$(echo "$case" | sed 's/.*voices:\([0-9]*\).*/\1/')
    out="$work/$(echo "$case" | tr '/:' '__').out"
    valgrind --tool=callgrind --callgrind-out-file="$out" --toggle-collect='filterJobs*' \
        "$bench" --benchmark_filter="^$case\$" --benchmark_min_time=0.05 >/dev/null 2>&1
    total=$(grep -m1 '^summary:' "$out" | tr -dc 0-9)
    # Every call of filterJobs, the warm-up and the framework's trial runs included.
    calls=$(awk '/^c?fn=\([0-9]+\) filterJobs/ { match ($0, /\([0-9]+\)/); id = substr ($0, RSTART, RLENGTH) }
                 /^cfn=/ { split ($0, f, " "); into = (id != "" && substr (f[1], 5) == id) }
                 /^calls=/ && into { split ($0, c, "[= ]"); n += c[2]; into = 0 }
                 END { print n + 0 }' "$out")
    # One-by-one calls filterJobs once per voice: a call then carries one voice.
    perCall=$voices
    [[ "$case" == *OneByOne* ]] && perCall=1
    samples=$(( calls * perCall * stretch ))
    echo "$case: $total instructions over $samples voice samples = $(( total / samples )) per voice sample"
done
