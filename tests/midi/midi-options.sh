#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# --midi on the real program where no JACK server answers to our server name
# (and, on most test machines, there is no ALSA sequencer either): nothing
# of MIDI shows unless a name was asked for, and then it is one line and
# status 2 before any front end starts.
# Usage: midi-options.sh PULMETRA
set -u
bin=$1
JACK_DEFAULT_SERVER="pulmetra-none-$$"
export JACK_DEFAULT_SERVER LC_ALL=C
unset DISPLAY WAYLAND_DISPLAY
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "--- standard output:" && cat "$out/stdout"
    echo "--- standard error:" && cat "$out/stderr"
    exit 1
}

# run ARGUMENT...: the program with no terminal on standard input
run() {
    "$bin" "$@" </dev/null >"$out/stdout" 2>"$out/stderr"
    status=$?
}

# expect_only STATUS PATTERN: that status, nothing on standard output, and
# standard error one line matching the (extended) pattern
expect_only() {
    [ "$status" -eq "$1" ] || fail "status $status, not $1"
    [ -s "$out/stdout" ] && fail "standard output is not empty"
    [ "$(wc -l <"$out/stderr")" -eq 1 ] || fail "not one line on standard error"
    grep -Eqx "$2" "$out/stderr" || fail "standard error does not read /$2/"
}

terminal_refused='pulmetra: standard input is not a terminal; .*'

# By default, and with MIDI off in any letter case, the terminal front end refuses the missing
# terminal as it always has, and says nothing else.
run --terminal
expect_only 2 "$terminal_refused"
for off in off OFF Off; do
    run --midi=$off --terminal
    expect_only 2 "$terminal_refused"
done

# A name that matches nothing ends the program before the terminal is looked at.
run --midi=NoSuchPad --terminal
if [ -e /dev/snd/seq ]; then
    expect_only 2 "pulmetra: --midi=NoSuchPad: no ALSA MIDI input has that in its name"
else
    expect_only 2 "pulmetra: --midi=NoSuchPad: no MIDI system here \(no JACK server, no ALSA sequencer\)"
fi
# ... and before the window would open.
run --midi=NoSuchPad
if [ "$status" -ne 2 ] || ! grep -q -- '--midi=NoSuchPad' "$out/stderr"; then
    fail "window: status $status"
fi

run --midi=
if [ "$status" -ne 2 ] || ! grep -q -- "--midi takes off or a part of an input's name" "$out/stderr"; then
    fail "an empty --midi: status $status"
fi
echo ok
