#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb and the xfwm4 window manager, with real key
# events from xdotool: the frame the window manager gives it, a few taps
# about 500 ms apart, a held key, Alt+T and Alt+Shift+T from the report area,
# mouse clicks held for different times, and the reports read back through
# the clipboard. Leaves a screenshot, screen.png, in OUT.
# Usage: window-end-to-end.sh PULMETRA OUT
set -u
# A display and a window manager of its own, whatever else runs.
[ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/../support/x-session.sh" --wm -- sh "$0" "$@"
bin=$1
out=$2

for tool in xdotool xclip xprop import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is not installed (scripts/setup installs it)"
        exit 1
    fi
done

rm -rf "$out"
mkdir -p "$out"
app=""
# The program; x-session.sh ends the window manager and the display.
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    wait
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    import -window root "$out/screen.png" 2>/dev/null
    echo "--- pulmetra's output:" >&2
    cat "$out/pulmetra.log" >&2 2>/dev/null
    exit 1
}

. "$(dirname "$0")/../support/wait-for.sh"

unset QT_QPA_PLATFORM
export LC_ALL=C NO_AT_BRIDGE=1

"$bin" >"$out/pulmetra.log" 2>&1 &
app=$!
wait_for 20 xdotool search --onlyvisible --name '^Pulmetra$' || fail "no window named Pulmetra"
window=$(xdotool search --onlyvisible --name '^Pulmetra$' | head -n 1)
wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
wait_for 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED" ||
    fail "the window does not get the focus"

# --- The frame: a title and a close box; no resizing, no minimising, no
# maximising.
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
echo "$hints" | grep -q "program specified minimum size: 272 by 503" ||
    fail "minimum size: $hints"
echo "$hints" | grep -q "program specified maximum size: 272 by 503" ||
    fail "maximum size: $hints"
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
for action in CLOSE MOVE; do
    echo "$actions" | grep -q "_NET_WM_ACTION_$action" || fail "cannot $action: $actions"
done
for action in RESIZE MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
    echo "$actions" | grep -q "_NET_WM_ACTION_$action" && fail "can $action: $actions"
done
xprop -id "$window" _NET_WM_ICON | grep -q "Icon (48 x 48)" || fail "no 48 x 48 window icon"
xprop -id "$window" _NET_WM_NAME | grep -q '= "Pulmetra"$' || fail "title"
# Asking the window manager to resize it changes nothing.
xdotool windowsize "$window" 400 700
sleep 0.5
size=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
[ "$size" = "272x503" ] || fail "resized to $size"

# --- Taps, about 500 ms apart, with the focus on the button.
now() { date +%s%3N; }
first=$(now)
for i in 1 2 3 4; do
    last=$(now)
    xdotool key t
    [ "$i" -lt 4 ] && sleep 0.5
done
tapped=$((last - first))
sleep 2.6 # the sample ends in the first poll 2 s after the last tap

# A key held for a second is one tap, whatever the keyboard repeats.
xdotool keydown t
sleep 1
xdotool keyup t
sleep 2.6

# The report area takes the focus; plain T no longer ticks there, Alt+T does,
# in either case, and a held Alt+T is one tap.
xdotool key Tab
xdotool key t
xdotool key alt+t
sleep 0.5
xdotool key alt+shift+t
sleep 0.5
xdotool keydown alt+t
sleep 1
xdotool keyup t
xdotool keyup alt
sleep 2.6

# Mouse clicks on the button 500 ms apart, held 50, 300 and 50 ms: they count
# at their presses, so the middle one is not 250 ms late.
xdotool mousemove --window "$window" 45 20
for hold_rest in 0.05:0.45 0.3:0.2 0.05:0.45; do
    xdotool mousedown 1
    sleep "${hold_rest%:*}"
    xdotool mouseup 1
    sleep "${hold_rest#*:}"
done
sleep 2.6

import -window root "$out/screen.png" || fail "no screenshot"

# --- The reports, copied from the report area (the clicks gave the button
# the focus).
xdotool key Tab
xdotool key ctrl+a ctrl+c
sleep 0.3
xclip -o -selection clipboard >"$out/reports.txt" 2>"$out/xclip.log" ||
    fail "nothing on the clipboard: $(cat "$out/xclip.log")"
echo "--- reports:"
cat "$out/reports.txt"
echo "---"

# check LINE-NUMBER PATTERN: the line matches the (extended) pattern.
check() {
    line=$(sed -n "$1p" "$out/reports.txt")
    echo "$line" | grep -Eqx "$2" || fail "line $1 is '$line', not /$2/"
}
# within LINE-NUMBER LOW HIGH: the line's first number lies in [LOW, HIGH].
within() {
    value=$(sed -n "$1p" "$out/reports.txt" | grep -Eo -- '-?[0-9]+(\.[0-9]+)?' | head -n 1)
    awk -v v="$value" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v != "" && v >= lo && v <= hi) }' ||
        fail "line $1: $value is not within $2 and $3"
}

[ "$(wc -l <"$out/reports.txt")" -ge 28 ] || fail "expected four reports"
deviation='Average (square|linear|absolute) deviation: -?[0-9]+ ms \(-?[0-9]+ %\)'
check 1 ''
check 2 'Finished sample:'
# The program's time stamps against the script's, give or take the time
# xdotool takes to start.
check 3 'Length: [0-9]+ ms'
within 3 $((tapped - 100)) $((tapped + 100))
check 4 'Tick count: 4'
check 5 'Estimated BPM: [0-9]+\.[0-9]{2}'
within 5 $((180000 / (tapped + 100))) $((180000 / (tapped - 100) + 1))
check 6 'Estimated tact: [0-9]+ ms'
within 6 $(((tapped - 100) / 3)) $(((tapped + 100) / 3 + 1))
for n in 7 8 9; do
    check $n "$deviation"
    within $n -60 60
done
check 10 ''
check 11 'Single stroke sample, ignoring.'
check 12 ''
check 13 'Finished sample:'
check 14 'Length: [0-9]+ ms'
within 14 950 1400
check 15 'Tick count: 3'
for n in 16 17; do
    check $n 'Estimated (BPM: [0-9]+\.[0-9]{2}|tact: [0-9]+ ms)'
done
for n in 18 19 20; do
    check $n "$deviation"
done
check 21 ''
check 22 'Finished sample:'
check 23 'Length: [0-9]+ ms'
within 23 950 1300
check 24 'Tick count: 3'
check 25 'Estimated BPM: [0-9]+\.[0-9]{2}'
check 26 'Estimated tact: [0-9]+ ms'
for n in 27 28 29; do
    check $n "$deviation"
    # Stamped at the releases, the middle click would lie about 80 ms off.
    within $n -40 40
done
[ "$(wc -l <"$out/reports.txt")" -le 29 ] || fail "more than four reports"

# --- Closing the window (the window manager's Alt+F4) ends the program.
xdotool key alt+F4
wait_for 10 sh -c "! kill -0 $app" || fail "the program did not end with its window"
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok"
