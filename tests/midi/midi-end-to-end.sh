#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in a terminal, tapped from MIDI: a JACK server with the
# dummy back end (no sound card needed), pulmetra --terminal on a
# pseudo-terminal, and jack-note-sender playing 8 notes 250 ms apart into
# pulmetra's own port, with Note Offs, a Note On of velocity 0, a controller,
# clock and active sensing between them. Then --midi=NAME on a sequencer's
# port, --midi=NAME that matches nothing, and --midi=off. Skipped (status
# 77) where jackd cannot start.
# Usage: midi-end-to-end.sh PULMETRA SENDER OUT
set -u
bin=$1
sender=$2
out=$3

rm -rf "$out"
mkdir -p "$out"
jackd_pid=""
app=""
seq=""
cleanup() {
    exec 3>&- 2>/dev/null
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$seq" ] && kill "$seq" 2>/dev/null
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
# quit: types q and expects the program to end with status 0.
quit() {
    printf q >&3
    exec 3>&-
    wait "$app"
    status=$?
    app=""
    [ "$status" -eq 0 ] || fail "exit status $status after q"
}
own_port() { jack_lsp | grep -qx "Pulmetra:Pulmetra"; }

for tool in jackd jack_wait jack_lsp jack_midiseq script; do
    command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (scripts/setup installs jackd2 and util-linux)"
done

# A server of our own, whatever else runs, in real time where the system
# allows it (its cycles then keep time on a busy machine) and without
# otherwise; long cycles leave its clients time to finish each.
JACK_DEFAULT_SERVER="pulmetra-test-$$"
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

# --- By default: every input, and a port of its own.
start "$out/terminal.log" --terminal
wait_for 10 grep -q 'MIDI input: Pulmetra' "$out/terminal.log" ||
    fail "no line naming the MIDI input Pulmetra"
wait_for 10 own_port || fail "no port Pulmetra:Pulmetra"

# report LINE-START: the number after it in the last report
report() { tr -d '\r' <"$out/terminal.log" | sed -n "s/^$1: \([0-9.]*\).*/\1/p" | tail -n 1; }
# The server drops the messages of a cycle that a client was too late for
# (it says so as xruns): the notes go again then, as a new sample.
attempt=1
while :; do
    "$sender" --to Pulmetra:Pulmetra --count 8 --interval-ms 250 --noise >"$out/sender.log" 2>&1 ||
        fail "the sender failed"
    # The sample ends 2 s after its last tap.
    wait_for 10 sh -c "[ \"\$(grep -c 'Average absolute deviation' '$out/terminal.log')\" -ge $attempt ]" ||
        fail "no report"
    # Every Note On taps, once although the sender's port is an input too;
    # the other messages do not.
    [ "$(report 'Tick count')" = 8 ] && break
    grep -q ' 0 xruns' "$out/sender.log" || [ "$attempt" -ge 3 ] ||
        { attempt=$((attempt + 1)) && continue; }
    fail "tick count $(report 'Tick count'), not 8: $(cat "$out/sender.log")"
done
# The notes are 250 ms apart to the frame, and each tap takes its frame's
# time, whatever the period (1,024 frames here, which does not divide the
# 12,000 between notes): the tempo is exact. A cycle that the dummy server
# ran late (an xrun, on a busy machine) moves its notes: then the tempo is
# the one at which the sender saw them go out.
bpm=$(report 'Estimated BPM')
sent=$(sed -n 's/.*as the server ran them: BPM \([0-9.]*\).*/\1/p' "$out/sender.log")
if grep -q ' 0 xruns' "$out/sender.log"; then
    [ "$bpm" = 240.00 ] || fail "BPM $bpm, not 240.00, with no xrun: $(cat "$out/sender.log")"
else
    awk -v bpm="$bpm" -v sent="$sent" 'BEGIN { exit !(sent > 0 && bpm > sent * 0.98 && bpm < sent * 1.02) }' ||
        fail "BPM $bpm; the sender's cycles ran at $sent BPM"
fi

quit
cat "$out/sender.log"
echo "ok: 8 notes, BPM $bpm (sent at $sent)"

# --- --midi=NAME: only the inputs it names, in any letter case, and no port
# of its own. The sequencer plays a note every 250 ms.
jack_midiseq pulmetra-seq 12000 0 60 1000 >"$out/seq.log" 2>&1 &
seq=$!
wait_for 10 sh -c 'jack_lsp | grep -qx "pulmetra-seq:out"' || fail "jack_midiseq did not start"
start "$out/named.log" --midi=SEQ:OUT --terminal
wait_for 10 grep -q 'MIDI input: pulmetra-seq:out' "$out/named.log" || fail "--midi=SEQ:OUT: no line naming it"
wait_for 10 grep -q 'Ticks: 3' "$out/named.log" || fail "--midi=SEQ:OUT: no taps from the sequencer"
own_port && fail "--midi=SEQ:OUT offers a port of its own"
quit
kill "$seq"
seq=""
echo "ok: --midi=SEQ:OUT taps from pulmetra-seq:out"

# --- --midi=NAME that matches nothing: one line, status 2, before the terminal.
"$bin" --midi=NoSuchPad --terminal </dev/null >"$out/stdout" 2>"$out/stderr"
status=$?
[ "$status" -eq 2 ] || fail "--midi=NoSuchPad: status $status"
[ -s "$out/stdout" ] && fail "--midi=NoSuchPad wrote on standard output"
[ "$(cat "$out/stderr")" = "pulmetra: --midi=NoSuchPad: no JACK MIDI input has that in its name" ] ||
    fail "--midi=NoSuchPad: $(cat "$out/stderr")"

# --- --midi=off: no line, no port.
start "$out/off.log" --midi=off --terminal
grep -q 'MIDI' "$out/off.log" && fail "--midi=off names MIDI inputs"
jack_lsp | grep -q '^Pulmetra' && fail "--midi=off has ports: $(jack_lsp | grep '^Pulmetra')"
quit
echo "ok: --midi=NoSuchPad, --midi=off"
