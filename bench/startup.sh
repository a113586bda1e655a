#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time (launch to window shown: mapped and painted) and peak memory
# of pulmetra beside the smallest Qt Widgets program (one line of text; and,
# for reference, a blank widget), on a private Xvfb without a window manager.
# Prints the medians over the runs and the ratios to the yardstick.
#
# Usage: bench/startup.sh [-n RUNS] [-p] [BUILD_DIR]
#   BUILD_DIR (default: build) holds pulmetra, bench/startup-baseline and
#   bench/startup-probe; PULMETRA=path overrides the program measured. -p
#   runs Xvfb and the programs at a real-time priority (chrt; needs root or
#   CAP_SYS_NICE), so that other work on a busy machine disturbs the times
#   less. Runs in an X session of its own (tests/support/x-session.sh).
#   Exits 1 when a goal is missed.
set -eu

runs=15
priority=""
while getopts n:p option; do
    case $option in
    n) runs=$OPTARG ;;
    p) priority="chrt -f 50" ;;
    *)
        echo "usage: $0 [-n RUNS] [-p] [BUILD_DIR]" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
baseline=$build/bench/startup-baseline
probe=$build/bench/startup-probe

for file in "$pulmetra" "$baseline" "$probe"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build the targets pulmetra startup-baseline startup-probe" >&2
        exit 2
    }
done
if [ -n "$priority" ] && ! $priority true 2>/dev/null; then
    echo "$0: -p: no permission for real-time scheduling" >&2
    exit 2
fi
# A display of its own, without a window manager; again with the options
# as read.
[ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/../tests/support/x-session.sh" --screen 1280x1024x24 \
        ${priority:+--realtime} -- sh "$0" -n "$runs" ${priority:+-p} "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM HUP

export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
unset XDG_SESSION_TYPE

# measure NAME COMMAND...: one run, its figures appended to $work/NAME
measure() {
    name=$1
    shift
    # shellcheck disable=SC2086 # $priority is a command prefix, or nothing
    timeout 60 $priority "$probe" --timeout-ms 30000 -- "$@" >>"$work/$name" 2>>"$work/$name.log" || {
        echo "$0: measuring $* failed:" >&2
        cat "$work/$name.log" >&2
        exit 1
    }
}

# A first run of each fills the caches (disk, fontconfig) and is not counted.
measure warmup "$baseline" --blank
measure warmup "$baseline"
measure warmup "$pulmetra"
# Interleaved, so that all three see the same load on the machine.
i=0
while [ "$i" -lt "$runs" ]; do
    measure blank "$baseline" --blank
    measure baseline "$baseline"
    measure pulmetra "$pulmetra"
    i=$((i + 1))
done

# figures NAME: the medians over the runs of mapped_ms, painted_ms, cpu_ms and
# peak_rss_kib, then the lowest and highest painted_ms
figures() {
    awk '
        function median(list,    a, n, i, j, t) {
            n = split(list, a, " ")
            for (i = 2; i <= n; i++)
                for (j = i; j > 1 && a[j - 1] + 0 > a[j] + 0; j--) {
                    t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
                }
            return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
        }
        {
            for (f = 1; f <= NF; f++) {
                split($f, kv, "=")
                list[kv[1]] = list[kv[1]] " " kv[2]
                if (kv[1] == "painted_ms") {
                    if (NR == 1 || kv[2] + 0 < lo) lo = kv[2] + 0
                    if (NR == 1 || kv[2] + 0 > hi) hi = kv[2] + 0
                }
            }
        }
        END {
            print median(list["mapped_ms"]), median(list["painted_ms"]), median(list["cpu_ms"]),
                median(list["peak_rss_kib"]), lo, hi
        }' "$work/$1"
}

{
    echo "blank $(figures blank)"
    echo "baseline $(figures baseline)"
    echo "pulmetra $(figures pulmetra)"
} | awk -v runs="$runs" -v realtime="${priority:+1}" '
{
    name[NR] = $1; mapped[$1] = $2; ms[$1] = $3; cpu[$1] = $4; kib[$1] = $5; lo[$1] = $6
    hi[$1] = $7
}
END {
    printf "Medians over %d runs on Xvfb, no window manager%s:\n", runs,
        realtime ? ", real-time priority" : ""
    printf "  %-9s %10s %11s %17s %10s %10s\n", "", "mapped", "painted", "(min..max)", "CPU time",
        "peak RSS"
    for (i = 1; i <= NR; i++) {
        n = name[i]
        printf "  %-9s %7.1f ms %8.1f ms  (%6.1f..%6.1f) %7.1f ms %6.1f MiB\n", n, mapped[n], ms[n],
            lo[n], hi[n], cpu[n], kib[n] / 1024
    }
    print "(shown = mapped and painted; the CPU time is the whole run, half a second after it)"
    ratio = ms["pulmetra"] / ms["baseline"]
    extra = (kib["pulmetra"] - kib["baseline"]) / 1024
    fast = ratio <= 1.05
    small = extra <= 3
    printf "pulmetra / baseline: time to shown %.2fx (goal <= 1.05x: %s), CPU %.2fx, memory %+.1f MiB (goal <= 3 MiB: %s)\n",
        ratio, fast ? "met" : "MISSED", cpu["pulmetra"] / cpu["baseline"], extra,
        small ? "met" : "MISSED"
    printf "pulmetra / blank:    time to shown %.2fx, CPU %.2fx, memory %+.1f MiB (with the font set-up that a blank window skips)\n",
        ms["pulmetra"] / ms["blank"], cpu["pulmetra"] / cpu["blank"],
        (kib["pulmetra"] - kib["blank"]) / 1024
    exit !(fast && small)
}'
