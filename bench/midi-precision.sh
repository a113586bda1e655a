#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Tap precision from MIDI: a JACK server with the dummy back end, the real
# program in a terminal (pulmetra --terminal on a pseudo-terminal), and
# jack-note-sender playing 32 Note Ons exactly 24000 frames (500 ms at
# 48 kHz) apart into its port "Pulmetra", RUNS times over. Prints, for each
# run, the report's tempo and linear deviation beside the same figures for
# the wall-clock times at which the server ran the cycles that carried the
# notes, as the sender saw them: the dummy back end keeps time only as well
# as the machine lets it sleep. Goal: "Estimated BPM: 120.00" and a linear
# deviation of at most 1 ms in every run.
#
# Usage: bench/midi-precision.sh [-r RUNS] [-p FRAMES] [-n] [-b] [BUILD_DIR]
#   -p  the server's period, default 480 frames (10 ms). RtMidi hands a JACK
#       event over when its cycle runs, not at its own frame: a period that
#       divides the 24000 frames between notes puts every note at the same
#       place in its cycle; any other adds up to one period of jitter. The
#       dummy back end restarts its time line after a cycle it ran late, so
#       short periods (64 frames) slip behind the wall clock on a busy
#       machine.
#   -n  run the server without real-time scheduling
#   -b  two busy loops (yes >/dev/null) hold both cores meanwhile
#   BUILD_DIR (default: build) holds pulmetra and tests/midi/jack-note-sender
set -eu

runs=10
period=480
realtime=yes
busy=0
while getopts r:p:nb option; do
    case $option in
    r) runs=$OPTARG ;;
    p) period=$OPTARG ;;
    n) realtime=no ;;
    b) busy=2 ;;
    *)
        echo "usage: $0 [-r RUNS] [-p FRAMES] [-n] [-b] [BUILD_DIR]" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=$build/pulmetra
sender=$build/tests/midi/jack-note-sender
notes=32
interval_ms=500

for file in "$pulmetra" "$sender"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build the targets pulmetra and jack-note-sender" >&2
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
busy_pids=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in $busy_pids $app_pid $jackd_pid; do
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
# shellcheck disable=SC2086 # an empty option is no option
jackd $rt_option -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "jackd did not start"

mkfifo "$work/keys"
script -qfec "$pulmetra --terminal" "$work/terminal.log" <"$work/keys" >/dev/null 2>&1 &
app_pid=$!
exec 3>"$work/keys"
wait_for 10 sh -c 'jack_lsp | grep -qx "Pulmetra:Pulmetra"' || fail "no port Pulmetra:Pulmetra"

i=0
while [ "$i" -lt "$busy" ]; do
    yes >/dev/null &
    busy_pids="$busy_pids $!"
    i=$((i + 1))
done

# last NAME: the number after "NAME: " in the last report
last() {
    tr -d '\r' <"$work/terminal.log" | sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" | tail -n 1
}
reports() { grep -c '^Finished sample:' "$work/terminal.log" || true; }

: >"$work/results"
run=1
while [ "$run" -le "$runs" ]; do
    "$sender" --to Pulmetra:Pulmetra --count "$notes" --interval-ms "$interval_ms" \
        >"$work/sender.log" 2>&1 || fail "the sender failed"
    # The sample ends in the first poll 2 s after the last tap.
    wait_for 10 sh -c "[ \"\$(grep -c '^Finished sample:' '$work/terminal.log')\" -ge $run ]" ||
        fail "run $run: no report"
    sent=$(sed -n 's/.*as the server ran them: BPM \([0-9.]*\), linear deviation \([0-9]*\) ms, worst \([0-9.]*\) ms off the beat, \([0-9]*\) late, \([0-9]*\) xruns.*/\1 \2 \3 \4 \5/p' \
        "$work/sender.log")
    [ -n "$sent" ] || fail "run $run: the sender said: $(cat "$work/sender.log")"
    echo "$run $(last 'Tick count') $(last 'Estimated BPM') $(last 'Average linear deviation') $sent" \
        >>"$work/results"
    run=$((run + 1))
done

echo "$notes notes ${interval_ms} ms apart (120.00 BPM), JACK dummy at 48 kHz, period $period" \
    "frames, real-time: $realtime, busy loops: $busy"
echo "| run | ticks | report BPM | report linear dev. | server cycles BPM | cycles linear dev. | cycles worst off the beat | xruns |"
echo "|---|---|---|---|---|---|---|---|"
awk '{ printf "| %d | %s | %s | %s ms | %s | %s ms | %s ms | %s |\n", $1, $2, $3, $4, $5, $6, $7, $9 }' \
    "$work/results"
# The goal as stated; then the runs whose cycles kept the beat, where only
# the program can miss it; then the program against the cycles in every run.
awk -v runs="$runs" -v notes="$notes" '
    $2 == notes && $3 == "120.00" && $4 <= 1 { met++ }
    $5 == "120.00" && $6 <= 1 { even++; if ($2 == notes && $3 == "120.00" && $4 <= 1) even_met++ }
    { d = $3 - $5; if ($2 == notes && d * d <= 0.01 * 0.01 + 1e-9 && $4 <= $6 + 1) faithful++ }
    END {
        printf "Goal (%d ticks, Estimated BPM: 120.00, linear deviation <= 1 ms): %d of %d runs\n",
            notes, met, runs
        printf "Runs whose server cycles kept the beat: %d; goal met in %d of them\n", even, even_met
        printf "Report within 0.01 BPM and 1 ms of the cycles that carried the notes: %d of %d runs\n",
            faithful, runs
        exit (faithful == runs && even_met == even) ? 0 : 1
    }' "$work/results"
