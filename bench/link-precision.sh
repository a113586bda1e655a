#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The tempo and beats that Pulmetra gives an Ableton Link session, against
# the notes as they were sent, read by an independent peer. A JACK server
# with the dummy back end (48 kHz, period 1,024 frames, which does not
# divide the 24,000 between notes), the real program in a terminal (pulmetra
# --terminal --link on a pseudo-terminal), and jack-note-sender playing 32
# Note Ons exactly 24,000 frames (500 ms) apart into Pulmetra:Pulmetra and
# writing each note's time on JACK's clock, which is Link's (the truth:
# 120 BPM, a beat on every note). Before each run link-peer, a peer of
# Ableton's library alone, joins and sets the session to 97.3 BPM; once the
# sample has ended it reads the session: its tempo, how far each note lies
# from the nearest beat, and when it first saw the new tempo (shown against
# the sample's end: the poll that ended it, which the terminal's elapsed
# times tell, tests/support/sample-end.sh). RUNS runs on a quiet machine
# and with two busy loops (yes >/dev/null); the server's xruns are shown
# beside each run, as a cycle run late moves its notes.
#
# Then JOINS starts and quits of pulmetra --terminal --link without taps
# while a peer holds a session at 130 BPM: the peer's tempo and its beats
# at fixed times must not move.
#
# Link multicasts on every interface: all of it runs in a network namespace
# of its own with only lo up, and the benchmark exits 77 where none can be
# made.
#
# Goal: in every run without an xrun, 32 ticks, the peer's tempo equals the
# report's (within 0.01 BPM) and is 120.00, and a beat lies within 1 ms of
# every note (with -q 4, the first note also on a downbeat); and the held
# session is unchanged after every join.
#
# Usage: bench/link-precision.sh [-r RUNS] [-l LOADS] [-j JOINS] [-q QUANTUM] [BUILD_DIR]
#   RUNS per load (default 10); LOADS comma-separated busy-loop counts
#   (default 0,2); JOINS (default 20); QUANTUM for --link=QUANTUM (default
#   1). BUILD_DIR (default: build) holds pulmetra, tests/midi/jack-note-sender
#   and tests/link/link-peer; PULMETRA=path measures another program.
# Prints Markdown tables and a verdict; exits 0 when the goal is met, 1 when
# it is missed (with MISSED) or the set-up fails, 2 on a usage error, 77
# without a network namespace. About 25 s a run: 9 minutes with the defaults.
set -eu

runs=10
loads=0,2
joins=20
quantum=1
usage() {
    echo "usage: $0 [-r RUNS] [-l LOADS] [-j JOINS] [-q QUANTUM] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:l:j:q: option; do
    case $option in
    r) runs=$OPTARG ;;
    l) loads=$OPTARG ;;
    j) joins=$OPTARG ;;
    q) quantum=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
sender=$build/tests/midi/jack-note-sender
peer=$build/tests/link/link-peer
notes=32
interval_ms=500

for file in "$pulmetra" "$sender" "$peer"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build pulmetra, jack-note-sender and link-peer" >&2
        exit 2
    }
done
for tool in jackd jack_wait jack_lsp script; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed" >&2
        exit 2
    }
done

# Nothing below runs outside a network namespace with only lo up: the
# script starts itself again in one (unshare -n, in loopback-namespace.sh),
# or exits 77 where none can be made.
namespace=$(dirname "$0")/../tests/support/loopback-namespace.sh
sh "$namespace" --check || exec sh "$namespace" sh "$0" -r "$runs" -l "$loads" -j "$joins" \
    -q "$quantum" "$build"

work=$(mktemp -d)
jackd_pid=""
app_pid=""
peer_pid=""
busy_pids=""
stop_busy() {
    for pid in $busy_pids; do
        kill "$pid" 2>/dev/null || true
    done
    busy_pids=""
}
cleanup() {
    exec 3>&- 2>/dev/null || true
    stop_busy
    for pid in $peer_pid $app_pid $jackd_pid; do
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
. "$(dirname "$0")/../tests/support/sample-end.sh"

JACK_DEFAULT_SERVER="pulmetra-bench-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C

# last NAME: the number after "NAME: " in the last report
last() {
    tr -d '\r' <"$work/terminal.log" | sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" | tail -n 1
}
# shows TEXT: the program's last line about Link is TEXT
shows() {
    [ "$(tr -d '\r' <"$work/terminal.log" | grep -o 'Link: [^;]*' | tail -n 1)" = "Link: $1" ]
}
# start ARGUMENT...: the program on a pseudo-terminal, keys from a FIFO.
start() {
    rm -f "$work/keys" "$work/terminal.log"
    mkfifo "$work/keys"
    script -qfec "$pulmetra $*" "$work/terminal.log" <"$work/keys" >/dev/null 2>&1 &
    app_pid=$!
    exec 3>"$work/keys"
    wait_for 10 grep -q 'Ticks: 0' "$work/terminal.log" || fail "pulmetra $* did not start"
}
quit() {
    printf q >&3
    exec 3>&-
    wait "$app_pid" || fail "pulmetra did not quit cleanly"
    app_pid=""
}

link_option=--link
[ "$quantum" = 1 ] || link_option=--link=$quantum

# --- The tempo and beats of each sample.
jackd -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "jackd did not start"
start --terminal "$link_option"
wait_for 10 sh -c 'jack_lsp | grep -qx "Pulmetra:Pulmetra"' || fail "no port Pulmetra:Pulmetra"

: >"$work/results"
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
        # Gone before the peer starts, lest the last run's line be read.
        rm -f "$work/notes" "$work/expect.log"
        "$peer" expect --propose 97.3 --tempo 120 --quantum "$quantum" --times "$work/notes" \
            --timeout 60 >"$work/expect.log" 2>&1 &
        peer_pid=$!
        wait_for 20 grep -q ' ready' "$work/expect.log" || fail "run $run: the peer did not join"
        # The program follows the peer, so the next sample's tempo is news.
        wait_for 10 shows "1 peer, 97.30 BPM" || fail "run $run: the program did not follow 97.3 BPM"
        "$sender" --to Pulmetra:Pulmetra --count "$notes" --interval-ms "$interval_ms" \
            --times "$work/notes" >"$work/sender.log" 2>&1 || fail "the sender failed"
        reports=$((reports + 1))
        wait_for 10 sh -c "[ \"\$(grep -c '^Finished sample:' '$work/terminal.log')\" -ge $reports ]" ||
            fail "load $load, run $run: no report"
        wait "$peer_pid" || true
        peer_pid=""
        result=$(sed -n 's/.* result //p' "$work/expect.log")
        [ -n "$result" ] || fail "load $load, run $run: the peer said: $(tail -n 2 "$work/expect.log")"
        xruns=$(sed -n 's/.* \([0-9]*\) xruns.*/\1/p' "$work/sender.log")
        [ -n "$xruns" ] || fail "load $load, run $run: the sender said: $(cat "$work/sender.log")"
        # The peer's key=value pairs, in the order of the table.
        fields=$(echo "$result" | awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
            printf "%s %s %s %s %s %s", v["tempo"], v["seen_us"], v["worst_us"], v["mean_us"],
                v["late_us"], v["downbeat_us"] }')
        end_us=$(sample_end_us "$work/terminal.log" "$(head -n 1 "$work/notes")")
        echo "$load $run $(last 'Tick count') $(last 'Estimated BPM') $fields $end_us $xruns" \
            >>"$work/results"
        run=$((run + 1))
    done
    stop_busy
done
quit
kill "$jackd_pid"
wait "$jackd_pid" 2>/dev/null || true
jackd_pid=""

# --- Joins without taps leave a held session alone.
"$peer" hold --tempo 130 --quantum 4 >"$work/hold.log" 2>&1 &
peer_pid=$!
wait_for 10 grep -q ' ready' "$work/hold.log" || fail "the holding peer did not start"
: >"$work/joins"
join=1
while [ "$join" -le "$joins" ]; do
    start --terminal --link
    wait_for 10 shows "1 peer, 130.00 BPM" || fail "join $join: no line 'Link: 1 peer, 130.00 BPM'"
    wait_for 10 sh -c "[ \$(grep -c ' peers 1\$' '$work/hold.log') -ge $join ]" ||
        fail "join $join: the peer did not see the program"
    quit
    join=$((join + 1))
done
kill -TERM "$peer_pid"
held=yes
wait "$peer_pid" || held=no
peer_pid=""

echo "$notes notes ${interval_ms} ms apart (120.00 BPM, a beat on each: the truth), JACK dummy" \
    "at 48 kHz, period 1024; $link_option; the peer reads the session; program: $pulmetra"
echo "| busy loops | run | ticks | report BPM | peer BPM | worst note off a beat | mean | notes after their beats (mean) | first note off a downbeat | peer saw it after the sample's end | xruns |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
awk '{ printf "| %s | %s | %s | %s | %.4f | %.0f us | %.0f us | %+.0f us | %.0f us | %.1f ms | %s |\n",
           $1, $2, $3, $4, $5, $7, $8, $9, $10, ($6 - $11) / 1000, $12 }' "$work/results"
echo
echo "| joins of pulmetra $link_option without taps | the held session (130 BPM, quantum 4) |"
echo "|---|---|"
echo "| $joins | $(sed -n 's/^[0-9]* \(unchanged\|changed\): \(.*\)/\1: \2/p' "$work/hold.log") |"
echo
awk -v notes="$notes" -v held="$held" '
    function met() {
        return $3 == notes && $4 == "120.00" && ($5 - $4 <= 0.01 && $4 - $5 <= 0.01) &&
               $7 <= 1000 && $10 <= 1000
    }
    $12 == 0 { counted++; if (met()) good++ }
    { all++; if (met()) goodAll++ }
    END {
        printf "Runs without an xrun: %d of %d; goal (%d ticks, the peer at the report'"'"'s 120.00 BPM, a beat within 1 ms of every note) met in %d of them\n",
            counted, all, notes, good
        printf "All runs, xruns or not: goal met in %d of %d\n", goodAll, all
        printf "Held session unchanged through the joins: %s\n", held
        if (good == counted && counted > 0 && held == "yes") { print "Goal met"; exit 0 }
        print "MISSED"
        exit 1
    }' "$work/results"
