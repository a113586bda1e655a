#!/bin/sh
# The real program in a terminal, tapped from MIDI: a JACK server with the
# dummy back end (no sound card needed), pulmetra --terminal on a
# pseudo-terminal, and jack-note-sender playing 8 notes 250 ms apart into
# pulmetra's own port, with Note Offs, a Note On of velocity 0, a controller,
# clock and active sensing between them. Skipped (status 77) where jackd
# cannot start.
# Usage: midi-end-to-end.sh PULMETRA SENDER OUT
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
        [ -s "$log" ] && { echo "--- $log:" && cat "$log"; } >&2
    done
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

# wait_for SECONDS COMMAND...: polls until the command succeeds.
wait_for() {
    tries=$(($1 * 10))
    shift
    while ! "$@" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

for tool in jackd jack_wait jack_lsp script; do
    command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (scripts/setup installs jackd2 and util-linux)"
done

# A server of our own, whatever else runs; not real-time, which needs rights
# a test should not need.
JACK_DEFAULT_SERVER="pulmetra-test-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C
jackd --no-realtime -d dummy -r 48000 -p 256 >"$out/jackd.log" 2>&1 &
jackd_pid=$!
if ! jack_wait --wait --timeout 10 >/dev/null 2>&1; then
    skip "jackd cannot start here: $(tail -n 3 "$out/jackd.log" | tr '\n' ' ')"
fi

# The keys come from a FIFO, so that the test can type q at the end.
mkfifo "$out/keys"
script -qfec "$bin --terminal" "$out/terminal.log" <"$out/keys" >/dev/null 2>&1 &
app=$!
exec 3>"$out/keys"

wait_for 10 grep -q 'Ticks: 0' "$out/terminal.log" || fail "the terminal front end did not start"
grep -q 'MIDI input: Pulmetra' "$out/terminal.log" ||
    fail "no line naming the MIDI input Pulmetra"
wait_for 10 sh -c 'jack_lsp | grep -qx "Pulmetra:Pulmetra"' || fail "no port Pulmetra:Pulmetra"

"$sender" --to Pulmetra:Pulmetra --count 8 --interval-ms 250 --noise >"$out/sender.log" 2>&1 ||
    fail "the sender failed"
# The sample ends 2 s after its last tap.
wait_for 10 grep -q 'Average absolute deviation' "$out/terminal.log" || fail "no report"

# report LINE-START: the number after it in the report
report() { tr -d '\r' <"$out/terminal.log" | sed -n "s/^$1: \([0-9.]*\).*/\1/p" | head -n 1; }
# Every Note On taps, once although the sender's port is an input too; the
# other messages do not.
[ "$(report 'Tick count')" = 8 ] || fail "tick count $(report 'Tick count'), not 8"
# The notes are 250 ms apart to the frame, but a server that is not
# real-time runs its cycles late on a busy machine: the tempo is the one at
# which the sender saw them go out.
bpm=$(report 'Estimated BPM')
sent=$(sed -n 's/.*as the server ran them: BPM \([0-9.]*\).*/\1/p' "$out/sender.log")
awk -v bpm="$bpm" -v sent="$sent" 'BEGIN { exit !(sent > 0 && bpm > sent * 0.98 && bpm < sent * 1.02) }' ||
    fail "BPM $bpm; the sender's cycles ran at $sent BPM"

printf q >&3
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status after q"
cat "$out/sender.log"
echo "ok: 8 notes, BPM $bpm (sent at $sent)"
