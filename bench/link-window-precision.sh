#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The tempo and beats that the real window gives an Ableton Link session,
# against the X server's own time stamps of the presses, read by an
# independent peer. The window (pulmetra --link) under Xvfb and xfwm4;
# tap-sender presses "t" 32 times 500 ms apart through XTEST and writes the
# server's stamp of each press on the raw monotonic clock, which is Link's
# (the truth). Before each run link-peer, a peer of Ableton's library alone,
# joins and sets the session to 97.3 BPM; once the sample has ended it reads
# the session: its tempo, and how far each press lies from the nearest beat.
# RUNS runs on a quiet machine, then RUNS with two busy loops (yes >/dev/null).
#
# Link multicasts on every interface: all of it runs in a network namespace
# of its own with only lo up (exit 77 where none can be made), the X session
# inside it.
#
# Goal: in every run the peer's tempo is the server's stamps' BPM (within
# 0.01 BPM), and a beat lies within 1 ms of every press.
#
# Usage: bench/link-window-precision.sh [-r RUNS] [-b BUSY] [BUILD_DIR]
#   RUNS per load (default 10); BUSY loops (default 2). BUILD_DIR (default:
#   build) holds pulmetra, bench/tap-sender and tests/link/link-peer;
#   PULMETRA=path measures another program.
# Prints a Markdown table and a verdict; exits 0 when the goal is met, 1 when
# it is missed (with MISSED) or the set-up fails, 2 on a usage error, 77
# without a network namespace. About 22 s a run: 8 minutes with the defaults.
set -eu

runs=10
busy=2
usage() {
    echo "usage: $0 [-r RUNS] [-b BUSY] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:b: option; do
    case $option in
    r) runs=$OPTARG ;;
    b) busy=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
support=$(dirname "$0")/../tests/support
# Nothing below runs outside a network namespace with only lo up: the
# script starts itself again in one (unshare -n, in loopback-namespace.sh),
# or exits 77 where none can be made; the X session goes inside it.
namespace=$support/loopback-namespace.sh
sh "$namespace" --check || exec sh "$namespace" sh "$0" -r "$runs" -b "$busy" "$build"
[ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$support/x-session.sh" --wm -- sh "$0" -r "$runs" -b "$busy" "$build"

pulmetra=${PULMETRA:-$build/pulmetra}
tapper=$build/bench/tap-sender
peer=$build/tests/link/link-peer
taps=32
interval_ms=500
for file in "$pulmetra" "$tapper" "$peer"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build pulmetra, tap-sender and link-peer" >&2
        exit 2
    }
done

work=$(mktemp -d)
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
    stop_busy
    for pid in $peer_pid $app_pid; do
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

. "$support/wait-for.sh"
export LC_ALL=C NO_AT_BRIDGE=1
unset QT_QPA_PLATFORM

"$pulmetra" --link >"$work/pulmetra.log" 2>&1 &
app_pid=$!
wait_for 20 xdotool search --onlyvisible --name '^Pulmetra$' || fail "no window named Pulmetra"
window=$(xdotool search --onlyvisible --name '^Pulmetra$' | head -n 1)
wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
wait_for 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED" ||
    fail "the window does not get the focus"
# The first key from the XTEST device makes Qt reload the keymap; out of the
# measurement.
xdotool key shift
sleep 1

# sent NAME: the number after "NAME " in the sender's summary of the server's stamps
sent() { sed -n "s/.*as the server took them:.* $1 \([0-9.]*\).*/\1/p" "$work/sender.log"; }

: >"$work/results"
for load in 0 "$busy"; do
    i=0
    while [ "$i" -lt "$load" ]; do
        yes >/dev/null &
        busy_pids="$busy_pids $!"
        i=$((i + 1))
    done
    run=1
    while [ "$run" -le "$runs" ]; do
        rm -f "$work/presses"
        "$peer" expect --propose 97.3 --times "$work/presses" --timeout 60 \
            >"$work/expect.log" 2>&1 &
        peer_pid=$!
        wait_for 20 grep -q ' ready' "$work/expect.log" || fail "run $run: the peer did not join"
        timeout 60 "$tapper" --count "$taps" --interval-ms "$interval_ms" --key t --hold-ms 40 \
            --times "$work/presses" 2>"$work/sender.log" || fail "the sender failed"
        wait "$peer_pid" || true
        peer_pid=""
        kill -0 "$app_pid" 2>/dev/null || fail "pulmetra exited"
        result=$(sed -n 's/.* result //p' "$work/expect.log")
        [ -n "$result" ] || fail "load $load, run $run: the peer said: $(tail -n 2 "$work/expect.log")"
        fields=$(echo "$result" | awk '{ for (i = 1; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
            printf "%s %s %s %s", v["tempo"], v["worst_us"], v["mean_us"], v["late_us"] }')
        echo "$load $run $(wc -l <"$work/presses") $(sent BPM) $fields" >>"$work/results"
        run=$((run + 1))
    done
    stop_busy
done

echo "$taps presses of t ${interval_ms} ms apart through XTEST into the window; the truth: the" \
    "X server's stamps; the peer reads the session; program: $pulmetra"
echo "| busy loops | run | presses | BPM of the server's stamps | peer BPM | worst press off a beat | mean | presses after their beats (mean) |"
echo "|---|---|---|---|---|---|---|---|"
awk '{ printf "| %s | %s | %s | %s | %.4f | %.0f us | %.0f us | %+.0f us |\n",
           $1, $2, $3, $4, $5, $6, $7, $8 }' "$work/results"
echo
awk -v taps="$taps" '
    { all++; if ($3 == taps && $5 - $4 <= 0.01 && $4 - $5 <= 0.01 && $6 <= 1000) good++ }
    END {
        printf "Goal (the peer at the stamps'"'"' BPM within 0.01, a beat within 1 ms of every press) met in %d of %d runs\n",
            good, all
        if (good == all && all > 0) { print "Goal met"; exit 0 }
        print "MISSED"
        exit 1
    }' "$work/results"
