#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# pulmetra on Wayland, under a private headless Weston: with only a Wayland
# display it opens its window there, with a fixed 272 x 503 client area at
# scale 1, and prints nothing on standard error; a Wayland display whose
# compositor is stopped or died gives the one-line error and status 2. What the client
# sends is read from its own protocol log (WAYLAND_DEBUG=client).
#
# Headless Weston has no input devices, and Debian's Weston has no test
# plugin to fake them: taps and closing are tested offscreen and under Xvfb.
#
# Usage: wayland.sh PULMETRA; exits 77 (skipped) where Weston cannot start.
set -u
bin=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
skip=77

command -v weston >/dev/null 2>&1 || {
    echo "SKIP: weston is not installed (Debian package weston)"
    exit $skip
}

# A runtime directory of our own: the socket name cannot clash with a
# compositor already running, and nothing else can connect.
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=""
app=""
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    tries=$(($1 * 10))
    shift
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

export XDG_RUNTIME_DIR="$runtime"
unset DISPLAY WAYLAND_SOCKET QT_QPA_PLATFORM XDG_SESSION_TYPE QT_WAYLAND_DISABLE_WINDOWDECORATION
socket=pulmetra-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --no-config \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!
if ! wait_for 20 test -S "$runtime/$socket"; then
    echo "SKIP: Weston's headless back end did not start:"
    sed 's/^/  /' "$runtime/weston.log"
    exit $skip
fi

# run NAME ENV-ASSIGNMENTS...: starts pulmetra on the compositor with its
# protocol log and waits for its first frame: a buffer attached to the
# window's surface after the first configure was acknowledged.
run() {
    log="$runtime/$1.err"
    shift
    env "$@" WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client "$bin" </dev/null \
        >"$runtime/out" 2>"$log" &
    app=$!
    wait_for 30 grep -q ' -> wl_surface@[0-9]*\.attach(wl_buffer@' "$log" ||
        fail "no frame on Wayland: $(grep -v '^\[ *[0-9.]*\] ' "$log")"
    # The log is the client's alone; ids may be used again later on.
    surface=$(sed -n 's/.*get_xdg_surface(new id xdg_surface@[0-9]*, wl_surface@\([0-9]*\)).*/\1/p' \
        "$log" | head -n 1)
    [ -n "$surface" ] || fail "no xdg_surface for the window"
    buffer=$(sed -n "s/.* -> wl_surface@$surface\.attach(wl_buffer@\([0-9]*\),.*/\1/p" "$log" |
        head -n 1)
    buffer_size=$(sed -n "s/.*create_buffer(new id wl_buffer@$buffer, [0-9]*, \([0-9]*\), \([0-9]*\),.*/\1x\2/p" \
        "$log" | head -n 1)
    geometry=$(sed -n 's/.*set_window_geometry(0, 0, \([0-9]*\), \([0-9]*\)).*/\1x\2/p' "$log" |
        head -n 1)
    scales=$(sed -n "s/.* -> wl_surface@$surface\.set_buffer_scale(\([0-9]*\)).*/\1/p" "$log" |
        sort -u | tr '\n' ' ')
    [ "$scales" = "1 " ] || fail "buffer scale: '$scales', expected 1"
}

# --- The window as users see it, framed by Qt's own decoration: fixed to
# 272 x 503 and drawn whole into one buffer.
run decorated
grep -q ' -> xdg_toplevel@[0-9]*\.set_title("Pulmetra")' "$log" || fail "title"
grep -q ' -> xdg_toplevel@[0-9]*\.set_app_id("org.pulmetra.Pulmetra")' "$log" || fail "app id"
for bound in min max; do
    grep -q " -> xdg_toplevel@[0-9]*\\.set_${bound}_size(272, 503)" "$log" ||
        fail "no $bound size of 272 x 503: $(grep "set_${bound}_size" "$log")"
done
[ "$buffer_size" = "$geometry" ] ||
    fail "the buffer ($buffer_size) is not the window ($geometry)"
echo "ok - decorated window: fixed at 272x503, ${buffer_size} with the frame, scale 1"

kill "$app" && wait "$app" 2>/dev/null
app=""
stray=$(grep -v '^\[ *[0-9]*\.[0-9]*\] ' "$runtime/decorated.err")
[ -z "$stray" ] || fail "printed on standard error: $stray"
[ ! -s "$runtime/out" ] || fail "printed on standard output: $(cat "$runtime/out")"
echo "ok - nothing printed besides the protocol log"

# --- Without the frame, the surface is the client area alone.
run undecorated QT_WAYLAND_DISABLE_WINDOWDECORATION=1
[ "$buffer_size" = "272x503" ] || fail "client area $buffer_size, expected 272x503"
[ "$geometry" = "272x503" ] || fail "window geometry $geometry, expected 272x503"
echo "ok - client area 272x503 at scale 1"
kill "$app" && wait "$app" 2>/dev/null
app=""

# --- A stopped compositor still takes connections, and never answers: the
# one-line error and status 2 after the display check's 5 s, as on X.
kill -STOP "$weston_pid"
start=$(date +%s)
WAYLAND_DISPLAY=$socket timeout 30 "$bin" </dev/null >"$runtime/out" 2>"$runtime/err"
status=$?
took=$(($(date +%s) - start))
kill -CONT "$weston_pid"
[ "$status" -eq 2 ] || fail "stopped compositor: exit status $status, not 2: $(cat "$runtime/err")"
[ "$took" -le 15 ] || fail "stopped compositor: took ${took} s"
[ "$(wc -l <"$runtime/err")" -eq 1 ] || fail "stopped compositor: not one line: $(cat "$runtime/err")"
case $(cat "$runtime/err") in
"pulmetra: cannot open the window: the Wayland display '$socket' does not answer; "*"use --replay FILE") ;;
*) fail "stopped compositor: unexpected message: $(cat "$runtime/err")" ;;
esac
echo "ok - stopped compositor: $(cat "$runtime/err")"

# --- A compositor that died leaves its socket behind: nobody answers it.
kill -KILL "$weston_pid" && wait "$weston_pid" 2>/dev/null
weston_pid=""
[ -S "$runtime/$socket" ] || fail "the dead compositor's socket is gone"
WAYLAND_DISPLAY=$socket "$bin" </dev/null >"$runtime/out" 2>"$runtime/err"
status=$?
[ "$status" -eq 2 ] || fail "dead socket: exit status $status, not 2: $(cat "$runtime/err")"
[ ! -s "$runtime/out" ] || fail "dead socket: wrote to standard output"
[ "$(wc -l <"$runtime/err")" -eq 1 ] || fail "dead socket: not one line: $(cat "$runtime/err")"
case $(cat "$runtime/err") in
"pulmetra: cannot open the window: the Wayland display '$socket' cannot be opened (Connection refused); "*"use --replay FILE") ;;
*) fail "dead socket: unexpected message: $(cat "$runtime/err")" ;;
esac
echo "ok - dead socket: $(cat "$runtime/err")"
