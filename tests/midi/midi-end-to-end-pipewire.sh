#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# midi-end-to-end.sh under PipeWire's JACK instead of jackd2: a private
# headless PipeWire (tests/support/pipewire-session.sh), pulmetra --terminal
# on a pseudo-terminal through PipeWire's libjack, and jack-note-sender
# playing 8 notes 250 ms apart into pulmetra's own port, with the same noise
# between them. Then --midi=NAME on a sequencer's port, --midi=NAME that
# matches nothing, and --midi=off. Skipped (status 77) where PipeWire cannot
# start.
# Usage: midi-end-to-end-pipewire.sh PULMETRA SENDER OUT
set -u
bin=$1
sender=$2
out=$3

rm -rf "$out"
mkdir -p "$out"
app=""
seq=""
cleanup() {
    exec 3>&- 2>/dev/null
    [ -n "$app" ] && kill "$app" 2>/dev/null
    [ -n "$seq" ] && kill "$seq" 2>/dev/null
    pw_session_stop
    wait
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$out"/*.log "$out"/pipewire/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 3000 "$log" && echo; } >&2
    done
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

. "$(dirname "$0")/../support/wait-for.sh"
. "$(dirname "$0")/../support/pipewire-session.sh"

# start LOG ARGUMENT...: the program on a pseudo-terminal, its screen in
# LOG; its keys come from a FIFO, so that quit can type q.
start() {
    log=$1
    shift
    rm -f "$out/keys"
    mkfifo "$out/keys"
    $pw_jack script -qfec "$bin $*" "$log" <"$out/keys" >/dev/null 2>&1 &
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
own_port() { $pw_jack jack_lsp | grep -qx "Pulmetra:Pulmetra"; }
# PipeWire's own view, apart from libjack's: the program's client is a node.
in_graph() { pw-cli ls Node | grep -q 'node.name = "Pulmetra"'; }

command -v script >/dev/null 2>&1 || skip "script is not installed (scripts/setup installs util-linux)"
command -v jack_midiseq >/dev/null 2>&1 || skip "jack_midiseq is not installed (scripts/setup installs jackd2)"
export LC_ALL=C
pw_session_start "$out/pipewire" 1024
case $? in
0) ;;
1) skip "PipeWire cannot start here: $pw_session_why" ;;
*) fail "$pw_session_why" ;;
esac

# --- By default: every input, and a port of its own.
start "$out/terminal.log" --terminal
wait_for 10 grep -q 'MIDI input: Pulmetra' "$out/terminal.log" ||
    fail "no line naming the MIDI input Pulmetra"
wait_for 10 own_port || fail "no port Pulmetra:Pulmetra"
in_graph || fail "no node Pulmetra in PipeWire's graph: $(pw-cli ls Node)"

# report LINE-START: the number after it in the last report
report() { tr -d '\r' <"$out/terminal.log" | sed -n "s/^$1: \([0-9.]*\).*/\1/p" | tail -n 1; }
# A cycle that a client was too late for loses its messages (the sender
# counts it as an xrun): the notes go again then, as a new sample.
attempt=1
while :; do
    $pw_jack "$sender" --to Pulmetra:Pulmetra --count 8 --interval-ms 250 --noise \
        >"$out/sender.log" 2>&1 || fail "the sender failed"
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
# The notes are 250 ms apart to the frame and each tap takes its frame's
# time, which PipeWire's timer-driven sink keeps: the tempo is exact and
# no tap is off the beat. A late cycle (an xrun) moves its notes: then the
# tempo is the one at which the sender saw them go out.
bpm=$(report 'Estimated BPM')
sent=$(sed -n 's/.*as the server ran them: BPM \([0-9.]*\).*/\1/p' "$out/sender.log")
if grep -q ' 0 xruns' "$out/sender.log"; then
    [ "$bpm" = 240.00 ] || fail "BPM $bpm, not 240.00, with no xrun: $(cat "$out/sender.log")"
    for deviation in square linear absolute; do
        [ "$(report "Average $deviation deviation")" = 0 ] ||
            fail "$deviation deviation $(report "Average $deviation deviation") ms, not 0, with no xrun"
    done
else
    awk -v bpm="$bpm" -v sent="$sent" 'BEGIN { exit !(sent > 0 && bpm > sent * 0.98 && bpm < sent * 1.02) }' ||
        fail "BPM $bpm; the sender's cycles ran at $sent BPM"
fi

quit
cat "$out/sender.log"
echo "ok: 8 notes, BPM $bpm (sent at $sent)"

# --- --midi=NAME: only the inputs it names, in any letter case, and no port
# of its own. The sequencer plays a note every 250 ms.
$pw_jack jack_midiseq pulmetra-seq 12000 0 60 1000 >"$out/seq.log" 2>&1 &
seq=$!
wait_for 10 sh -c "$pw_jack jack_lsp | grep -qx pulmetra-seq:out" ||
    fail "jack_midiseq did not start"
start "$out/named.log" --midi=SEQ:OUT --terminal
wait_for 10 grep -q 'MIDI input: pulmetra-seq:out' "$out/named.log" || fail "--midi=SEQ:OUT: no line naming it"
wait_for 10 grep -q 'Ticks: 3' "$out/named.log" || fail "--midi=SEQ:OUT: no taps from the sequencer"
own_port && fail "--midi=SEQ:OUT offers a port of its own"
quit
kill "$seq"
wait "$seq" 2>/dev/null
seq=""
echo "ok: --midi=SEQ:OUT taps from pulmetra-seq:out"

# --- --midi=NAME that matches nothing: one line, status 2, before the terminal.
$pw_jack "$bin" --midi=NoSuchPad --terminal </dev/null >"$out/stdout" 2>"$out/stderr"
status=$?
[ "$status" -eq 2 ] || fail "--midi=NoSuchPad: status $status"
[ -s "$out/stdout" ] && fail "--midi=NoSuchPad wrote on standard output"
[ "$(cat "$out/stderr")" = "pulmetra: --midi=NoSuchPad: no JACK MIDI input has that in its name" ] ||
    fail "--midi=NoSuchPad: $(cat "$out/stderr")"

# --- --midi=off: no line, no port.
start "$out/off.log" --midi=off --terminal
grep -q 'MIDI' "$out/off.log" && fail "--midi=off names MIDI inputs"
$pw_jack jack_lsp | grep -q '^Pulmetra' && fail "--midi=off has ports: $($pw_jack jack_lsp | grep '^Pulmetra')"
quit
echo "ok: --midi=NoSuchPad, --midi=off"
