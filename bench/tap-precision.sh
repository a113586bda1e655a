#!/bin/sh
# End-to-end tap precision of the real window: under Xvfb and xfwm4, taps
# "t" 32 times exactly 500 ms apart (120 BPM) with the focus on the Tick
# button, waits for the sample to end, copies the report area as a user
# would (Tab, Ctrl+A, Ctrl+C, read with xclip) and prints the BPM error and
# the three deviations. Goal: linear deviation <= 1 ms, BPM within 0.05.
#
# Usage: bench/tap-precision.sh [-r RUNS] [-s xtest|xdotool] [BUILD_DIR]
#   BUILD_DIR (default: build) holds pulmetra and bench/tap-sender;
#   PULMETRA=path overrides the program. The taps keep absolute deadlines
#   either way: "xtest" (the default) sends them itself through the XTEST
#   extension; "xdotool" has a single running `xdotool -` send them, paced
#   by tap-sender. Runs in an X session of its own (tests/support/x-session.sh).
set -eu
[ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/../tests/support/x-session.sh" --wm -- sh "$0" "$@"

runs=3
sender=xtest
while getopts r:s: option; do
    case $option in
    r) runs=$OPTARG ;;
    s) sender=$OPTARG ;;
    *)
        echo "usage: $0 [-r RUNS] [-s xtest|xdotool] [BUILD_DIR]" >&2
        exit 2
        ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
tapper=$build/bench/tap-sender
taps=32
interval_ms=500

case $sender in
xtest | xdotool) ;;
*)
    echo "$0: the sender is xtest or xdotool, not $sender" >&2
    exit 2
    ;;
esac
for file in "$pulmetra" "$tapper"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build the targets pulmetra and tap-sender" >&2
        exit 2
    }
done
for tool in xdotool xclip xprop; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed" >&2
        exit 2
    }
done

work=$(mktemp -d)
app_pid=""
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
# The program; x-session.sh ends the window manager and the display.
cleanup() {
    stop "$app_pid"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "$0: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && cat "$log"; } >&2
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
# Let the window settle before the first tap.
sleep 1

# send_taps: the 32 taps on the focused Tick button
send_taps() {
    if [ "$sender" = xtest ]; then
        timeout 60 "$tapper" --count "$taps" --interval-ms "$interval_ms" \
            2>"$work/sender.log"
    else
        timeout 60 "$tapper" --xdotool --count "$taps" --interval-ms "$interval_ms" \
            2>"$work/sender.log" | timeout 60 xdotool - >>"$work/xdotool.log" 2>&1
    fi
}

# copy_report: the report area's text, copied as a user would, into $work/reports.txt
copy_report() {
    xdo key Tab
    xdo key ctrl+a ctrl+c
    sleep 0.3
    timeout 5 xclip -o -selection clipboard >"$work/reports.txt" 2>"$work/xclip.log" ||
        fail "nothing on the clipboard"
    # Back to the Tick button for the next run.
    xdo key shift+Tab
    sleep 0.5
}

# field NAME: the number after "NAME: " in the last report
field() { sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" "$work/last.txt"; }
# sent NAME: the number after "NAME " in the sender's summary, or "-"
sent() {
    value=$(sed -n "s/.* $1 \([0-9.]*\).*/\1/p" "$work/sender.log" | head -n 1)
    echo "${value:--}"
}

: >"$work/results"
run=1
while [ "$run" -le "$runs" ]; do
    send_taps || fail "the sender failed"
    # The sample ends in the first poll (every 100 ms) 2 s after the last tap.
    sleep 2.5
    kill -0 "$app_pid" 2>/dev/null || fail "pulmetra exited"
    copy_report
    # One report per run so far: a stale clipboard cannot pass for this run's.
    reports=$(grep -c '^Finished sample:' "$work/reports.txt" || true)
    [ "$reports" -eq "$run" ] || fail "run $run: $reports reports in the report area"
    # The last report: the lines after the last "Finished sample:".
    awk '/^Finished sample:/ { n = 0; next } { line[++n] = $0 }
        END { for (i = 1; i <= n; i++) print line[i] }' "$work/reports.txt" >"$work/last.txt"
    count=$(field "Tick count")
    [ "$count" = "$taps" ] || fail "run $run: the report counts '$count' ticks, not $taps:
$(cat "$work/last.txt")"
    # The program's figures, then the input's as the X server took it.
    echo "$(field Length) $(field "Estimated BPM") $(field "Average square deviation") \
$(field "Average linear deviation") $(field "Average absolute deviation") \
$(sent BPM) $(sent linear) $(sent within)" >>"$work/results"
    run=$((run + 1))
done

echo "$taps taps ${interval_ms} ms apart (120.00 BPM), sender: $sender"
awk -v taps="$taps" -v interval="$interval_ms" '
function median(a, n,    i, j, t, b) {
    for (i = 1; i <= n; i++) b[i] = a[i]
    for (i = 2; i <= n; i++)
        for (j = i; j > 1 && b[j - 1] > b[j]; j--) { t = b[j]; b[j] = b[j - 1]; b[j - 1] = t }
    return n % 2 ? b[(n + 1) / 2] : (b[n / 2] + b[n / 2 + 1]) / 2
}
{
    printf "  run %d: length %d ms (%+d), BPM %.2f (error %+.2f), deviations: square %d ms, linear %d ms, absolute %d ms\n",
        NR, $1, $1 - (taps - 1) * interval, $2, $2 - 120, $3, $4, $5
    # A run whose taps reached the X server unevenly says nothing of the
    # program; a millisecond of rounding in the server time stamps is even.
    even = 1
    if ($6 != "-") {
        printf "         input as the X server took it: BPM %.2f, linear deviation %d ms (latest seen back %.1f ms after its deadline)\n",
            $6, $7, $8
        even = ($7 == 0 && ($6 - 120) * ($6 - 120) <= 0.01 * 0.01 + 1e-9)
        if (!even) print "         (uneven input: left out of the verdict)"
    } else if ($8 != "-") {
        printf "         taps written to xdotool up to %.1f ms after their deadlines\n", $8
    }
    if (even) {
        n++
        error[n] = $2 - 120; square[n] = $3; linear[n] = $4; absolute[n] = $5
    }
}
END {
    left_out = NR - n
    if (n == 0) {
        print "No run had even input: the machine is too busy"
        exit 1
    }
    printf "Median of %d runs%s: BPM error %+.2f, deviations: square %g ms, linear %g ms, absolute %g ms\n",
        n, left_out ? " with even input" : "", median(error, n), median(square, n),
        median(linear, n), median(absolute, n)
    worst_e = 0; worst_l = 0
    for (i = 1; i <= n; i++) {
        if (error[i] * error[i] > worst_e * worst_e) worst_e = error[i]
        if (linear[i] > worst_l) worst_l = linear[i]
    }
    printf "Worst of them: BPM error %+.2f, linear deviation %d ms\n", worst_e, worst_l
    printf "Goal (linear deviation <= 1 ms, BPM within 0.05 of 120.00), every run: %s\n",
        (worst_l <= 1 && worst_e * worst_e <= 0.05 * 0.05 + 1e-9) ? "met" : "MISSED"
}' "$work/results"
