#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program's JACK outputs (pulmetra --terminal --jack-transport
# --midi-clock --click on a pseudo-terminal) on the dummy back end:
#   another master    jackd2's jack_transport holds the timebase: the
#                     program says so and leaves it; once it lets go, the
#                     program takes the role and a reader sees its tempo;
#                     when it takes the role back, the program says so
#   a server gone     killed and started again: the outputs' ports come
#                     back, and the next sample's clock reaches a listener
#                     connected by hand, which the clock's line names
#   a server stopped  q still ends the program at once
# Skipped (status 77) where jackd cannot start.
# Usage: jack-outputs.sh PULMETRA SENDER READER OUT
set -u
bin=$1
sender=$2
reader=$3
out=$4

rm -rf "$out"
mkdir -p "$out"
jackd_pid=""
app=""
master=""
dump=""
cleanup() {
    exec 3>&- 5>&- 2>/dev/null
    # A server left behind keeps its place in jackd2's list of servers,
    # which holds 8 however many are gone.
    [ -n "$jackd_pid" ] && stop_server
    for pid in $app $master $dump; do
        kill "$pid" 2>/dev/null
    done
    wait
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$out"/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 1500 "$log" && echo; } >&2
    done
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

. "$(dirname "$0")/../support/wait-for.sh"

for tool in jackd jack_wait jack_lsp jack_connect jack_transport jack_midi_dump script; do
    command -v "$tool" >/dev/null 2>&1 ||
        skip "$tool is not installed (scripts/setup installs jackd2 and util-linux)"
done

JACK_DEFAULT_SERVER="pulmetra-outputs-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C
# A loaded machine may take this long for a step.
limit=10

start_server() {
    for rt_option in "" --no-realtime; do
        # shellcheck disable=SC2086 # an empty option is no option
        jackd $rt_option -d dummy -r 48000 -p 1024 >>"$out/jackd.log" 2>&1 &
        jackd_pid=$!
        jack_wait --wait --timeout 10 >/dev/null 2>&1 && return 0
        kill "$jackd_pid" 2>/dev/null
        wait "$jackd_pid" 2>/dev/null
        jackd_pid=""
    done
    return 1
}
stop_server() {
    kill -CONT "$jackd_pid" 2>/dev/null
    kill "$jackd_pid" 2>/dev/null
    wait "$jackd_pid" 2>/dev/null
    jackd_pid=""
}
port() { jack_lsp | grep -qx "$1"; }
# screen: the terminal's lines without their escape sequences
screen() { tr '\r' '\n' <"$out/terminal.log" | sed 's/\x1b\[[0-9;]*[A-Za-z]//g'; }
# last_says LINE: the last transport line the terminal showed is LINE
last_says() { [ "$(screen | grep '^JACK transport: ' | tail -n 1)" = "$1" ]; }
# reads BPM: a reader sees the transport at that tempo, a downbeat-based
# bar|beat|tick in 4/4
reads() {
    "$reader" --name check --seconds 0.5 >"$out/reader.log" 2>&1
    grep -q "^bbt [0-9]* $1 " "$out/reader.log"
}
taps() {
    "$sender" --to Pulmetra:Pulmetra --count 8 --interval-ms 500 >>"$out/sender.log" 2>&1 ||
        fail "the sender failed"
}

start_server || skip "jackd cannot start here: $(tail -n 3 "$out/jackd.log" | tr '\n' ' ')"

# --- Another master: jackd2's own example holds the role, the transport
# rolling at its tempo.
rm -f "$out/master-keys" "$out/keys"
mkfifo "$out/master-keys" "$out/keys"
jack_transport <"$out/master-keys" >"$out/master.log" 2>&1 &
master=$!
exec 5>"$out/master-keys"
printf 'master\ntempo 97.3\nplay\n' >&5
wait_for "$limit" reads 97.300003 || fail "jack_transport did not become master"

script -qfec "$bin --terminal --jack-transport --midi-clock --click" "$out/terminal.log" \
    <"$out/keys" >/dev/null 2>&1 &
app=$!
exec 3>"$out/keys"
for name in Pulmetra:clock Pulmetra:click; do
    wait_for "$limit" port "$name" || fail "no port $name"
done
wait_for "$limit" last_says "JACK transport: master from the first sample" ||
    fail "no transport line before the first sample"
taps
wait_for "$limit" last_says "JACK transport: another program is master" ||
    fail "the program did not say another program is master"
reads 97.300003 || fail "the program took the role from a master already there"

printf 'release\n' >&5
wait_for "$limit" last_says "JACK transport: master, 120.00 BPM" ||
    fail "the program did not take the role once it was free"
wait_for "$limit" reads 120.000000 || fail "a reader does not see the program's tempo"

printf 'master\n' >&5
wait_for "$limit" last_says "JACK transport: another program is master" ||
    fail "the program did not say the role was taken back"
wait_for "$limit" reads 97.300003 || fail "the other master did not take the role back"
printf 'quit\n' >&5
exec 5>&-
wait "$master" 2>/dev/null
master=""
wait_for "$limit" last_says "JACK transport: master, 120.00 BPM" ||
    fail "the program did not take the role when the other master quit"

# --- A server gone and back: the ports return, the next sample's clock
# reaches a listener on the new server.
stop_server
wait_for "$limit" sh -c "tr '\r' '\n' <'$out/terminal.log' | grep -q 'MIDI clock: the JACK server has gone'" ||
    fail "the clock's line does not say the server has gone"
start_server || fail "jackd did not start again"
for name in Pulmetra:clock Pulmetra:click Pulmetra:Pulmetra; do
    wait_for "$limit" port "$name" || fail "no port $name on the new server"
done
jack_midi_dump -a clock-dump >"$out/dump.log" 2>&1 &
dump=$!
wait_for "$limit" port clock-dump:input || fail "no dump port"
jack_connect Pulmetra:clock clock-dump:input || fail "cannot connect the clock"
# Connected by hand: the line says so without waiting for another port.
wait_for "$limit" sh -c "tr '\r' '\n' <'$out/terminal.log' | sed 's/\x1b\[[0-9;]*[A-Za-z]//g' |
    grep -qx 'MIDI clock: 120.00 BPM to clock-dump:input'" ||
    fail "the clock's line does not name the input connected by hand"
taps
wait_for "$limit" sh -c "[ \$(grep -c ': f8' '$out/dump.log') -ge 48 ]" ||
    fail "no clock on the new server"

# --- A server stopped: q ends the program at once.
kill -STOP "$jackd_pid"
printf q >&3
exec 3>&-
tries=$((limit * 20))
while kill -0 "$app" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "still running $limit s after q on a stopped server"
    sleep 0.05
done
wait "$app"
status=$?
app=""
[ "$status" -eq 0 ] || fail "exit status $status after q"
stop_server
echo "PASS"
