#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a terminal, tapped from sound: a JACK server with the
# dummy back end (no sound card needed), pulmetra --audio --terminal on a
# pseudo-terminal, and jack-sound-sender playing 8 clicks 250 ms apart to
# the frame into Pulmetra:audio. Then --audio=NAME on the sender's port,
# --audio=NAME that matches nothing, and no --audio. Skipped (status 77)
# where jackd cannot start.
# Usage: audio-end-to-end.sh PULMETRA SENDER OUT
set -u
bin=$1
sender=$2
out=$3

rm -rf "$out"
mkdir -p "$out"
jackd_pid=""
app=""
cleanup() {
    exec 3>&- 2>/dev/null
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$jackd_pid" ] && kill "$jackd_pid" 2>/dev/null
    wait
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$out"/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 3000 "$log" && echo; } >&2
    done
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

. "$(dirname "$0")/../support/wait-for.sh"

# start LOG ARGUMENT...: the program on a pseudo-terminal, its screen in
# LOG; its keys come from a FIFO, so that quit can type q.
start() {
    log=$1
    shift
    rm -f "$out/keys"
    mkfifo "$out/keys"
    script -qfec "$bin $*" "$log" <"$out/keys" >/dev/null 2>&1 &
    app=$!
    exec 3>"$out/keys"
    wait_for 10 grep -q 'Ticks: 0' "$log" || fail "pulmetra $* did not start"
}
quit() {
    printf q >&3
    exec 3>&-
    wait "$app"
    status=$?
    app=""
    [ "$status" -eq 0 ] || fail "exit status $status after q"
}
# report LOG LINE-START: the number after it in the last report
report() { tr -d '\r' <"$1" | sed -n "s/^$2: \([0-9.]*\).*/\1/p" | tail -n 1; }
reports() { grep -c 'Average absolute deviation' "$1"; }

for tool in jackd jack_wait jack_lsp script; do
    command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (scripts/setup installs jackd2 and util-linux)"
done

JACK_DEFAULT_SERVER="pulmetra-audio-test-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C
for rt_option in "" --no-realtime; do
    # shellcheck disable=SC2086 # an empty option is no option
    jackd $rt_option -d dummy -r 48000 -p 1024 >"$out/jackd.log" 2>&1 &
    jackd_pid=$!
    jack_wait --wait --timeout 10 >/dev/null 2>&1 && break
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=""
done
[ -n "$jackd_pid" ] || skip "jackd cannot start here: $(tail -n 3 "$out/jackd.log" | tr '\n' ' ')"

# --- --audio: the port on the one client beside MIDI's, fed from the first
# physical capture port; 8 clicks tap 8 times, exactly 250 ms apart.
start "$out/terminal.log" --audio --terminal
wait_for 10 grep -q 'Audio input: Pulmetra:audio from system:capture_1' "$out/terminal.log" ||
    fail "no line naming the audio input"
wait_for 10 sh -c 'jack_lsp | grep -qx "Pulmetra:Pulmetra"' || fail "no MIDI port Pulmetra:Pulmetra"
ports=$(jack_lsp | grep -c '^Pulmetra')
[ "$ports" -eq 2 ] || fail "$ports ports on Pulmetra clients, not 2: $(jack_lsp | grep Pulmetra)"
attempt=1
while :; do
    "$sender" --to Pulmetra:audio --clicks 8 --interval-ms 250 >"$out/sender.log" 2>&1 ||
        fail "the sender failed"
    wait_for 10 sh -c "[ \"\$(grep -c 'Average absolute deviation' '$out/terminal.log')\" -ge $attempt ]" ||
        fail "no report"
    # A cycle the dummy server ran late moves what it carried: then again.
    if grep -q ' 0 xruns' "$out/sender.log" || [ "$attempt" -ge 3 ]; then
        break
    fi
    attempt=$((attempt + 1))
done
[ "$(report "$out/terminal.log" 'Tick count')" = 8 ] ||
    fail "tick count $(report "$out/terminal.log" 'Tick count'), not 8: $(cat "$out/sender.log")"
if grep -q ' 0 xruns' "$out/sender.log"; then
    bpm=$(report "$out/terminal.log" 'Estimated BPM')
    [ "$bpm" = 240.00 ] || fail "BPM $bpm, not 240.00, with no xrun: $(cat "$out/sender.log")"
fi
quit
echo "ok: --audio, 8 clicks: $(cat "$out/sender.log")"

# --- --audio=NAME: the ports it names, in any letter case; others may still
# connect to the port.
start "$out/named.log" --audio=CAPTURE_2 --midi=off --terminal
wait_for 10 grep -q 'Audio input: Pulmetra:audio from system:capture_2' "$out/named.log" ||
    fail "--audio=CAPTURE_2: no line naming system:capture_2"
jack_lsp | grep -q '^Pulmetra:Pulmetra' && fail "--midi=off, yet a MIDI port"
"$sender" --to Pulmetra:audio --clicks 4 --interval-ms 250 >"$out/sender2.log" 2>&1 ||
    fail "the sender failed on --audio=NAME"
wait_for 10 grep -q 'Ticks: 4' "$out/named.log" || fail "--audio=CAPTURE_2: no 4 taps"
quit
echo "ok: --audio=CAPTURE_2"

# --- --audio=NAME that matches nothing: one line, status 2, before the terminal.
"$bin" --audio=NoSuchMic --terminal </dev/null >"$out/stdout" 2>"$out/stderr"
status=$?
[ "$status" -eq 2 ] || fail "--audio=NoSuchMic: status $status"
[ -s "$out/stdout" ] && fail "--audio=NoSuchMic wrote on standard output"
[ "$(cat "$out/stderr")" = "pulmetra: --audio=NoSuchMic: no JACK capture port has that in its name" ] ||
    fail "--audio=NoSuchMic: $(cat "$out/stderr")"

# --- Without --audio: no audio port, no line.
start "$out/off.log" --terminal
grep -q 'Audio' "$out/off.log" && fail "without --audio, an audio line"
jack_lsp | grep -q '^Pulmetra:audio' && fail "without --audio, a port Pulmetra:audio"
quit
echo "ok: --audio=NoSuchMic, no --audio"
