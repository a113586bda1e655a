#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# pulmetra without a display it can open: one line on standard error that
# names the problem and points to --replay, nothing on standard output, exit
# status 2, and no abort. --replay itself needs no display.
# Usage: no-display.sh PULMETRA
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# check NAME EXPECTED-PROBLEM ENV-ARGUMENTS...
check() {
    name=$1
    expected=$2
    shift 2
    (cd "$dir" && exec env "$@" "$bin" >"$dir/out" 2>"$dir/err")
    status=$?
    [ "$status" -eq 2 ] || fail "$name: exit status $status, not 2: $(cat "$dir/err")"
    [ ! -s "$dir/out" ] || fail "$name: wrote to standard output"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$name: not one line: $(cat "$dir/err")"
    line=$(cat "$dir/err")
    case $line in
    "pulmetra: cannot open the window: $expected; "*"use --replay FILE") ;;
    *) fail "$name: unexpected message: $line" ;;
    esac
    echo "ok - $name: $line"
}

check "no display at all" \
    "there is no display (neither DISPLAY nor WAYLAND_DISPLAY is set)" \
    -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM
check "an X display that is not there" \
    "the X display ':59124' cannot be opened" \
    -u WAYLAND_DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM DISPLAY=:59124
check "xcb asked for, no DISPLAY" \
    "DISPLAY is not set" \
    -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET QT_QPA_PLATFORM=xcb
check "a Wayland display that is not there" \
    "the Wayland display '/nonexistent/wayland-0' cannot be opened (No such file or directory)" \
    -u DISPLAY -u WAYLAND_SOCKET -u QT_QPA_PLATFORM WAYLAND_DISPLAY=/nonexistent/wayland-0
check "a platform list, no display for any" \
    "WAYLAND_DISPLAY is not set, and DISPLAY is not set" \
    -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET QT_QPA_PLATFORM='wayland;xcb'
check "a platform Qt does not have" \
    "Qt has no platform plugin 'bogus'" \
    -u DISPLAY -u WAYLAND_DISPLAY -u WAYLAND_SOCKET QT_QPA_PLATFORM=bogus

output=$(printf '0\n500\n' | env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$bin" --replay - 2>&1) || fail "--replay without a display failed: $output"
case $output in
*"Tick count: 2"*) echo "ok - --replay needs no display" ;;
*) fail "--replay without a display: $output" ;;
esac
