#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end tap precision of the real window under Xvfb and xfwm4, with busy
# loops (`yes >/dev/null`) holding the cores. Each run sends 32 taps 500 ms
# apart through XTEST (build/bench/tap-sender), waits for the sample to end,
# copies the report area as a user would (Tab, Ctrl+A, Ctrl+C, read with
# xclip) and sets the window's report beside the X server's own time stamps
# of the presses. The variants, in this order:
#   keys    "t" with the focus on the Tick button, the report area empty at first
#   mouse   clicks on the Tick button, held 40 and 140 ms in turn
#   filled  "t" again, once the report area holds LINES more report lines
#   fresh   "t" into a window started anew for every run, the taps starting
#           as soon as it is shown and has the focus, without the Shift tap
#           below: RUNS runs on a quiet machine (rows "quiet"), then RUNS
#           with the busy loops (rows "loaded"); not in the default list
# Goal: in every run the window's length and its linear deviation are each
# within 1 ms of what the server's time stamps give; in a fresh run, also
# the first tap within 300 ms of the window being shown.
#
# Usage: bench/tap-precision.sh [-r RUNS] [-b BUSY] [-l LINES] [-v VARIANTS] [BUILD_DIR]
#   RUNS per variant (default 10); BUSY loops (default 2); LINES (default
#   10000); VARIANTS a comma-separated list of keys, mouse, filled and fresh
#   (default keys,mouse,filled).
#   BUILD_DIR (default: build) holds pulmetra and bench/tap-sender and
#   bench/clock-shift.so; PULMETRA=path measures another program (a saved
#   build, say) with the same sender.
# Prints one line per run, then a verdict; exits 0 when the goal is met, 1
# when it is missed or the set-up fails, 2 on a usage error. Takes about
# 20 s a run and 4 minutes for the filling: 15 minutes as it stands; -v fresh
# about 7 minutes.
#
# Runs in an X session of its own (tests/support/x-session.sh).
#
# Filling: the program runs with bench/clock-shift.so preloaded, which moves
# its wall clock forward by 2.1 s after each filling sample of two taps, so
# that samples end without the two-second wait. The measured runs come 22 s
# after the last of these steps, and the clock then runs at its true rate.
set -eu
[ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/../tests/support/x-session.sh" --wm -- sh "$0" "$@"

runs=10
busy=2
lines=10000
variants=keys,mouse,filled
usage() {
    echo "usage: $0 [-r RUNS] [-b BUSY] [-l LINES] [-v keys,mouse,filled,fresh] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:b:l:v: option; do
    case $option in
    r) runs=$OPTARG ;;
    b) busy=$OPTARG ;;
    l) lines=$OPTARG ;;
    v) variants=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
for variant in $(echo "$variants" | tr , ' '); do
    case $variant in
    keys | mouse | filled | fresh) ;;
    *) usage ;;
    esac
done
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
tapper=$build/bench/tap-sender
clock_shift=$(realpath "$build/bench/clock-shift.so" 2>/dev/null || echo "$build/bench/clock-shift.so")
taps=32
interval_ms=500
# A filling sample: two taps, then the clock moves on past the gap.
fill_step_ms=2100
lines_per_report=9

for file in "$pulmetra" "$tapper" "$clock_shift"; do
    [ -e "$file" ] || {
        echo "$0: $file is missing; build the targets pulmetra, tap-sender and clock-shift" >&2
        exit 1
    }
done
for tool in xdotool xclip xprop yes; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed" >&2
        exit 1
    }
done

work=$(mktemp -d)
app_pid=""
fresh_pid=""
busy_pids=""
# stop PID: ends the process, killing it if it has not gone after 5 s.
stop() {
    [ -n "$1" ] || return 0
    kill "$1" 2>/dev/null || return 0
    tries=50
    while kill -0 "$1" 2>/dev/null && [ "$tries" -gt 0 ]; do
        sleep 0.1
        tries=$((tries - 1))
    done
    kill -9 "$1" 2>/dev/null || true
}
# The busy loops and the program; x-session.sh ends the window manager and
# the display.
cleanup() {
    stop_busy
    stop "$fresh_pid"
    stop "$app_pid"
    rm -rf "$work"
}
# start_busy: the busy loops, where they are not running yet.
start_busy() {
    [ -z "$busy_pids" ] || return 0
    i=0
    while [ "$i" -lt "$busy" ]; do
        yes >/dev/null &
        busy_pids="$busy_pids $!"
        i=$((i + 1))
    done
}
stop_busy() {
    for pid in $busy_pids; do
        stop "$pid"
    done
    busy_pids=""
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

# xdo ARGUMENT...: xdotool, given up on after 10 s
xdo() { timeout 10 xdotool "$@"; }

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
    tries=$(($1 * 10))
    shift
    until timeout 5 "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

export LC_ALL=C NO_AT_BRIDGE=1
unset QT_QPA_PLATFORM

shift_file=$work/clock-shift
shift_ms=0
# set_shift MS: the program's wall clock runs MS ahead from now on.
set_shift() {
    printf '%-31s\n' "$1" | dd of="$shift_file" conv=notrunc status=none
}
# start_window: the window that the variants but fresh share, and the busy
# loops; once.
window=""
start_window() {
    [ -z "$window" ] || return 0
    set_shift 0
    PULMETRA_CLOCK_SHIFT_FILE=$shift_file LD_PRELOAD=$clock_shift \
        "$pulmetra" >"$work/pulmetra.log" 2>&1 &
    app_pid=$!
    wait_for 20 xdotool search --onlyvisible --name '^Pulmetra$' || fail "no window named Pulmetra"
    window=$(xdo search --onlyvisible --name '^Pulmetra$' | head -n 1)
    wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
    wait_for 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED" ||
        fail "the window does not get the focus"
    # The first key from the XTEST device makes the server switch the core
    # keyboard's source device, and Qt then reloads the keymap (tens of round
    # trips) before it handles that key. A real keyboard does this once, on its
    # first key after another device's; a Shift tap here takes it out of the
    # measurement, and through Qt's key handling once.
    xdo key shift

    start_busy
    # Let the window settle before the first tap.
    sleep 1
}

# copy_report: the report area's text, copied as a user would, into $work/reports.txt
copy_report() {
    xdo key Tab
    xdo key ctrl+a ctrl+c
    sleep 0.3
    timeout 10 xclip -o -selection clipboard >"$work/reports.txt" 2>"$work/xclip.log" ||
        fail "nothing on the clipboard"
    # Back to the Tick button for the next run.
    xdo key shift+Tab
    sleep 0.5
}
reports_shown() { grep -c '^Finished sample:' "$work/reports.txt" || true; }

# field NAME: the number after "NAME: " in the last report
field() { sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" "$work/last.txt"; }
# sent NAME: the number after "NAME " in the sender's summary of the server's stamps
sent() { sed -n "s/.*as the server took them:.* $1 \([0-9.]*\).*/\1/p" "$work/sender.log"; }

reports=0
: >"$work/results"
# measure VARIANT: RUNS runs of 32 taps, each a line of $work/results
measure() {
    run=1
    while [ "$run" -le "$runs" ]; do
        if [ "$1" = mouse ]; then
            # The middle of the Tick button (8, 8, 75 x 25).
            xdo mousemove --window "$window" 45 20
            sender_options="--mouse --hold-ms 40,140"
        else
            sender_options="--key t --hold-ms 40"
        fi
        # shellcheck disable=SC2086 # the options are words
        timeout 60 "$tapper" --count "$taps" --interval-ms "$interval_ms" $sender_options \
            2>"$work/sender.log" || fail "the sender failed"
        # The sample ends in the first poll (every 100 ms) 2 s after the last tap.
        sleep 2.5
        kill -0 "$app_pid" 2>/dev/null || fail "pulmetra exited"
        copy_report
        reports=$((reports + 1))
        # A stale clipboard cannot pass for this run's.
        [ "$(reports_shown)" -eq "$reports" ] ||
            fail "$1, run $run: $(reports_shown) reports in the report area, not $reports"
        # The last report: the lines after the last "Finished sample:".
        awk '/^Finished sample:/ { n = 0; next } { line[++n] = $0 }
            END { for (i = 1; i <= n; i++) print line[i] }' "$work/reports.txt" >"$work/last.txt"
        count=$(field "Tick count")
        [ "$count" = "$taps" ] || fail "$1, run $run: the report counts '$count' ticks, not $taps:
$(cat "$work/last.txt")"
        server_length=$(sent length)
        server_linear=$(sent linear)
        [ -n "$server_length" ] && [ -n "$server_linear" ] ||
            fail "$1, run $run: the sender saw no server time stamps"
        echo "$1 $run $server_length $(field Length) $server_linear \
$(field "Average linear deviation")" >>"$work/results"
        run=$((run + 1))
    done
}

# fill: adds at least $lines report lines, two taps a sample.
fill() {
    target=$((reports + (lines + lines_per_report - 1) / lines_per_report))
    while [ "$reports" -lt "$target" ]; do
        sample=$reports
        while [ "$sample" -lt "$target" ]; do
            timeout 10 "$tapper" --count 2 --interval-ms 20 --hold-ms 5 2>"$work/sender.log" ||
                fail "the sender failed"
            shift_ms=$((shift_ms + fill_step_ms))
            set_shift "$shift_ms"
            # The next poll, within 100 ms, ends the sample.
            sleep 0.15
            sample=$((sample + 1))
        done
        sleep 0.5
        copy_report
        # A sample that a late poll left open took the next one's taps.
        reports=$(reports_shown)
    done
    filled_lines=$(wc -l <"$work/reports.txt")
    # The window follows a step of the wall clock forward once 20 seconds
    # with input events have passed since: a real clock steps rarely, this
    # one did at every filling sample. The pointer moves over the report
    # area once a second meanwhile.
    second=0
    while [ "$second" -lt 22 ]; do
        xdo mousemove --window "$window" $((140 + second % 2)) 300
        sleep 1
        second=$((second + 1))
    done
}

# fresh_run LABEL RUN: one run of $taps taps into a window of its own, from
# the moment it is shown and has the focus; a line of $work/results.
fresh_run() {
    "$pulmetra" >"$work/fresh.log" 2>&1 &
    fresh_pid=$!
    timeout 60 "$tapper" --after-window Pulmetra --count "$taps" --interval-ms "$interval_ms" \
        --key t --hold-ms 40 2>"$work/sender.log" || fail "$1, run $2: the sender failed"
    kill -0 "$fresh_pid" 2>/dev/null || fail "$1, run $2: pulmetra exited"
    # The report, once the sample has ended, copied as a user would.
    xdo key Tab
    tries=300
    until fresh_report; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "$1, run $2: no report in the report area"
        sleep 0.1
    done
    stop "$fresh_pid"
    fresh_pid=""
    awk '/^Finished sample:/ { n = 0; next } { line[++n] = $0 }
        END { for (i = 1; i <= n; i++) print line[i] }' "$work/reports.txt" >"$work/last.txt"
    count=$(field "Tick count")
    [ "$count" = "$taps" ] || fail "$1, run $2: the report counts '$count' ticks, not $taps:
$(cat "$work/last.txt")"
    shown=$(sed -n 's/.*first press \([0-9.]*\) ms after the window was shown.*/\1/p' \
        "$work/sender.log")
    [ -n "$shown" ] || fail "$1, run $2: the sender did not see the window shown"
    echo "$1 $2 $(sent length) $(field Length) $(sent linear) \
$(field "Average linear deviation") $shown" >>"$work/results"
}
# fresh_report: the report area (it has the focus) shows a report.
fresh_report() {
    xdo key ctrl+a ctrl+c &&
        timeout 10 xclip -o -selection clipboard >"$work/reports.txt" 2>"$work/xclip.log" &&
        grep -q '^Finished sample:' "$work/reports.txt"
}
# fresh_runs LOAD: RUNS fresh runs under that name
fresh_runs() {
    run=1
    while [ "$run" -le "$runs" ]; do
        fresh_run "$1" "$run"
        run=$((run + 1))
    done
}
# fresh: RUNS fresh runs on a quiet machine, then RUNS with the busy loops.
fresh() {
    stop_busy
    fresh_runs quiet
    start_busy
    fresh_runs loaded
}

started=$(date +%s)
for variant in $(echo "$variants" | tr , ' '); do
    if [ "$variant" = fresh ]; then
        fresh
        continue
    fi
    start_window
    [ "$variant" = filled ] && fill
    measure "$variant"
done

echo "$taps taps ${interval_ms} ms apart, $busy busy loops, $runs runs a variant; $pulmetra"
[ -n "${filled_lines:-}" ] && echo "filled: after $filled_lines lines in the report area"
awk '
function abs(x) { return x < 0 ? -x : x }
BEGIN {
    printf "%-7s %3s  %-23s  %-23s  %s\n", "", "", "length (ms)", "linear deviation (ms)", ""
    printf "%-7s %3s  %6s %6s %9s  %6s %6s %9s  %s\n", "variant", "run", "server", "window",
        "window-s", "server", "window", "window-s", "ok"
}
{
    length_error = $4 - $3; linear_error = $6 - $5
    ok = abs(length_error) <= 1 && abs(linear_error) <= 1
    # A fresh run: how long after the window was shown its first tap came.
    shown = NF >= 7 ? sprintf("  first tap %.0f ms after shown", $7) : ""
    if (NF >= 7 && $7 > 300) ok = 0
    printf "%-7s %3d  %6d %6d %+9d  %6d %6d %+9d  %s%s\n", $1, $2, $3, $4, length_error, $5, $6,
        linear_error, ok ? "yes" : "NO", shown
    runs[$1]++
    if (!ok) missed[$1]++
    if (abs(length_error) > worst_length[$1]) worst_length[$1] = abs(length_error)
    if (abs(linear_error) > worst_linear[$1]) worst_linear[$1] = abs(linear_error)
    if (!($1 in order)) { order[$1] = ++variants; name[variants] = $1 }
    if (NF >= 7) fresh = 1
}
END {
    all = 1
    for (i = 1; i <= variants; i++) {
        v = name[i]
        printf "%-7s worst: length %d ms, linear deviation %d ms off the server; %d of %d runs missed\n",
            v, worst_length[v], worst_linear[v], missed[v], runs[v]
        if (missed[v]) all = 0
    }
    printf "Goal (length and linear deviation within 1 ms of the server'"'"'s, every run%s): %s\n",
        fresh ? "; a fresh run'"'"'s first tap within 300 ms of the window shown" : "",
        all ? "met" : "MISSED"
    exit all ? 0 : 1
}' "$work/results" && status=0 || status=1
echo "took $(($(date +%s) - started)) s"
exit "$status"
