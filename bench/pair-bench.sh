#!/usr/bin/env bash
# Real-time factors of one workload from two builds of the render benchmark, run in turn
# (old, new, old, new, ...) on the same machine, so the machine's drifting load falls on both
# alike; prints each pair, the medians and the median of the pair ratios new/old.
# Usage: bench/pair-bench.sh OLD_BENCH NEW_BENCH PAIRS WORKLOAD [extra arguments for NEW_BENCH]
set -euo pipefail
old=$1 new=$2 pairs=$3 workload=$4
shift 4
rtf() { "$@" | awk -v w="$workload" '$1 == w { sub (/x$/, "", $2); print $2 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
olds=() news=() ratios=()
for ((p = 1; p <= pairs; ++p)); do
    a=$(rtf "$old" "$workload")
    b=$(rtf "$new" "$@" "$workload")
    olds+=("$a") news+=("$b") ratios+=("$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')")
    echo "pair $p: old ${a}x new ${b}x"
done
echo "$workload ${*:-default}: old $(printf '%s\n' "${olds[@]}" | median)x new $(printf '%s\n' "${news[@]}" | median)x ratio $(printf '%s\n' "${ratios[@]}" | median)"
