#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Streaming replay against awk '{s+=$1} END {print s}' on the same files:
# 2 M single-tap samples (a time stamp every 3000 ms) and one sample of 10 M
# time stamps 1 ms apart. Goals: each within 1.5x awk's time; peak RSS at
# most 16 MiB for the single-tap file and at most 16 MiB + 8.5 bytes per tick
# of its one sample for the other. Prints a table; exits 1 when a goal is
# missed.
#
# Usage: bench/replay-stream.sh [-n RUNS] [PULMETRA [WORK_DIR]]
#   PULMETRA defaults to build/pulmetra; WORK_DIR (default: a temporary
#   folder, removed afterwards) takes the two input files, about 180 MB.
#   Each program runs RUNS times (default 5), the two in turn, and the
#   fastest run of each counts, so that other work on the machine weighs
#   on both alike.
set -eu

runs=5
while getopts n: option; do
    case $option in
    n) runs=$OPTARG ;;
    *)
        echo "usage: $0 [-n RUNS] [PULMETRA [WORK_DIR]]" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
pulmetra=${1:-build/pulmetra}
[ -x "$pulmetra" ] || {
    echo "$0: $pulmetra is missing; build the target pulmetra" >&2
    exit 2
}
[ -x /usr/bin/time ] || {
    echo "$0: /usr/bin/time is missing (Debian package time)" >&2
    exit 2
}
if [ $# -ge 2 ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi

# Milliseconds since 1601, as the window's clock gives them.
origin=13400000000000
single_samples=2000000
dense_ticks=10000000
[ -s "$work/single.txt" ] ||
    seq "$origin" 3000 $((origin + 3000 * (single_samples - 1))) >"$work/single.txt"
[ -s "$work/dense.txt" ] ||
    seq "$origin" 1 $((origin + dense_ticks - 1)) >"$work/dense.txt"

# measure COMMAND...: one run's elapsed time (s), CPU time (s) and peak RSS
# (KiB), as "elapsed cpu rss".
measure() {
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null || {
        echo "$0: $* failed" >&2
        exit 2
    }
    awk '{printf "%s %.2f %s\n", $1, $2 + $3, $4}' "$work/time"
}

# less A B: whether A < B, as decimal numbers.
less() {
    awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'
}

fail=0
printf '| Input | awk time | pulmetra time | ratio (goal <= 1.5) | awk CPU | pulmetra CPU | pulmetra peak RSS | RSS goal | verdict |\n'
printf '|---|---|---|---|---|---|---|---|---|\n'
for input in single dense; do
    file=$work/$input.txt
    if [ "$input" = single ]; then
        rss_goal=16384
        label="2 M single-tap samples"
    else
        # 16 MiB + 8.5 bytes per tick, in KiB.
        rss_goal=$((16384 + dense_ticks * 17 / 2 / 1024))
        label="10 M ticks 1 ms apart"
    fi
    awk_best="" awk_cpu="" ours_best="" ours_cpu="" ours_rss=0
    i=0
    while [ "$i" -lt "$runs" ]; do
        set -- $(measure awk '{s+=$1} END {print s}' "$file")
        if [ -z "$awk_best" ] || less "$1" "$awk_best"; then
            awk_best=$1 awk_cpu=$2
        fi
        set -- $(measure "$pulmetra" --replay "$file")
        if [ -z "$ours_best" ] || less "$1" "$ours_best"; then
            ours_best=$1 ours_cpu=$2
        fi
        [ "$3" -gt "$ours_rss" ] && ours_rss=$3
        i=$((i + 1))
    done
    ratio=$(awk -v a="$ours_best" -v b="$awk_best" 'BEGIN { printf "%.2f", a / b }')
    verdict=pass
    if less "$(awk -v b="$awk_best" 'BEGIN { print 1.5 * b }')" "$ours_best" ||
        [ "$ours_rss" -gt "$rss_goal" ]; then
        verdict=FAIL
        fail=1
    fi
    printf '| %s | %s s | %s s | %s | %s s | %s s | %s KiB | %s KiB | %s |\n' "$label" \
        "$awk_best" "$ours_best" "$ratio" "$awk_cpu" "$ours_cpu" "$ours_rss" "$rss_goal" "$verdict"
done
exit $fail
