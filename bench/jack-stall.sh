#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Taps from MIDI right after a server stall, against the notes as they were
# sent: the real program in a terminal (pulmetra --terminal on a
# pseudo-terminal), first on a JACK server with the dummy back end at a
# 1,024-frame period, then under a private headless PipeWire
# (tests/support/pipewire-session.sh) at a quantum of 1,024, through
# PipeWire's libjack. Each run stops the server (SIGSTOP; under PipeWire the
# daemons) for 5 s and continues it, then jack-note-sender plays 6 Note Ons
# exactly 24,000 frames (500 ms at 48 kHz) apart into Pulmetra:Pulmetra at
# once; after its report a second train of 6 goes the same way. The truth
# is the frames the sender says it played them at: 24,000 apart, 120.00 BPM,
# no deviation. jackd2's own estimate of each cycle's time is seconds off
# for some 15 s after a stall, so a program that maps frames by it taps the
# first train off the beat. A run in which the sender saw an xrun or a late
# note did not send the truth, and is shown but not judged.
#
# Goal, on each server: in every run whose first train went out without an
# xrun, its report reads "Estimated BPM: 120.00" with 6 ticks and a linear
# deviation of 0 ms. The second train's results are shown beside it.
#
# Usage: bench/jack-stall.sh [-r RUNS] [BUILD_DIR]
#   RUNS per server (default 10). BUILD_DIR (default: build) holds pulmetra
#   and tests/midi/jack-note-sender; PULMETRA=path measures another program
#   (a saved build, say) with the same sender. A program that cannot join
#   PipeWire's JACK is said so, and misses the goal there.
# Prints one line per run, then a verdict; exits 0 when the goal is met, 1
# when it is missed (with MISSED) or the set-up fails, 2 on a usage error.
# About 15 s a run: 5 minutes with the defaults.
set -u

runs=10
usage() {
    echo "usage: $0 [-r RUNS] [BUILD_DIR]" >&2
    exit 2
}
while getopts r: option; do
    case $option in
    r) runs=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case $runs in '' | *[!0-9]* | 0) usage ;; esac
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
sender=$build/tests/midi/jack-note-sender
notes=6
stall_s=5

for file in "$pulmetra" "$sender"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build pulmetra and jack-note-sender" >&2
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
app=""
cleanup() {
    exec 3>&- 2>/dev/null
    [ -n "$jackd_pid" ] && kill -CONT "$jackd_pid" 2>/dev/null && kill "$jackd_pid" 2>/dev/null
    [ -n "$app" ] && kill "$app" 2>/dev/null
    pw_session_stop
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "$0: $*" >&2
    for log in "$work"/*.log "$work"/pipewire/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 1500 "$log" && echo; } >&2
    done
    exit 1
}

. "$(dirname "$0")/../tests/support/wait-for.sh"
. "$(dirname "$0")/../tests/support/pipewire-session.sh"

JACK_DEFAULT_SERVER="pulmetra-stall-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C

# Set for each server: how its clients run (nothing for jackd2, pw-jack
# for PipeWire), and how it stops and goes on.
client=""
freeze() { kill -STOP "$jackd_pid"; }
thaw() { kill -CONT "$jackd_pid"; }

own_port() { $client jack_lsp 2>/dev/null | grep -qx 'Pulmetra:Pulmetra'; }
# last NAME: the number after "NAME: " in the last report
last() {
    tr -d '\r' <"$log" | sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" | tail -n 1
}
# train: 6 notes into the program; appends what it reported and what the
# sender sent (its frames 24,000 apart or not, late notes, xruns) to $row.
train() {
    before=$(grep -c '^Finished sample:' "$log")
    wait_for 10 own_port || fail "$server, run $run: no port Pulmetra:Pulmetra"
    $client "$sender" --to Pulmetra:Pulmetra --count "$notes" --interval-ms 500 --print-frames \
        >"$work/sender.log" 2>&1 || fail "$server, run $run: the sender failed: $(cat "$work/sender.log")"
    wait_for 10 sh -c "[ \"\$(grep -c '^Finished sample:' '$log')\" -gt $before ]" ||
        fail "$server, run $run: no report: $(tail -c 500 "$log")"
    late=$(sed -n 's/.* \([0-9]*\) late, \([0-9]*\) xruns.*/\1/p' "$work/sender.log")
    xruns=$(sed -n 's/.* \([0-9]*\) late, \([0-9]*\) xruns.*/\2/p' "$work/sender.log")
    [ -n "$xruns" ] || fail "$server, run $run: the sender said: $(cat "$work/sender.log")"
    spacing=$(awk -v notes="$notes" '$1 == "note" { if (n++ && $2 - prev != 24000) off++; prev = $2 }
        END { print (n == notes && !off) ? "exact" : "off" }' "$work/sender.log")
    row="$row $(last 'Tick count') $(last 'Estimated BPM') $(last 'Average linear deviation') $spacing $late $xruns"
}
# stalls: RUNS runs on the server set up, with the program in a terminal.
stalls() {
    log=$work/$server.log
    rm -f "$work/keys"
    mkfifo "$work/keys"
    $client script -qfec "$pulmetra --terminal" "$log" <"$work/keys" >/dev/null 2>&1 &
    app=$!
    exec 3>"$work/keys"
    if ! wait_for 10 grep -q 'Ticks: 0' "$log" || ! wait_for 10 own_port; then
        # An older program may not join this server at all.
        echo "$server: the program did not join the server (no port Pulmetra:Pulmetra):" \
            "$(tr '\r' '\n' <"$log" | sed 's/\x1b\[[0-9;]*[A-Za-z]//g' | grep -v -e '^ *$' -e '^Script ' | tail -n 3 | tr '\n' ' ')" \
            >>"$work/notes"
        echo "$server none" >>"$work/results"
    else
        run=1
        while [ "$run" -le "$runs" ]; do
            freeze
            sleep "$stall_s"
            thaw
            row="$server $run"
            train
            train
            echo "$row" >>"$work/results"
            run=$((run + 1))
        done
    fi
    printf q >&3
    exec 3>&-
    wait "$app"
    app=""
}

: >"$work/results"
: >"$work/notes"

# --- jackd2, as bench/midi-precision.sh starts it; real time where the
# system allows it.
for rt_option in "" --no-realtime; do
    # shellcheck disable=SC2086 # an empty option is no option
    jackd $rt_option -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    jack_wait --wait --timeout 10 >/dev/null 2>&1 && break
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=""
done
[ -n "$jackd_pid" ] || fail "jackd cannot start"
server=jackd2
stalls
kill "$jackd_pid"
wait "$jackd_pid" 2>/dev/null
jackd_pid=""

# --- PipeWire.
pw_session_start "$work/pipewire" 1024 || fail "PipeWire: $pw_session_why"
client=$pw_jack
freeze() { pw_session_freeze; }
thaw() { pw_session_continue; }
server=PipeWire
stalls
pw_session_stop

echo "$notes notes 24,000 frames apart right after each ${stall_s}-s stall, then $notes more after its" \
    "report (120.00 BPM, 0 ms: the truth); jackd2 dummy at 1,024 frames, PipeWire" \
    "$(pipewire --version 2>/dev/null | sed -n 's/^Linked with libpipewire \([0-9.]*\).*/\1/p')" \
    "at a quantum of 1,024, 48 kHz; program: $pulmetra"
echo "| server | run | 1st: ticks | BPM | linear dev. | as sent | late | xruns | 2nd: ticks | BPM | linear dev. | as sent | late | xruns |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
awk '$2 != "none" { printf "| %s | %s | %s | %s | %s ms | %s | %s | %s | %s | %s | %s ms | %s | %s | %s |\n",
    $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14 }' "$work/results"
[ -s "$work/notes" ] && { echo && cat "$work/notes"; }
echo
awk -v notes="$notes" -v runs="$runs" '
    function met(at) { return $(at) == notes && $(at + 1) == "120.00" && $(at + 2) == 0 }
    function clean(at) { return $(at + 3) == "exact" && $(at + 4) == 0 && $(at + 5) == 0 }
    { if (!($1 in order)) { order[$1] = ++servers; name[servers] = $1 } }
    $2 == "none" { joined[$1] = "no"; next }
    { all[$1]++ }
    clean(3) { counted[$1]++; if (met(3)) good[$1]++ }
    clean(9) { counted2[$1]++; if (met(9)) good2[$1]++ }
    END {
        ok = servers == 2
        for (i = 1; i <= servers; i++) {
            s = name[i]
            if (joined[s] == "no") {
                printf "%s: MISSED: the program did not join the server; 0 of %d runs\n", s, runs
                tally = tally sprintf("%s%s: did not join", i > 1 ? ", " : "", s)
                ok = 0
                continue
            }
            tally = tally sprintf("%s%s: %d of %d", i > 1 ? ", " : "", s, good[s], counted[s])
            printf "%s: first train after the stall: goal (%d ticks, 120.00 BPM, linear deviation 0 ms) met in %d of %d runs without an xrun (%d runs)\n",
                s, notes, good[s], counted[s], all[s]
            printf "%s: second train: the same met in %d of %d runs without an xrun\n",
                s, good2[s], counted2[s]
            if (!(counted[s] > 0 && good[s] == counted[s])) ok = 0
        }
        if (ok) { printf "verdict: goal met (%s)\n", tally; exit 0 }
        printf "verdict: MISSED (%s)\n", tally
        exit 1
    }' "$work/results"
