#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# What a script pays for each small file it replays: pulmetra --replay of a
# two-line file against awk '{s+=$1}' on the same file, run in turn. Goal:
# the median wall time and the median peak RSS of pulmetra each at most 1.5x
# awk's. Prints a table; exits 1 when a goal is missed.
#
# Usage: bench/replay-small.sh [-n RUNS] [PULMETRA [MEASURE_RUN]]
#   RUNS defaults to 21; PULMETRA to build/pulmetra; MEASURE_RUN, which times
#   one run to the microsecond, to build/bench/measure-run.
set -eu

runs=21
while getopts n: option; do
    case $option in
    n) runs=$OPTARG ;;
    *)
        echo "usage: $0 [-n RUNS] [PULMETRA [MEASURE_RUN]]" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
pulmetra=${1:-build/pulmetra}
measure=${2:-build/bench/measure-run}
for file in "$pulmetra" "$measure"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build the targets pulmetra and measure-run" >&2
        exit 2
    }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '13400000000000\n13400000000600\n' >"$work/two.txt"

i=0
while [ "$i" -lt "$runs" ]; do
    "$measure" awk '{s+=$1}' "$work/two.txt" >>"$work/awk"
    "$measure" "$pulmetra" --replay "$work/two.txt" >>"$work/pulmetra"
    i=$((i + 1))
done

# median FILE COLUMN
median() {
    cut -d' ' -f"$2" "$1" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

fail=0
printf '| Measure (median of %s runs, in turn) | awk | pulmetra --replay | ratio (goal <= 1.5) | verdict |\n' "$runs"
printf '|---|---|---|---|---|\n'
for column in 1 2; do
    ours=$(median "$work/pulmetra" $column)
    theirs=$(median "$work/awk" $column)
    ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
    if awk -v r="$ratio" 'BEGIN { exit !(r <= 1.5) }'; then
        verdict=pass
    else
        verdict=MISSED
        fail=1
    fi
    if [ $column -eq 1 ]; then
        printf '| wall time | %s µs | %s µs | %s | %s |\n' "$theirs" "$ours" "$ratio" "$verdict"
    else
        printf '| peak RSS | %s KiB | %s KiB | %s | %s |\n' "$theirs" "$ours" "$ratio" "$verdict"
    fi
done
exit $fail
