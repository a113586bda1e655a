#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The first tap of a fresh window on Wayland: each run starts the real window
# under a private headless Sway and taps T 32 times 500 ms apart through a
# virtual keyboard (build/bench/wayland-tap-sender), starting as soon as Sway
# says the window has the focus. The sender stamps each press with the
# monotonic clock, as a real keyboard's events are stamped, and Sway passes
# the stamps on: they are the truth. The report is copied as a user would
# (Tab, Ctrl+A, Ctrl+C, read with wl-paste) and set beside the sender's own
# measures of its stamps. RUNS runs on a quiet machine (rows "quiet"), then
# RUNS with BUSY busy loops (`yes >/dev/null`, rows "loaded").
# Goal: in every run the window's length and its linear deviation are each
# within 1 ms of what the stamps give, and the first tap came within 300 ms
# of the window being shown.
#
# Usage: bench/wayland-tap-precision.sh [-r RUNS] [-b BUSY] [BUILD_DIR]
#   RUNS per load (default 10); BUSY loops (default 2). BUILD_DIR (default:
#   build) holds pulmetra and bench/wayland-tap-sender; PULMETRA=path
#   measures another program (a saved build, say) with the same sender.
# Prints one line per run, then a verdict; exits 0 when the goal is met, 1
# when it is missed or the set-up fails, 2 on a usage error. About 20 s a
# run: 7 minutes as it stands.
#
# Sway will not run as root: as root, it runs as nobody, in a runtime
# folder of its own that root's clients can still reach.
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
pulmetra=${PULMETRA:-$build/pulmetra}
sender=$build/bench/wayland-tap-sender
taps=32
interval_ms=500

for file in "$pulmetra" "$sender"; do
    [ -e "$file" ] || {
        echo "$0: $file is missing; build the targets pulmetra and wayland-tap-sender" >&2
        exit 1
    }
done
for tool in sway swaymsg wl-paste yes; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed (Debian packages sway, wl-clipboard)" >&2
        exit 1
    }
done

work=$(mktemp -d)
runtime=$work/runtime
mkdir -m 700 "$runtime"
sway_pid=""
app_pid=""
busy_pids=""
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
stop_busy() {
    for pid in $busy_pids; do
        stop "$pid"
    done
    busy_pids=""
}
cleanup() {
    stop_busy
    stop "$app_pid"
    stop "$sway_pid"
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

printf 'output HEADLESS-1 resolution 1280x1024\n' >"$work/sway.config"
chmod 644 "$work/sway.config"
as_user=""
if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work"
    chown nobody "$runtime"
    as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
# shellcheck disable=SC2086 # the prefix is words
env -i PATH="$PATH" HOME="$runtime" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 $as_user sway -c "$work/sway.config" \
    >"$work/sway.log" 2>&1 &
sway_pid=$!
tries=100
until ls "$runtime"/sway-ipc.*.sock >/dev/null 2>&1 && [ -S "$runtime/wayland-1" ]; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] && kill -0 "$sway_pid" 2>/dev/null || fail "Sway did not start"
    sleep 0.1
done
export XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-1 QT_QPA_PLATFORM=wayland LC_ALL=C
SWAYSOCK=$(ls "$runtime"/sway-ipc.*.sock)
export SWAYSOCK
unset DISPLAY

# field NAME: the number after "NAME: " in the report
field() { sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" "$work/reports.txt"; }
# sent NAME: the number after "NAME " in the sender's measures of its stamps
sent() { sed -n "s/.*as the compositor got them:.* $1 \([0-9.]*\).*/\1/p" "$work/sender.log"; }

: >"$work/results"
# fresh_run LABEL RUN: one run into a window of its own; a line of $work/results.
fresh_run() {
    # The sender waits for Sway's word that a window has the focus. The
    # watcher ends at the next window event after that, at the latest when
    # the window closes.
    rm -f "$work/focus"
    mkfifo "$work/focus"
    timeout 60 "$sender" --on-line --count "$taps" --interval-ms "$interval_ms" \
        <"$work/focus" 2>"$work/sender.log" &
    sender_pid=$!
    timeout 60 swaymsg -r -t subscribe -m '["window"]' 2>"$work/swaymsg.log" |
        grep -m 1 --line-buffered '"change": *"focus"' >"$work/focus" &
    # Subscribed before the window can show.
    sleep 0.3
    "$pulmetra" >"$work/pulmetra.log" 2>&1 &
    app_pid=$!
    wait "$sender_pid" || fail "$1, run $2: the sender failed"
    kill -0 "$app_pid" 2>/dev/null || fail "$1, run $2: pulmetra exited"
    # The report, once the sample has ended, copied as a user would. A Tab
    # that Qt took before the new keyboard's keymap may be lost, so every
    # other try tabs again: the focus goes round the button and the area.
    tries=0
    while :; do
        tab=""
        [ $((tries % 2)) -eq 0 ] && tab=--tab
        # shellcheck disable=SC2086 # no option is an empty word
        if "$sender" --copy $tab && sleep 0.1 &&
            timeout 5 wl-paste --no-newline >"$work/reports.txt" 2>/dev/null &&
            grep -q '^Finished sample:' "$work/reports.txt"; then
            break
        fi
        tries=$((tries + 1))
        [ "$tries" -lt 150 ] || fail "$1, run $2: no report in the report area"
        sleep 0.2
    done
    stop "$app_pid"
    app_pid=""
    count=$(field "Tick count")
    [ "$count" = "$taps" ] || fail "$1, run $2: the report counts '$count' ticks, not $taps:
$(cat "$work/reports.txt")"
    shown=$(sed -n 's/.*first press \([0-9.]*\) ms after the window was shown.*/\1/p' \
        "$work/sender.log")
    echo "$1 $2 $(sent length) $(field Length) $(sent linear) \
$(field "Average linear deviation") $shown" >>"$work/results"
}
fresh_runs() {
    run=1
    while [ "$run" -le "$runs" ]; do
        fresh_run "$1" "$run"
        run=$((run + 1))
    done
}

started=$(date +%s)
fresh_runs quiet
i=0
while [ "$i" -lt "$busy" ]; do
    yes >/dev/null &
    busy_pids="$busy_pids $!"
    i=$((i + 1))
done
fresh_runs loaded
stop_busy

echo "$taps taps ${interval_ms} ms apart on Sway, $busy busy loops, $runs runs a load; $pulmetra"
awk '
function abs(x) { return x < 0 ? -x : x }
BEGIN {
    printf "%-7s %3s  %-23s  %-23s  %s\n", "", "", "length (ms)", "linear deviation (ms)", ""
    printf "%-7s %3s  %6s %6s %9s  %6s %6s %9s  %s\n", "load", "run", "sent", "window",
        "window-s", "sent", "window", "window-s", "ok"
}
{
    length_error = $4 - $3; linear_error = $6 - $5
    ok = abs(length_error) <= 1 && abs(linear_error) <= 1 && $7 <= 300
    printf "%-7s %3d  %6d %6d %+9d  %6d %6d %+9d  %s  first tap %.0f ms after shown\n", $1, $2,
        $3, $4, length_error, $5, $6, linear_error, ok ? "yes" : "NO", $7
    runs[$1]++
    if (!ok) missed[$1]++
    if (!($1 in order)) { order[$1] = ++loads; name[loads] = $1 }
}
END {
    all = 1
    for (i = 1; i <= loads; i++) {
        printf "%-7s %d of %d runs missed\n", name[i], missed[name[i]], runs[name[i]]
        if (missed[name[i]]) all = 0
    }
    printf "Goal (length and linear deviation within 1 ms of the stamps sent, every run; the first tap within 300 ms of the window shown): %s\n",
        all ? "met" : "MISSED"
    exit all ? 0 : 1
}' "$work/results" && status=0 || status=1
echo "took $(($(date +%s) - started)) s"
exit "$status"
