#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tap precision of the Windows program's window under Wine, Xvfb
# and xfwm4, with busy loops (`yes >/dev/null`) holding the cores. Each run
# sends 32 taps 500 ms apart through XTEST (tap-sender, from the Linux
# build), waits for the sample to end, copies the report area as a user
# would (Tab, Ctrl+A, Ctrl+C, read with xclip) and sets the window's report
# beside the X server's own time stamps of the presses. Wine turns the
# server's event times into the messages' times, which the window maps to
# its clock.
# Goal: in every run the window's length and its linear deviation are each
# within 1 ms of what the server's time stamps give.
#
# Usage: bench/wine-tap-precision.sh [-r RUNS] [-b BUSY] PULMETRA_EXE TAP_SENDER
#   RUNS (default 10); BUSY loops (default 2).
# Prints one line per run, then a verdict; exits 0 when the goal is met, 1
# when it is missed or the set-up fails, 2 on a usage error. About 20 s a
# run, and a Wine prefix booted first (tests/win32/wine-x-session.sh).
set -eu
[ -n "${WINEPREFIX:-}" ] && [ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/../tests/win32/wine-x-session.sh" sh "$0" "$@"

runs=10
busy=2
usage() {
    echo "usage: $0 [-r RUNS] [-b BUSY] PULMETRA_EXE TAP_SENDER" >&2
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
[ $# -eq 2 ] || usage
exe=$1
tapper=$2
taps=32
interval_ms=500

for file in "$exe" "$tapper"; do
    [ -e "$file" ] || {
        echo "$0: $file is missing; build pulmetra.exe (scripts/build-windows) and tap-sender" >&2
        exit 1
    }
done
for tool in wine xdotool xclip xprop yes; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed" >&2
        exit 1
    }
done

work=$(mktemp -d)
app_pid=""
busy_pids=""
cleanup() {
    for pid in $busy_pids $app_pid; do
        kill "$pid" 2>/dev/null || true
    done
    wait
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "$0: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -n 20 "$log"; } >&2
    done
    exit 1
}

xdo() { timeout 10 xdotool "$@"; }
. "$(dirname "$0")/../tests/support/wait-for.sh"

export LC_ALL=C
wine "$exe" >"$work/pulmetra.log" 2>&1 &
app_pid=$!
wait_for 60 xdotool search --onlyvisible --name '^Pulmetra$' || fail "no window named Pulmetra"
window=$(xdo search --onlyvisible --name '^Pulmetra$' | head -n 1)
wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
wait_for 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED" ||
    fail "the window does not get the focus"
# Wine sets its message clock beside the X server's at the first input event
# it handles (tests/win32/window-end-to-end.sh): the pointer crosses the
# window and Shift goes down first, as a user's would.
xdo mousemove --window "$window" 150 300 mousemove --window "$window" 151 301
xdo key shift
i=0
while [ "$i" -lt "$busy" ]; do
    yes >/dev/null &
    busy_pids="$busy_pids $!"
    i=$((i + 1))
done
sleep 1

# copy_report: the report area's text, copied as a user would, into
# $work/reports.txt; then back to the Tick button.
copy_report() {
    xdo key Tab
    xdo key ctrl+a ctrl+c
    sleep 0.3
    timeout 10 xclip -o -selection clipboard 2>"$work/xclip.log" | tr -d '\r' >"$work/reports.txt" ||
        fail "nothing on the clipboard"
    xdo key shift+Tab
    sleep 0.5
}
field() { sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" "$work/last.txt"; }
sent() { sed -n "s/.*as the server took them:.* $1 \([0-9.]*\).*/\1/p" "$work/sender.log"; }

: >"$work/results"
started=$(date +%s)
run=1
while [ "$run" -le "$runs" ]; do
    timeout 60 "$tapper" --count "$taps" --interval-ms "$interval_ms" --key t --hold-ms 40 \
        2>"$work/sender.log" || fail "the sender failed"
    # The sample ends in the first poll (every 100 ms) 2 s after the last tap.
    sleep 2.5
    kill -0 "$app_pid" 2>/dev/null || fail "pulmetra exited"
    copy_report
    # A stale clipboard cannot pass for this run's.
    [ "$(grep -c '^Finished sample:' "$work/reports.txt")" -eq "$run" ] ||
        fail "run $run: not $run reports in the report area"
    awk '/^Finished sample:/ { n = 0; next } { line[++n] = $0 }
        END { for (i = 1; i <= n; i++) print line[i] }' "$work/reports.txt" >"$work/last.txt"
    count=$(field "Tick count")
    [ "$count" = "$taps" ] || fail "run $run: the report counts '$count' ticks, not $taps"
    echo "$run $(sent length) $(field Length) $(sent linear) $(field "Average linear deviation")" \
        >>"$work/results"
    run=$((run + 1))
done

echo "$taps taps ${interval_ms} ms apart under Wine, $busy busy loops, $runs runs; $exe"
awk '
function abs(x) { return x < 0 ? -x : x }
BEGIN {
    printf "%3s  %-23s  %-23s  %s\n", "", "length (ms)", "linear deviation (ms)", ""
    printf "%3s  %6s %6s %9s  %6s %6s %9s  %s\n", "run", "server", "window", "window-s",
        "server", "window", "window-s", "ok"
    all = 1
}
{
    length_error = $3 - $2; linear_error = $5 - $4
    ok = abs(length_error) <= 1 && abs(linear_error) <= 1
    printf "%3d  %6d %6d %+9d  %6d %6d %+9d  %s\n", $1, $2, $3, length_error, $4, $5,
        linear_error, ok ? "yes" : "NO"
    if (!ok) { all = 0; missed++ }
    if (abs(length_error) > worst_length) worst_length = abs(length_error)
    if (abs(linear_error) > worst_linear) worst_linear = abs(linear_error)
    runs++
}
END {
    printf "worst: length %d ms, linear deviation %d ms off the server; %d of %d runs missed\n",
        worst_length, worst_linear, missed, runs
    printf "Goal (length and linear deviation within 1 ms of the server'"'"'s, every run): %s\n",
        all ? "met" : "MISSED"
    exit all ? 0 : 1
}' "$work/results" && status=0 || status=1
echo "took $(($(date +%s) - started)) s"
exit "$status"
