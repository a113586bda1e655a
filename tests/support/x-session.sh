#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a virtual X session of its own: Xvfb on a display it
# picks itself (the first free one), and with --wm the xfwm4 window manager
# on a session bus of its own. The command gets DISPLAY, a private
# XDG_RUNTIME_DIR and PULMETRA_X_SESSION (the display again, so a script
# can tell it is inside one); no Wayland variables. Whatever way the command
# or this script ends, the window manager, its bus and the display end too.
# Exits with the command's status.
#
# Usage: x-session.sh [--wm] [--screen WxHxDEPTH] [--realtime] [--] COMMAND...
#   --screen    the screen's size and depth (default 1024x768x24)
#   --realtime  runs Xvfb at a real-time priority (chrt -f 50; needs root or
#               CAP_SYS_NICE), so that other work disturbs timings less
set -u

wm=""
screen=1024x768x24
priority=""
while [ $# -gt 0 ]; do
    case $1 in
    --wm) wm=1 ;;
    --screen)
        screen=$2
        shift
        ;;
    --realtime) priority="chrt -f 50" ;;
    --)
        shift
        break
        ;;
    -*)
        echo "x-session.sh: unknown option $1" >&2
        exit 2
        ;;
    *) break ;;
    esac
    shift
done
if [ $# -eq 0 ]; then
    echo "usage: x-session.sh [--wm] [--screen WxHxDEPTH] [--realtime] [--] COMMAND..." >&2
    exit 2
fi
for tool in Xvfb xprop ${wm:+xfwm4 dbus-run-session}; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "x-session.sh: $tool is not installed (scripts/setup installs it)" >&2
        exit 2
    }
done
if [ -n "$priority" ] && ! $priority true 2>/dev/null; then
    echo "x-session.sh: --realtime: no permission for real-time scheduling" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/x-session.XXXXXX")
xvfb=""
bus=""
command_pid=""
# stop PID...: asks the processes to end; after 5 s, kills what is left.
stop() {
    left=""
    for pid in "$@"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null && left="$left $pid"
    done
    for _ in $(seq 50); do
        running=""
        for pid in $left; do
            kill -0 "$pid" 2>/dev/null && running="$running $pid"
        done
        left=$running
        [ -n "$left" ] || return 0
        sleep 0.1
    done
    for pid in $left; do
        kill -9 "$pid" 2>/dev/null
    done
    return 0
}
# The command, then the window manager and its bus, then the display.
cleanup() {
    stop "$command_pid"
    # The window manager first: its bus's launcher then ends the bus itself,
    # which it does not when it is stopped along with it.
    stop "$(cat "$work/xfwm4.pid" 2>/dev/null)"
    stop "$bus"
    stop "$xvfb"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# fail MESSAGE LOG: says why the session did not start, with the log.
fail() {
    echo "x-session.sh: $1" >&2
    [ -s "$2" ] && cat "$2" >&2
    exit 1
}

. "$(dirname "$0")/wait-for.sh"

# Xvfb writes the display's number to fd 3 once it takes connections.
$priority Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
wait_for 20 test -s "$work/display" || fail "Xvfb did not start" "$work/xvfb.log"
DISPLAY=":$(head -n 1 "$work/display")"
PULMETRA_X_SESSION=$DISPLAY
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR="$work/runtime"
export DISPLAY PULMETRA_X_SESSION XDG_RUNTIME_DIR
unset WAYLAND_DISPLAY WAYLAND_SOCKET

if [ -n "$wm" ]; then
    # xfwm4 reads its settings from xfconfd, which needs a session bus.
    # shellcheck disable=SC2016 # $$ and $1 are the inner shell's
    dbus-run-session -- sh -c 'echo $$ >"$1" && exec xfwm4 --compositor=off --sm-client-disable' \
        sh "$work/xfwm4.pid" >"$work/xfwm4.log" 2>&1 &
    bus=$!
    wait_for 20 sh -c "xprop -root _NET_SUPPORTED | grep -q _NET_ACTIVE_WINDOW" ||
        fail "xfwm4 did not start" "$work/xfwm4.log"
fi

# In the background, so that a signal to this script is handled at once;
# with this script's own standard input.
"$@" <&0 &
command_pid=$!
wait "$command_pid"
status=$?
command_pid=""
exit "$status"
