#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command under a private headless Weston: the command gets
# WAYLAND_DISPLAY, a private XDG_RUNTIME_DIR and QT_QPA_PLATFORM=wayland, and
# no DISPLAY. Whatever way it ends, the compositor ends too. Exits with the
# command's status, or 77 (skipped) where Weston cannot start.
#
# Usage: wayland-session.sh COMMAND...
set -u
skip=77
command -v weston >/dev/null 2>&1 || {
    echo "SKIP: weston is not installed (Debian package weston)"
    exit $skip
}

runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=""
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

export XDG_RUNTIME_DIR="$runtime"
unset DISPLAY WAYLAND_SOCKET XDG_SESSION_TYPE
socket=session
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!
tries=200
until [ -S "$runtime/$socket" ]; do
    tries=$((tries - 1))
    if [ "$tries" -eq 0 ] || ! kill -0 "$weston_pid" 2>/dev/null; then
        echo "SKIP: Weston's headless back end did not start:"
        sed 's/^/  /' "$runtime/weston.log"
        exit $skip
    fi
    sleep 0.1
done
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland "$@"
