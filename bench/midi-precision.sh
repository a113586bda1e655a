#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Tap precision from MIDI against the notes as they were sent: a JACK server
# with the dummy back end, the real program in a terminal (pulmetra
# --terminal on a pseudo-terminal), and jack-note-sender playing 32 Note Ons
# exactly 24,000 frames (500 ms at 48 kHz) apart into its port "Pulmetra":
# 120.00 BPM with no deviation is the truth. RUNS runs at each period, on a
# quiet machine and with two busy loops (yes >/dev/null) holding the cores.
# None of the default periods (256, 1,024 and 2,048 frames) divides the
# 24,000 frames between notes, so each note sits elsewhere in its cycle; a
# program that stamps a note when its cycle runs is off by up to a period.
# The server's xruns during each run are shown beside it: a cycle the
# dummy back end runs late drops its notes or moves them.
#
# Beside the runs, jack-callback-cost runs the program's own MIDI input on
# the same server, connected to the same notes, and reports what its process
# callback costs.
#
# Goal: in every run without an xrun the report reads "Estimated BPM:
# 120.00" with 32 ticks, and its linear and square deviations are each at
# most 1 ms; the callback's mean time and its 99.9th percentile stay under
# 1 % of the period. Its longest run is shown too: on a virtual machine it is
# mostly the host's doing.
#
# Usage: bench/midi-precision.sh [-r RUNS] [-p PERIODS] [-l LOADS] [-n] [BUILD_DIR]
#   RUNS per period and load (default 10); PERIODS comma-separated frames
#   (default 256,1024,2048); LOADS comma-separated busy-loop counts
#   (default 0,2); -n runs the server without real-time scheduling.
#   BUILD_DIR (default: build) holds pulmetra, tests/midi/jack-note-sender
#   and bench/jack-callback-cost; PULMETRA=path measures another program
#   (a saved build, say) with the same sender.
# Prints one line per run, then a verdict; exits 0 when the goal is met, 1
# when it is missed (with MISSED) or the set-up fails, 2 on a usage error.
# About 20 s a run: 20 minutes with the defaults.
set -eu

runs=10
periods=256,1024,2048
loads=0,2
realtime=yes
usage() {
    echo "usage: $0 [-r RUNS] [-p PERIODS] [-l LOADS] [-n] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:p:l:n option; do
    case $option in
    r) runs=$OPTARG ;;
    p) periods=$OPTARG ;;
    l) loads=$OPTARG ;;
    n) realtime=no ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
sender=$build/tests/midi/jack-note-sender
cost=$build/bench/jack-callback-cost
notes=32
interval_ms=500

for file in "$pulmetra" "$sender" "$cost"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build pulmetra, jack-note-sender and jack-callback-cost" >&2
        exit 2
    }
done
for tool in jackd jack_wait jack_lsp script; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed" >&2
        exit 2
    }
done

work=$(mktemp -d)
jackd_pid=""
app_pid=""
cost_pid=""
busy_pids=""
stop_busy() {
    for pid in $busy_pids; do
        kill "$pid" 2>/dev/null || true
    done
    busy_pids=""
}
cleanup() {
    exec 3>&- 4>&- 2>/dev/null || true
    stop_busy
    for pid in $cost_pid $app_pid $jackd_pid; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "$0: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 1500 "$log" && echo; } >&2
    done
    exit 1
}

. "$(dirname "$0")/../tests/support/wait-for.sh"

JACK_DEFAULT_SERVER="pulmetra-bench-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C
rt_option=""
[ "$realtime" = yes ] || rt_option=--no-realtime

# last NAME: the number after "NAME: " in the last report
last() {
    tr -d '\r' <"$work/terminal.log" | sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" | tail -n 1
}

: >"$work/results"
: >"$work/costs"
for period in $(echo "$periods" | tr ',' ' '); do
    # shellcheck disable=SC2086 # an empty option is no option
    jackd $rt_option -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "jackd did not start"

    rm -f "$work/keys" "$work/cost-input"
    mkfifo "$work/keys" "$work/cost-input"
    script -qfec "$pulmetra --terminal" "$work/terminal.log" <"$work/keys" >/dev/null 2>&1 &
    app_pid=$!
    exec 3>"$work/keys"
    wait_for 10 sh -c 'jack_lsp | grep -qx "Pulmetra:Pulmetra"' || fail "no port Pulmetra:Pulmetra"
    "$cost" <"$work/cost-input" >"$work/cost.log" 2>&1 &
    cost_pid=$!
    exec 4>"$work/cost-input"

    reports=0
    for load in $(echo "$loads" | tr ',' ' '); do
        i=0
        while [ "$i" -lt "$load" ]; do
            yes >/dev/null &
            busy_pids="$busy_pids $!"
            i=$((i + 1))
        done
        run=1
        while [ "$run" -le "$runs" ]; do
            "$sender" --to Pulmetra:Pulmetra --count "$notes" --interval-ms "$interval_ms" \
                >"$work/sender.log" 2>&1 || fail "the sender failed"
            reports=$((reports + 1))
            # The sample ends in the first poll 2 s after the last tap.
            wait_for 10 sh -c "[ \"\$(grep -c '^Finished sample:' '$work/terminal.log')\" -ge $reports ]" ||
                fail "period $period, run $run: no report"
            xruns=$(sed -n 's/.* \([0-9]*\) xruns.*/\1/p' "$work/sender.log")
            [ -n "$xruns" ] || fail "period $period, run $run: the sender said: $(cat "$work/sender.log")"
            echo "$period $load $run $(last 'Tick count') $(last 'Estimated BPM')" \
                "$(last 'Average linear deviation') $(last 'Average square deviation') $xruns" \
                >>"$work/results"
            run=$((run + 1))
        done
        stop_busy
    done

    exec 4>&-
    wait "$cost_pid" || fail "jack-callback-cost failed"
    cost_pid=""
    echo "$period $(cat "$work/cost.log")" >>"$work/costs"
    printf q >&3
    exec 3>&-
    wait "$app_pid" || true
    app_pid=""
    kill "$jackd_pid"
    wait "$jackd_pid" 2>/dev/null || true
    jackd_pid=""
    rm -f "$work/terminal.log"
done

echo "$notes notes ${interval_ms} ms apart (120.00 BPM, 0 ms: the truth), JACK dummy at 48 kHz," \
    "real-time: $realtime; program: $pulmetra"
echo "| period (frames) | busy loops | run | ticks | report BPM | linear dev. | square dev. | xruns |"
echo "|---|---|---|---|---|---|---|---|"
awk '{ printf "| %s | %s | %s | %s | %s | %s ms | %s ms | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8 }' \
    "$work/results"
echo
echo "| period (frames) | period (us) | callback cycles | mean (us) | 99.9th percentile (us) | longest (us) | mean / period | 99.9th percentile / period |"
echo "|---|---|---|---|---|---|---|---|"
awk '{ us = $1 * 1000000 / 48000
       printf "| %s | %.0f | %s | %s | %s | %s | %.3f %% | %.3f %% |\n", $1, us, $3, $5, $7, $9,
           $5 / us * 100, $7 / us * 100 }' "$work/costs"
echo
awk -v notes="$notes" -v costs="$work/costs" '
    { clean = ($8 == 0) }
    clean { counted++; if ($4 == notes && $5 == "120.00" && $6 <= 1 && $7 <= 1) met++ }
    { all++; if ($4 == notes && $5 == "120.00" && $6 <= 1 && $7 <= 1) metAll++ }
    END {
        while ((getline line < costs) > 0) {
            split(line, f, " ")
            if (f[5] >= f[1] * 1000000 / 48000 / 100 || f[7] >= f[1] * 1000000 / 48000 / 100) slow++
        }
        printf "Runs without an xrun: %d of %d; goal (%d ticks, 120.00 BPM, linear and square deviation <= 1 ms) met in %d of them\n",
            counted, all, notes, met
        printf "All runs, xruns or not: goal met in %d of %d\n", metAll, all
        printf "Callback mean and 99.9th percentile under 1 %% of the period: %s\n", slow ? "no" : "yes"
        if (met == counted && counted > 0 && !slow) { print "Goal met"; exit 0 }
        print "MISSED"
        exit 1
    }' "$work/results"
