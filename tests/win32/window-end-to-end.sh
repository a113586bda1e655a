#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows program's window under Wine, Xvfb and the xfwm4 window manager,
# with real input events through XTEST: its frame and its place, taps 500 ms
# apart with T, Space and a held T on the button, Enter, Alt+T and
# Alt+Shift+T from the report area (where plain T types), mouse clicks held
# for different times, the green displays while capturing, the reports read
# back through the clipboard, and Save Reports As… to a file and to a
# read-only folder. tap-sender sends the taps and knows the X server's stamps
# of them: Wine turns those into the messages' times, so the reports must
# match them to the millisecond. Each step waits for the state it needs,
# never for a fixed time. Leaves screenshots in OUT.
# Usage: window-end-to-end.sh PULMETRA_EXE TAP_SENDER OUT
set -u
[ -n "${WINEPREFIX:-}" ] && [ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/wine-x-session.sh" sh "$0" "$@"
exe=$1
sender=$2
out=$3

for tool in wine winepath xdotool xclip xprop import convert; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "FAIL: $tool is not installed (scripts/build-windows installs it)"
        exit 1
    }
done
if [ ! -x "$sender" ]; then
    echo "SKIP: no tap-sender at '$sender' (the Linux build's, build/bench/tap-sender)"
    exit 77
fi

rm -rf "$out"
mkdir -p "$out"
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    wait
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    import -window root "$out/failed.png" 2>/dev/null
    echo "--- pulmetra's output:" >&2
    cat "$out/pulmetra.log" >&2 2>/dev/null
    exit 1
}

. "$(dirname "$0")/../support/wait-for.sh"

export LC_ALL=C
# Root writes into a read-only folder; the program is refused that, as a
# user would be, by running without the capability that allows it.
unprivileged=""
if [ "$(id -u)" -eq 0 ]; then
    unprivileged="setpriv --bounding-set -dac_override,-dac_read_search --"
fi
$unprivileged wine "$exe" >"$out/pulmetra.log" 2>&1 &
app=$!
wait_for 60 xdotool search --onlyvisible --name '^Pulmetra$' || fail "no window named Pulmetra"
window=$(xdotool search --onlyvisible --name '^Pulmetra$' | head -n 1)
wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
wait_for 10 sh -c "xprop -id $window _NET_WM_STATE | grep -q _NET_WM_STATE_FOCUSED" ||
    fail "the window does not get the focus"

# --- The frame: a title and a close box; no resizing, no minimising, no
# maximising; the client area 272 x 503.
hints=$(xprop -id "$window" WM_NORMAL_HINTS)
for size in minimum maximum; do
    echo "$hints" | grep -q "program specified $size size: 272 by 503" || fail "$size size: $hints"
done
actions=$(xprop -id "$window" _NET_WM_ALLOWED_ACTIONS)
for action in CLOSE MOVE; do
    echo "$actions" | grep -q "_NET_WM_ACTION_$action" || fail "cannot $action: $actions"
done
for action in RESIZE MINIMIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
    echo "$actions" | grep -q "_NET_WM_ACTION_$action" && fail "can $action: $actions"
done
xprop -id "$window" _NET_WM_NAME | grep -q '= "Pulmetra"$' || fail "title"
xprop -id "$window" _NET_WM_ICON | grep -q "Icon (32 x 32)" || fail "no 32 x 32 window icon"
geometry=$(xdotool getwindowgeometry "$window")
echo "$geometry" | grep -q "Geometry: 272x503" || fail "client area: $geometry"
# The place: the window asks for its client area just inside its own frame,
# whose corner is at 317, 107; xfwm4 puts its frame's corner where the
# client area was asked for.
asked=$(echo "$hints" | sed -n 's/.*program specified location: \([0-9]*\), \([0-9]*\).*/\1 \2/p')
extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= \([0-9]*\), \([0-9]*\), \([0-9]*\), .*/\1 \3/p')
placed=$(echo "$geometry" | sed -n 's/.*Position: \([0-9]*\),\([0-9]*\) .*/\1 \2/p')
echo "asked for the client area at $asked; frame extents (left top) $extents; shown at $placed"
echo "$asked" | awk '{ exit !($1 - 317 >= 0 && $1 - 317 <= 8 && $2 - 107 >= 15 && $2 - 107 <= 40) }' ||
    fail "the client area was asked for at $asked, not just inside a frame at 317, 107"
[ "$(echo "$asked $extents" | awk '{ print $1 + $3, $2 + $4 }')" = "$placed" ] ||
    fail "asked for $asked, frame extents $extents, shown at $placed"

# copy_reports: the report area's text (it has the focus), copied as a user
# would, into $out/reports.txt without the CR of Windows' line ends.
copy_reports() {
    xdotool key ctrl+a ctrl+c &&
        xclip -o -selection clipboard 2>"$out/xclip.log" | tr -d '\r' >"$out/reports.txt"
}
# shows_reports N: the report area, copied now, shows N reports or more.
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
# green_pixels FILE: how many pixels of the picture are RGB(0,128,0).
green_pixels() {
    convert "$1" -fill black +opaque 'rgb(0,128,0)' -fill white -opaque 'rgb(0,128,0)' \
        -format '%[fx:round(mean*w*h)]' info:
}

import -window "$window" "$out/idle.png" || fail "no screenshot"
[ "$(green_pixels "$out/idle.png")" -eq 0 ] || fail "green before any tap"

# --- T on the button, 500 ms apart. Wine sets its message clock beside the
# X server's at the first input event it handles, and moves it whenever an
# event is handled sooner than that one was: a first key handled late (Wine
# loads the keymap then) comes out late by as much. A user's pointer crosses
# the window before the first tap, and a key (Shift) goes down: so here.
xdotool mousemove --window "$window" 150 300 mousemove --window "$window" 151 301
xdotool key shift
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

# Space on the button, 500 ms apart.
xdotool key shift+Tab
send space --count 3 --interval-ms 500 --hold-ms 40 --key " "
xdotool key Tab
wait_reports 4

# Enter on the button: eight taps, 400 ms apart; while they go on, the
# displays are green, and once the sample has ended they are not.
xdotool key shift+Tab
(
    for _ in 1 2 3 4 5 6 7 8; do
        xdotool key Return
        sleep 0.4
    done
) &
enter=$!
# has_green: a screenshot of the window now shows the green displays.
has_green() {
    import -window "$window" "$out/capturing.png" && [ "$(green_pixels "$out/capturing.png")" -ge 200 ]
}
wait_for 3 has_green || fail "the displays do not turn green while capturing"
wait "$enter"
xdotool key Tab
wait_reports 5
import -window "$window" "$out/reported.png"
[ "$(green_pixels "$out/reported.png")" -eq 0 ] || fail "still green after the sample ended"

# Mouse clicks on the button 500 ms apart, held 50, 300 and 50 ms: they count
# at their presses, so the middle one is not 250 ms late.
xdotool mousemove --window "$window" 45 20
send clicks --mouse --count 3 --interval-ms 500 --hold-ms 50,300,50
xdotool key Tab
wait_reports 6

echo "--- reports:"
cat "$out/reports.txt"
echo "---"

# check LINE-NUMBER PATTERN: the line matches the (extended) pattern.
check() {
    line=$(sed -n "$1p" "$out/reports.txt")
    echo "$line" | grep -Eqx "$2" || fail "line $1 is '$line', not /$2/"
}
first() { sed -n "$1p" "$out/reports.txt" | grep -Eo -- '-?[0-9]+(\.[0-9]+)?' | head -n 1; }
server() { sed -n "s/.*as the server took them:.* $2 \(-\{0,1\}[0-9.]*\).*/\1/p" "$out/$1.log"; }
# as_sent LINE-NUMBER LOG NAME: the line's number is within 1 ms of the one
# the server's stamps give.
as_sent() {
    value=$(first "$1")
    sent=$(server "$2" "$3")
    awk -v v="$value" -v s="$sent" 'BEGIN { d = v - s; exit !(v != "" && s != "" && d >= -1 && d <= 1) }' ||
        fail "line $1: $value, the server's stamps give $sent ($2: $(cat "$out/$2.log"))"
}
# report FIRST-LINE COUNT [LOG]: a report of COUNT taps starts at the line
# (its empty line); with LOG, its numbers match the server's stamps.
report() {
    check "$1" ''
    check $(($1 + 1)) 'Finished sample:'
    check $(($1 + 2)) 'Length: [0-9]+ ms'
    check $(($1 + 3)) "Tick count: $2"
    check $(($1 + 4)) 'Estimated BPM: [0-9]+\.[0-9]{2}'
    check $(($1 + 5)) 'Estimated tact: [0-9]+ ms'
    for n in 6 7 8; do
        check $(($1 + n)) 'Average (square|linear|absolute) deviation: -?[0-9]+ ms \(-?[0-9]+ %\)'
    done
    [ $# -lt 3 ] && return
    as_sent $(($1 + 2)) "$3" length
    as_sent $(($1 + 6)) "$3" square
    as_sent $(($1 + 7)) "$3" linear
    as_sent $(($1 + 8)) "$3" absolute
}
report 1 4 first
check 10 ''
check 11 'Single stroke sample, ignoring.'
report 12 3 alt
report 21 3 space
report 30 8
report 39 3 clicks
[ "$(grep -c "" "$out/reports.txt")" -eq 47 ] || fail "not six reports"

# --- The report area's context menu: Select All, then Copy, by their
# mnemonics; the clipboard then holds the area's text.
# menu KEY: opens the menu over the area with the mouse, and picks by KEY
# once the menu is up (Wine's menus are override-redirect windows).
menu() {
    before=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
    xdotool mousemove --window "$window" 130 330 click 3
    wait_for 5 sh -c "[ \$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l) -gt $before ]"
    xdotool key "$1"
}
# menu_copies: Select All, then Copy, leave the area's text on the clipboard.
menu_copies() {
    printf 'stale' | xclip -selection clipboard
    xdotool key Right
    menu a
    menu c
    wait_for 2 sh -c "xclip -o -selection clipboard | tr -d '\r' | cmp -s - '$out/typed-copy.txt'"
}
cp "$out/reports.txt" "$out/typed-copy.txt"
wait_for 30 menu_copies ||
    fail "Select All and Copy from the menu copied: $(xclip -o -selection clipboard)"

# --- Save Reports As… from the menu, through Windows' own dialog: the text
# file holds the very lines the area shows.
# save_as PATH: types the path into the dialog, which has just been opened.
save_as() {
    wait_for 30 xdotool search --onlyvisible --name '^Save Reports As$' ||
        fail "no Save Reports As dialog"
    dialog=$(xdotool search --onlyvisible --name '^Save Reports As$' | head -n 1)
    wait_for 10 xdotool windowactivate --sync "$dialog" || fail "cannot activate the dialog"
    # The name field has the focus, with the suggested name in it.
    xdotool key ctrl+a
    xdotool type --delay 20 "$(winepath -w "$1")"
    xdotool key Return
}
menu_saves() {
    menu s
    wait_for 5 xdotool search --onlyvisible --name '^Save Reports As$'
}
wait_for 30 menu_saves || fail "Save Reports As in the menu opens no dialog"
save_as "$out/saved.txt"
wait_for 30 test -s "$out/saved.txt" || fail "Save Reports As wrote no file"
printf '\n' | cat "$out/reports.txt" - | cmp -s - "$out/saved.txt" ||
    fail "the saved file differs from the area:
$(diff "$out/reports.txt" "$out/saved.txt")"

# With Ctrl+S, into a read-only folder, over an older file: the old file
# stays, and a message box (a second window named Pulmetra) says why.
mkdir "$out/read-only"
echo "saved earlier" >"$out/read-only/reports.txt"
chmod 555 "$out/read-only"
wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
xdotool key ctrl+s
save_as "$out/read-only/reports.txt"
# Windows asks before replacing a file.
wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --name '^Save Reports As\$' | wc -l) -ge 2 ]" ||
    fail "no question before replacing the file"
xdotool key Return
wait_for 30 sh -c "[ \$(xdotool search --onlyvisible --name '^Pulmetra\$' | wc -l) -ge 2 ]" ||
    fail "no message about the failed save"
import -window root "$out/save-failed.png"
[ "$(cat "$out/read-only/reports.txt")" = "saved earlier" ] || fail "the old file was changed"
[ "$(ls "$out/read-only")" = "reports.txt" ] || fail "left behind: $(ls "$out/read-only")"
xdotool key Return
wait_for 10 sh -c "[ \$(xdotool search --onlyvisible --name '^Pulmetra\$' | wc -l) -eq 1 ]" ||
    fail "the message does not close"

# --- Closing the window ends the program.
wait_for 10 xdotool windowactivate --sync "$window" || fail "cannot activate the window"
xdotool key alt+F4
wait_for 20 sh -c "! kill -0 $app" || fail "the program did not end with its window"
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status"
echo "ok"
