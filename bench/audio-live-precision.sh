#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Taps from live sound against the hits as they were played: a JACK server
# with the dummy back end at a 1,024-frame period (which does not divide
# the 24,000 frames between beats), the real program listening on
# Pulmetra:audio (pulmetra --audio --terminal on a pseudo-terminal), and
# jack-sound-sender playing the steady take of the onset benchmark frame by
# frame into it: 64 GMRockKit hits (claps, snares, side sticks, kicks,
# hi-hats at three velocities) whose sounds start exactly 500 ms apart. The
# truth is the take's own: each hit's first sample above 1/30 of its peak,
# so 31,500 ms from the first to the last, 120.00 BPM, no deviation. RUNS
# runs on a quiet machine and with two busy loops holding the cores. The
# sender counts the server's xruns and any frames it skipped while playing:
# the sound did not go out as it is in such a run.
#
# Goal: in every run without an xrun the report reads "Estimated BPM:
# 120.00" with 64 ticks, its length within 1 ms of the truth's span and its
# linear deviation at most 1 ms.
#
# Usage: bench/audio-live-precision.sh [-r RUNS] [-l LOADS] [BUILD_DIR]
#   RUNS per load (default 5); LOADS comma-separated busy-loop counts
#   (default 0,2). BUILD_DIR (default: build) holds pulmetra,
#   tests/audio/jack-sound-sender and bench/onset-takes.
# Prints one line per run, then a verdict; exits 0 when the goal is met, 1
# when it is missed (with MISSED) or the set-up fails, 2 on a usage error.
# About 40 s a run.
set -eu

runs=5
loads=0,2
usage() {
    echo "usage: $0 [-r RUNS] [-l LOADS] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:l: option; do
    case $option in
    r) runs=$OPTARG ;;
    l) loads=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=$build/pulmetra
sender=$build/tests/audio/jack-sound-sender
takes=$build/bench/onset-takes
kit=/usr/share/hydrogen/data/drumkits/GMRockKit
for tool in "$pulmetra" "$sender" "$takes"; do
    [ -x "$tool" ] || {
        echo "$0: $tool is missing; build it" >&2
        exit 1
    }
done
for command in jackd jack_wait script sox; do
    command -v $command >/dev/null || {
        echo "$0: $command is missing (scripts/setup installs it)" >&2
        exit 1
    }
done
[ -d "$kit" ] || {
    echo "$0: $kit is missing (Debian package hydrogen-data)" >&2
    exit 1
}

work=$(mktemp -d)
jackd_pid=""
app=""
busy=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$busy" ] && kill $busy 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
. "$(dirname "$0")/../tests/support/wait-for.sh"

# The steady take at 48 kHz, as the onset benchmark makes it.
mkdir -p "$work/kit" "$work/take"
for sound in HandClap Snare-Soft Snare-Med Snare-Hard SideStick-Soft SideStick-Med \
    SideStick-Hard Kick-Soft Kick-Med Kick-Hard HatClosed-Soft HatClosed-Med HatClosed-Hard; do
    sox -q "$kit/$sound.wav" -b 24 "$work/kit/$sound.wav" gain -n -3 rate -v 48000
done
"$takes" make "$work/kit" 48000 "$work/take" >/dev/null
truth=$work/take/steady.truth
hits=$(wc -l <"$truth")
span_ms=$(awk 'NR == 1 { first = $1 } { last = $1 } END { printf "%.3f", (last - first) / 48 }' "$truth")
echo "truth: $hits hits, $span_ms ms from the first sound's start to the last's"

JACK_DEFAULT_SERVER="pulmetra-audio-bench-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C
for rt_option in "" --no-realtime; do
    # shellcheck disable=SC2086 # an empty option is no option
    jackd $rt_option -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    jack_wait --wait --timeout 10 >/dev/null 2>&1 && break
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    jackd_pid=""
done
[ -n "$jackd_pid" ] || {
    echo "jackd cannot start: $(tail -n 3 "$work/jackd.log")" >&2
    exit 1
}

log=$work/terminal.log
rm -f "$work/keys"
mkfifo "$work/keys"
script -qfec "$pulmetra --audio --midi=off --terminal" "$log" <"$work/keys" >/dev/null 2>&1 &
app=$!
exec 3>"$work/keys"
wait_for 10 grep -q 'Audio input: Pulmetra:audio' "$log" || {
    echo "pulmetra --audio did not start: $(tail -c 500 "$log")" >&2
    exit 1
}
# value LINE-START: the number after it in the last report
value() { tr -d '\r' <"$log" | sed -n "s/^$1: \([0-9.]*\).*/\1/p" | tail -n 1; }

missed=0
clean=0
printf '| load | run | ticks | length (ms) | length - truth (ms) | BPM | linear (ms) | xruns |\n'
printf '|---|---|---|---|---|---|---|---|\n'
for load in $(echo "$loads" | tr ',' ' '); do
    busy=""
    i=0
    while [ "$i" -lt "$load" ]; do
        sh -c 'while :; do :; done' &
        busy="$busy $!"
        i=$((i + 1))
    done
    run=1
    while [ "$run" -le "$runs" ]; do
        before=$(grep -c 'Average absolute deviation' "$log" || true)
        "$sender" --to Pulmetra:audio --file "$work/take/steady.wav" >"$work/sender.log" 2>&1 || {
            echo "the sender failed: $(cat "$work/sender.log")" >&2
            exit 1
        }
        wait_for 15 sh -c "[ \"\$(grep -c 'Average absolute deviation' '$log')\" -gt $before ]" || {
            echo "no report after run $run: $(tail -c 500 "$log")" >&2
            exit 1
        }
        ticks=$(value 'Tick count')
        length=$(value 'Length')
        bpm=$(value 'Estimated BPM')
        linear=$(value 'Average linear deviation')
        xruns=$(sed -n 's/.*, \([0-9]*\) xruns$/\1/p' "$work/sender.log")
        off=$(awk -v l="$length" -v s="$span_ms" 'BEGIN { printf "%+.3f", l - s }')
        printf '| %s | %s | %s | %s | %s | %s | %s | %s |\n' \
            "$load" "$run" "$ticks" "$length" "$off" "$bpm" "$linear" "$xruns"
        if [ "$xruns" = 0 ]; then
            clean=$((clean + 1))
            if [ "$ticks" != "$hits" ] || [ "$bpm" != 120.00 ] || [ "$linear" -gt 1 ] ||
                awk -v d="$off" 'BEGIN { exit !(d > 1 || d < -1) }'; then
                echo "MISSED: load $load run $run: $ticks ticks, $bpm BPM, linear $linear ms, length $off ms off"
                missed=1
            fi
        fi
        run=$((run + 1))
    done
    [ -n "$busy" ] && kill $busy 2>/dev/null
    busy=""
done
printf q >&3
exec 3>&-
wait "$app" || true
app=""

if [ "$clean" -eq 0 ]; then
    echo "verdict: MISSED (no run without an xrun)"
    exit 1
elif [ "$missed" -eq 0 ]; then
    echo "verdict: goal met in all $clean runs without an xrun"
else
    echo "verdict: MISSED"
    exit 1
fi
