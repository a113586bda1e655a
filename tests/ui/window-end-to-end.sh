#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under Xvfb and the xfwm4 window manager, with real input
# events through XTEST: four taps 500 ms apart as soon as the fresh window
# has the focus, a held key, Alt+T and Alt+Shift+T from the report area,
# mouse clicks held for different times, then the frame the window manager
# gives it, and the reports read back through the clipboard. tap-sender
# sends the taps and knows the X server's stamps of them: every report,
# the first one included, must match those to the millisecond. Each step
# waits for the state it needs (the focus, a report in the area) within a
# generous deadline, never for a fixed time, so that a loaded machine passes
# as an idle one does. Last, the taps saved with Save Taps As… must replay to
# the same reports byte for byte. Leaves a screenshot, screen.png, in OUT.
# Usage: window-end-to-end.sh PULMETRA TAP_SENDER OUT
set -u
# A display and a window manager of its own, whatever else runs.
[ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/../support/x-session.sh" --wm -- sh "$0" "$@"
bin=$1
sender=$2
out=$3

for tool in xdotool xclip xprop import; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is not installed (scripts/setup installs it)"
        exit 1
    fi
done
[ -x "$sender" ] || {
    echo "FAIL: $sender is missing; build the target tap-sender"
    exit 1
}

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
wait_for 60 xdotool search --onlyvisible --name '^Pulmetra$' || fail "no window named Pulmetra"
window=$(xdotool search --onlyvisible --name '^Pulmetra$' | head -n 1)
wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
wait_for 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED" ||
    fail "the window does not get the focus"

# copy_reports: the report area's text (it has the focus), copied as a user
# would, into $out/reports.txt; fails while the clipboard has none.
copy_reports() {
    xdotool key ctrl+a ctrl+c &&
        xclip -o -selection clipboard >"$out/reports.txt" 2>"$out/xclip.log"
}
# shows_reports N: the report area, copied now, shows N reports or more. A
# copy not yet on the clipboard shows fewer, and is taken again.
shows_reports() {
    copy_reports &&
        [ "$(grep -Ec '^(Finished sample:|Single stroke sample, ignoring\.)$' "$out/reports.txt")" \
            -ge "$1" ]
}
# wait_reports N: until the report area shows N reports; it has the focus.
wait_reports() {
    wait_for 60 shows_reports "$1" || fail "expected $1 reports; the area shows:
$(cat "$out/reports.txt" 2>/dev/null)"
}
# send NAME ARGUMENT...: taps through tap-sender; its summary, with the
# server's stamps, goes to $out/NAME.log.
send() {
    name=$1
    shift
    timeout 60 "$sender" "$@" 2>"$out/$name.log" || fail "tap-sender: $(cat "$out/$name.log")"
}

# --- Taps 500 ms apart with the focus on the button, the window's first
# input: the first tap counts as exactly as any later one.
send first --count 4 --interval-ms 500 --hold-ms 40
xdotool key Tab
wait_reports 1
xdotool key shift+Tab

# A key held for a second is one tap, whatever the keyboard repeats.
send held --count 1 --interval-ms 1100 --hold-ms 1000
xdotool key Tab
wait_reports 2

# The report area has the focus; plain T no longer ticks there, Alt+T does,
# in either case, and a held Alt+T is one tap.
xdotool key t
send alt --count 3 --interval-ms 1100 --hold-ms 40,40,1000 --modifiers alt,alt+shift,alt
wait_reports 3

# Mouse clicks on the button 500 ms apart, held 50, 300 and 50 ms: they count
# at their presses, so the middle one is not 250 ms late. The clicks give the
# button the focus.
xdotool mousemove --window "$window" 45 20
send clicks --mouse --count 3 --interval-ms 500 --hold-ms 50,300,50
xdotool key Tab
wait_reports 4

import -window root "$out/screen.png" || fail "no screenshot"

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

echo "--- reports:"
cat "$out/reports.txt"
echo "---"

# check LINE-NUMBER PATTERN: the line matches the (extended) pattern.
check() {
    line=$(sed -n "$1p" "$out/reports.txt")
    echo "$line" | grep -Eqx "$2" || fail "line $1 is '$line', not /$2/"
}
# first LINE-NUMBER: the line's first number.
first() { sed -n "$1p" "$out/reports.txt" | grep -Eo -- '-?[0-9]+(\.[0-9]+)?' | head -n 1; }
# server LOG NAME: the number after NAME in tap-sender's summary of the stamps.
server() { sed -n "s/.*as the server took them:.* $2 \(-\{0,1\}[0-9.]*\).*/\1/p" "$out/$1.log"; }
# as_sent LINE-NUMBER LOG NAME: the line's number is within 1 ms of the one
# the server's stamps give.
as_sent() {
    value=$(first "$1")
    sent=$(server "$2" "$3")
    awk -v v="$value" -v s="$sent" 'BEGIN { d = v - s; exit !(v != "" && s != "" && d >= -1 && d <= 1) }' ||
        fail "line $1: $value, the server's stamps give $sent ($2: $(cat "$out/$2.log"))"
}
# sample FIRST-LINE LOG: a sample's report lines, from its Length on, match
# the server's stamps.
sample() {
    as_sent "$1" "$2" length
    as_sent $(($1 + 4)) "$2" square
    as_sent $(($1 + 5)) "$2" linear
    as_sent $(($1 + 6)) "$2" absolute
}

[ "$(wc -l <"$out/reports.txt")" -ge 28 ] || fail "expected four reports"
deviation='Average (square|linear|absolute) deviation: -?[0-9]+ ms \(-?[0-9]+ %\)'
check 1 ''
check 2 'Finished sample:'
check 3 'Length: [0-9]+ ms'
check 4 'Tick count: 4'
check 5 'Estimated BPM: [0-9]+\.[0-9]{2}'
check 6 'Estimated tact: [0-9]+ ms'
for n in 7 8 9; do
    check $n "$deviation"
done
sample 3 first
check 10 ''
check 11 'Single stroke sample, ignoring.'
check 12 ''
check 13 'Finished sample:'
check 14 'Length: [0-9]+ ms'
check 15 'Tick count: 3'
for n in 16 17; do
    check $n 'Estimated (BPM: [0-9]+\.[0-9]{2}|tact: [0-9]+ ms)'
done
for n in 18 19 20; do
    check $n "$deviation"
done
sample 14 alt
check 21 ''
check 22 'Finished sample:'
check 23 'Length: [0-9]+ ms'
check 24 'Tick count: 3'
check 25 'Estimated BPM: [0-9]+\.[0-9]{2}'
check 26 'Estimated tact: [0-9]+ ms'
for n in 27 28 29; do
    check $n "$deviation"
done
# Stamped at the releases, the middle click would lie about 80 ms off.
sample 23 clicks
[ "$(wc -l <"$out/reports.txt")" -le 29 ] || fail "more than four reports"

# --- Save Taps As… (Ctrl+Shift+S) through the real dialog: the file of the
# four samples' taps replays to the very reports the area shows.
xdotool key ctrl+shift+s
wait_for 30 xdotool search --onlyvisible --name '^Save Taps As$' || fail "no Save Taps As dialog"
dialog=$(xdotool search --onlyvisible --name '^Save Taps As$' | head -n 1)
wait_for 10 xdotool windowactivate --sync "$dialog" || fail "cannot activate the dialog"
# The name field has the focus, with the suggested name in it.
xdotool key ctrl+a
xdotool type --delay 20 "$out/taps.txt"
xdotool key Return
wait_for 30 test -s "$out/taps.txt" || fail "Save Taps As wrote no file"
grep -c '^@sample$' "$out/taps.txt" | grep -qx 4 || fail "not four samples: $(cat "$out/taps.txt")"
"$bin" --replay "$out/taps.txt" >"$out/replayed.txt" 2>&1 || fail "replay: $(cat "$out/replayed.txt")"
# The area's text has no newline after its last line; the replay has.
printf '\n' | cat "$out/reports.txt" - | cmp -s - "$out/replayed.txt" ||
    fail "the replayed taps give other reports:
$(diff "$out/reports.txt" "$out/replayed.txt")"
wait_for 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED" ||
    fail "the window does not get the focus back"

# --- Closing the window (the window manager's Alt+F4) ends the program.
xdotool key alt+F4
wait_for 10 sh -c "! kill -0 $app" || fail "the program did not end with its window"
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok"
