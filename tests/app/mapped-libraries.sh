#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The modes that need no window map no toolkit, X or font library, nor Link
# (without --link): --help,
# --version, --replay and --terminal, each checked through the dynamic
# loader's own list of every object it maps (LD_DEBUG=files, which dlopen'd
# modules are in too), and the replay once more through /proc/PID/maps while
# it waits for input. Without a display, the plain program must show the
# window's libraries in the same list: the check can fail.
# Usage: mapped-libraries.sh PULMETRA WITH_QT(0|1)
set -u
bin=$1
with_qt=$2
forbidden='libQt6|libxcb|libX11|libfontconfig|libfreetype|libxkbcommon|libEGL|libGL|libwayland|libcairo|pulmetra-window|pulmetra-chart|pulmetra-link'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM
export JACK_DEFAULT_SERVER="pulmetra-none-$$" LC_ALL=C
failed=0

# loaded NAME COMMAND...: runs it with the loader's list of objects in
# $work/ld-NAME.*, and prints the objects' file names
loaded() {
    name=$1
    shift
    LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld-$name" "$@" >/dev/null 2>&1 </dev/null
    cat "$work/ld-$name".* | sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u
}

# check NAME: fails when the objects of NAME include a forbidden one
check() {
    if grep -Eq "$forbidden" "$work/$1.list"; then
        echo "FAIL: $1 maps: $(grep -E "$forbidden" "$work/$1.list" | tr '\n' ' ')"
        failed=1
    elif [ ! -s "$work/$1.list" ]; then
        echo "FAIL: $1: the loader listed nothing"
        failed=1
    else
        echo "ok: $1 ($(wc -l <"$work/$1.list") objects)"
    fi
}

loaded help "$bin" --help >"$work/help.list"
check help
loaded version "$bin" --version >"$work/version.list"
check version
printf '0\n600\n' >"$work/taps.txt"
loaded replay "$bin" --replay "$work/taps.txt" >"$work/replay.list"
check replay
# The terminal front end in a pseudo-terminal of script's, quit with a q
# typed ahead.
printf q | LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld-terminal" \
    timeout 60 script -qec "$bin --terminal" /dev/null >"$work/screen" 2>&1
if ! grep -q "Keys: t, T" "$work/screen"; then
    echo "FAIL: the terminal front end did not start: $(cat "$work/screen")"
    failed=1
fi
cat "$work"/ld-terminal.* 2>/dev/null | sed -n 's/.*file=\([^ ]*\).*/\1/p' | sort -u >"$work/terminal.list"
check terminal

# The replay waiting for input, as the kernel maps it.
mkfifo "$work/fifo"
"$bin" --replay "$work/fifo" >/dev/null 2>&1 &
pid=$!
# Once the writer's end opens, the program has opened the other: it is past
# its start-up, with everything it maps mapped.
exec 3>"$work/fifo"
maps=$(cat "/proc/$pid/maps")
exec 3>&-
wait "$pid"
if printf '%s\n' "$maps" | grep -Eq "$forbidden"; then
    echo "FAIL: the replay's /proc/$pid/maps holds a forbidden library"
    failed=1
elif ! printf '%s\n' "$maps" | grep -q "libc"; then
    echo "FAIL: /proc/$pid/maps of the replay could not be read"
    failed=1
else
    echo "ok: replay's /proc/PID/maps"
fi

# Where the window is built, asking for it maps it.
if [ "$with_qt" = 1 ]; then
    loaded window "$bin" >"$work/window.list"
    if grep -q libQt6Widgets "$work/window.list"; then
        echo "ok: the window's mode maps Qt"
    else
        echo "FAIL: the window's mode did not map Qt; the check proves nothing"
        failed=1
    fi
fi
exit $failed
