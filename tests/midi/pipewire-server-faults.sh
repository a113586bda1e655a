#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# jack-server-faults.sh under PipeWire's JACK instead of jackd2: a private
# headless PipeWire (tests/support/pipewire-session.sh), and the real
# program in a terminal (pulmetra --terminal on a pseudo-terminal) through
# PipeWire's libjack, while PipeWire and WirePlumber stop, go and come back:
#   stopped before start   the terminal opens, says it waits for the server,
#                          quits at once, and joins once the server goes on
#   stopped while running  q ends the program at once
#   killed and restarted   it says the server has gone, does not spin, joins
#                          the new server, says so and takes taps again
# Prints how long each step took. As a test it allows 10 s a step; with
# --goal it is the benchmark, and each step must take at most the goal's
# time (1 s to open or quit, 2 s from the server's return to a tap), else it
# prints MISSED. Skipped (status 77) where PipeWire cannot start.
# Usage: pipewire-server-faults.sh PULMETRA SENDER OUT [--goal]
set -u
bin=$1
sender=$2
out=$3
goal=no
[ "${4:-}" = --goal ] && goal=yes

rm -rf "$out"
mkdir -p "$out"
app=""
cleanup() {
    exec 3>&- 2>/dev/null
    [ -n "$app" ] && kill "$app" 2>/dev/null
    pw_session_stop
    wait
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$out"/*.log "$out"/pipewire/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 2000 "$log" && echo; } >&2
    done
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

. "$(dirname "$0")/../support/wait-for.sh"
. "$(dirname "$0")/../support/pipewire-session.sh"

command -v script >/dev/null 2>&1 || fail "script is not installed (scripts/setup installs util-linux)"
export LC_ALL=C

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# step NAME GOAL_MS SINCE_MS: reports the time since SINCE_MS against the goal
missed=0
step() {
    took=$(($(now_ms) - $3))
    verdict=""
    if [ "$goal" = yes ] && [ "$took" -gt "$2" ]; then
        verdict=" MISSED (goal ${2} ms)"
        missed=1
    fi
    echo "$1: $took ms$verdict"
}
# As a test, a step may take this long on a loaded machine; the benchmark
# times it.
limit=10

# start LOG: the program on a pseudo-terminal through PipeWire's libjack,
# its screen in LOG, its keys from a FIFO; returns once its status line
# shows.
start() {
    log=$1
    rm -f "$out/keys"
    mkfifo "$out/keys"
    $pw_jack script -qfec "$bin --terminal" "$log" <"$out/keys" >/dev/null 2>&1 &
    app=$!
    exec 3>"$out/keys"
    wait_for "$limit" grep -q 'Ticks: 0' "$log"
}
# quit: types q and waits for the end, status 0.
quit() {
    printf q >&3
    exec 3>&-
    tries=$((limit * 20))
    while kill -0 "$app" 2>/dev/null; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || fail "still running $limit s after q"
        sleep 0.05
    done
    wait "$app"
    status=$?
    app=""
    [ "$status" -eq 0 ] || fail "exit status $status after q"
}
# screen LOG: the lines of the log without their escape sequences
screen() { tr '\r' '\n' <"$1" | sed 's/\x1b\[[0-9;]*[A-Za-z]//g'; }
says() { screen "$2" | grep -qx "$1"; }
# program_pid: the program itself, under this test's own script, not
# another test's
program_pid() {
    ps -e -o pid= -o ppid= -o args= | awk -v root="$app" -v bin="$bin --terminal" '
        { parent[$1] = $2; line = $0; sub(/^ *[0-9]+ +[0-9]+ +/, "", line); args[$1] = line }
        END {
            for (pid in args) {
                if (index(args[pid], bin) != 1) continue
                for (up = parent[pid]; up > 1; up = parent[up])
                    if (up == root) { print pid; exit }
            }
        }'
}
# cpu_ticks: the program's CPU time so far, in clock ticks
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$(program_pid)/stat"; }
own_port() { $pw_jack jack_lsp 2>/dev/null | grep -qx 'Pulmetra:Pulmetra'; }

pw_session_start "$out/pipewire" 1024
case $? in
0) ;;
1) skip "PipeWire cannot start here: $pw_session_why" ;;
*) fail "$pw_session_why" ;;
esac
server="the JACK (PipeWire) server"

# --- Stopped before start: opens, waits, quits at once.
pw_session_freeze
since=$(now_ms)
start "$out/stopped-before.log" || fail "stopped server: the terminal did not open"
step "stopped server: the terminal opens" 1000 "$since"
wait_for "$limit" says "MIDI: waiting for $server" "$out/stopped-before.log" ||
    fail "stopped server: no line saying it waits for the server"
since=$(now_ms)
quit
step "stopped server: q ends the program" 1000 "$since"

# --- ... and joins once the server goes on.
start "$out/resumed.log" || fail "stopped server: the terminal did not open"
since=$(now_ms)
pw_session_continue
wait_for "$limit" says "MIDI input: Pulmetra" "$out/resumed.log" ||
    fail "server resumed: no line naming the input"
step "server resumed: joined" 2000 "$since"
quit

# --- Stopped while running: q ends it at once.
start "$out/stopped-while.log" || fail "the terminal did not open"
wait_for "$limit" says "MIDI input: Pulmetra" "$out/stopped-while.log" || fail "no line naming the input"
pw_session_freeze
since=$(now_ms)
quit
step "server stopped while running: q ends the program" 1000 "$since"
pw_session_continue

# --- Killed (as in a crash) and started again.
start "$out/restarted.log" || fail "the terminal did not open"
wait_for "$limit" own_port || fail "no port Pulmetra:Pulmetra"
pw_session_kill
wait_for "$limit" says "MIDI: $server has gone; waiting for it to come back" \
    "$out/restarted.log" || fail "server killed: no line saying so"
# Meanwhile it looks for a new server now and then, and no more.
[ -n "$(program_pid)" ] || fail "server killed: the program is not running"
before=$(cpu_ticks)
sleep 2
spent=$(($(cpu_ticks) - before))
echo "server gone: $spent CPU ticks in 2 s"
[ "$spent" -lt 50 ] || fail "server gone: $spent CPU ticks in 2 s; it spins"
since=$(now_ms)
pw_session_restart || fail "PipeWire did not start again: $pw_session_why"
echo "(PipeWire and its JACK ports back in $(($(now_ms) - since)) ms)"
since=$(now_ms)
wait_for "$limit" own_port || fail "server restarted: no port Pulmetra:Pulmetra"
$pw_jack "$sender" --to Pulmetra:Pulmetra --count 40 --interval-ms 50 >"$out/sender.log" 2>&1 &
sender_pid=$!
wait_for "$limit" sh -c "[ \"\$(tr -d '\r' <'$out/restarted.log' | grep -o 'Ticks: [0-9]*' | tail -n 1 | cut -d' ' -f2)\" -ge 1 ]" ||
    fail "server restarted: no taps"
step "server restarted: taps again" 2000 "$since"
wait "$sender_pid"
screen "$out/restarted.log" | awk '/has gone/ { gone = 1 } gone && /^MIDI input/ { found = 1 }
    END { exit !found }' || fail "server restarted: no line naming the input again"
quit

[ "$missed" -eq 0 ] || exit 1
echo "ok"
