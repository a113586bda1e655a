#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program in an Ableton Link session (pulmetra --terminal --link on
# a pseudo-terminal) with link-peer, a peer of Ableton's library alone, as
# the independent witness. Link multicasts on every interface, so all of it
# runs in a network namespace of its own with only lo up; where none can be
# made the test is skipped (status 77). One part a run:
#   joining   a peer's 130 BPM session keeps its tempo and beats through
#             five starts and quits of the program without taps
#   status    the inputs line gives the peers and the session's tempo, and
#             follows a peer's change of tempo
#   beats     a sample of 3 taps from MIDI (JACK's dummy server) sends
#             nothing; after one of 8, a peer finds the sample's tempo and a
#             beat on every note, and a peer that joins later takes them and
#             changes nothing; with --link=4 the first note is a downbeat.
#             Skipped where jackd cannot start.
# Usage: link-session.sh joining|status|beats PULMETRA LINK_PEER SENDER OUT
set -u
part=$1
bin=$2
peer=$3
sender=$4
out=$5
here=$(dirname "$0")
namespace=$here/../support/loopback-namespace.sh
sh "$namespace" --check || exec sh "$namespace" sh "$0" "$@"

rm -rf "$out"
mkdir -p "$out"
app=""
jackd_pid=""
peers=""
cleanup() {
    exec 3>&- 2>/dev/null
    for pid in $app $peers $jackd_pid; do
        kill "$pid" 2>/dev/null
    done
    wait
}
trap cleanup EXIT
trap 'exit 1' INT TERM

fail() {
    echo "FAIL: $*" >&2
    for log in "$out"/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 2500 "$log" && echo; } >&2
    done
    exit 1
}
skip() {
    echo "SKIP: $*"
    exit 77
}

. "$here/../support/wait-for.sh"

command -v script >/dev/null 2>&1 || skip "script is not installed (util-linux)"
JACK_DEFAULT_SERVER="pulmetra-link-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C

# start LOG ARGUMENT...: the program on a pseudo-terminal, its screen in
# LOG; its keys come from a FIFO, so that quit can type q.
start() {
    screen=$1
    shift
    rm -f "$out/keys"
    mkfifo "$out/keys"
    script -qfec "$bin $*" "$screen" <"$out/keys" >/dev/null 2>&1 &
    app=$!
    exec 3>"$out/keys"
    wait_for 10 grep -q 'Ticks: 0' "$screen" || fail "pulmetra $* did not start"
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
# shows LOG TEXT: the program has said TEXT about Link (the whole of it,
# up to the end of the line or the next field).
shows() {
    tr -d '\r' <"$1" | grep -q "Link: $2\([^0-9A-Za-z,.]\|\$\)"
}
# peer_start LOG ARGUMENT...: link-peer in the background, once it is ready.
peer_start() {
    peer_log=$1
    shift
    "$peer" "$@" >"$peer_log" 2>&1 &
    peer_pid=$!
    peers="$peers $peer_pid"
    wait_for 10 grep -q ' ready' "$peer_log" || fail "link-peer $* did not get ready"
}
# peer_stop PID: ends a peer as a user would, with its status.
peer_stop() {
    kill -TERM "$1" 2>/dev/null
    wait "$1"
    peer_status=$?
    peers=$(echo "$peers" | sed "s/ $1\$\| $1 / /")
    return "$peer_status"
}

case $part in
joining)
    # Joining proposes nothing: the program never sends a tempo of its own
    # unless tapped, and waits before enabling Link so that the library does
    # not take the newcomer's timeline (it can in 3.0.6).
    peer_start "$out/hold.log" hold --tempo 130 --quantum 4
    holder=$peer_pid
    run=1
    while [ "$run" -le 5 ]; do
        start "$out/terminal-$run.log" --terminal --link
        wait_for 10 shows "$out/terminal-$run.log" "1 peer, 130.00 BPM" ||
            fail "run $run: no line 'Link: 1 peer, 130.00 BPM'"
        # The peer has heard from this one too before it goes.
        wait_for 10 sh -c "[ \$(grep -c ' peers 1\$' '$out/hold.log') -ge $run ]" ||
            fail "run $run: the peer did not see the program join"
        quit
        run=$((run + 1))
    done
    peer_stop "$holder" || fail "the peer's session changed: $(tail -n 3 "$out/hold.log")"
    grep -q 'up to 1 peers' "$out/hold.log" || fail "the peer never saw the program"
    echo "ok: 5 joins and quits left 130 BPM and its beats alone: $(tail -n 1 "$out/hold.log")"
    ;;

status)
    start "$out/terminal.log" --terminal --link
    wait_for 10 shows "$out/terminal.log" "no peers yet" || fail "no line 'Link: no peers yet'"
    # One peer joins the program's session, whose tempo nobody proposed.
    peer_start "$out/watch.log" watch
    wait_for 10 shows "$out/terminal.log" "1 peer, [0-9]*\.[0-9][0-9] BPM" ||
        fail "no line 'Link: 1 peer, ... BPM' once a peer had joined"
    # A second one changes the tempo, stays a moment and leaves.
    "$peer" propose --tempo 141.5 --seconds 3 >"$out/propose.log" 2>&1 &
    proposer=$!
    peers="$peers $proposer"
    wait_for 10 shows "$out/terminal.log" "2 peers, 141.50 BPM" ||
        fail "no line 'Link: 2 peers, 141.50 BPM' after a peer's change"
    wait "$proposer" || fail "link-peer propose failed"
    peers=$(echo "$peers" | sed "s/ $proposer\$\| $proposer / /")
    wait_for 10 shows "$out/terminal.log" "1 peer, 141.50 BPM" ||
        fail "no line 'Link: 1 peer, 141.50 BPM' once the peer had left"
    # The one that stayed says the same.
    grep -q 'tempo 141.50' "$out/watch.log" || fail "the watching peer did not see 141.50 BPM"
    "$peer" propose --tempo 88 --seconds 0.5 >"$out/propose.log" 2>&1 || fail "link-peer propose failed"
    wait_for 10 shows "$out/terminal.log" "1 peer, 88.00 BPM" || fail "no line 'Link: 1 peer, 88.00 BPM'"
    quit
    echo "ok: the inputs line followed the peers and their tempo"
    ;;

beats)
    for tool in jackd jack_wait jack_lsp; do
        command -v "$tool" >/dev/null 2>&1 ||
            skip "$tool is not installed (scripts/setup installs jackd2)"
    done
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

    # report LOG LINE-START: the number after it in the last report
    report() { tr -d '\r' <"$1" | sed -n "s/^$2: \([0-9.]*\).*/\1/p" | tail -n 1; }
    for quantum in 1 4; do
        log=$out/terminal-$quantum.log
        option=--link
        [ "$quantum" = 1 ] || option=--link=$quantum
        start "$log" --terminal "$option"
        wait_for 10 sh -c 'jack_lsp | grep -qx "Pulmetra:Pulmetra"' || fail "no port Pulmetra:Pulmetra"
        reports=0
        holder=""
        if [ "$quantum" = 1 ]; then
            # A sample of 3 taps (200 BPM) is too short to send: the first
            # change a peer sees is the next sample's.
            peer_start "$out/hold-short.log" hold --tempo 97.3
            holder=$peer_pid
            wait_for 10 shows "$log" "1 peer, 97.30 BPM" || fail "no line 'Link: 1 peer, 97.30 BPM'"
            "$sender" --to Pulmetra:Pulmetra --count 3 --interval-ms 300 >"$out/sender.log" 2>&1 ||
                fail "the sender failed"
            reports=1
            wait_for 10 grep -q 'Tick count: 3' "$log" || fail "no report of 3 taps"
        fi
        # 8 notes 500 ms apart: 120 BPM. A cycle the dummy server ran late
        # moves its notes (xruns): the sample is played again.
        attempt=1
        while :; do
            "$sender" --to Pulmetra:Pulmetra --count 8 --interval-ms 500 \
                --times "$out/notes" >"$out/sender.log" 2>&1 || fail "the sender failed"
            reports=$((reports + 1))
            wait_for 10 sh -c "[ \"\$(grep -c 'Estimated BPM' '$log')\" -ge $reports ]" ||
                fail "no report"
            grep -q ' 0 xruns' "$out/sender.log" && break
            [ "$attempt" -lt 3 ] || fail "xruns in every attempt: $(cat "$out/sender.log")"
            attempt=$((attempt + 1))
        done
        bpm=$(report "$log" 'Estimated BPM')
        [ "$bpm" = 120.00 ] || fail "--link=$quantum: report BPM $bpm, not 120.00"
        if [ -n "$holder" ]; then
            wait_for 10 grep -q ' changed: ' "$out/hold-short.log" || fail "the sample was not sent"
            peer_stop "$holder"
            first=$(sed -n 's/.* changed: \([0-9.]*\) BPM.*/\1/p' "$out/hold-short.log")
            awk -v bpm="$first" 'BEGIN { exit !(bpm > 119.99 && bpm < 120.01) }' ||
                fail "the session went to $first BPM first, not 120: 3 taps were sent"
        fi
        wait_for 10 shows "$log" "no peers, 120.00 BPM" ||
            fail "--link=$quantum: no line 'Link: no peers, 120.00 BPM' after the sample"

        # The first peer joins the session the sample set and keeps watch.
        peer_start "$out/hold-$quantum.log" hold --quantum "$quantum"
        holder=$peer_pid
        held=$(sed -n 's/.* ready: holding \([0-9.]*\) BPM.*/\1/p' "$out/hold-$quantum.log")
        awk -v bpm="$held" 'BEGIN { exit !(bpm > 119.99 && bpm < 120.01) }' ||
            fail "--link=$quantum: the first peer found $held BPM, not 120"
        # A second one finds a beat on every note (the first a downbeat of the
        # quantum) and leaves; nothing moves meanwhile.
        "$peer" expect --now --peers 2 --times "$out/notes" --tempo 120 --quantum "$quantum" \
            --timeout 10 >"$out/expect-$quantum.log" 2>&1 ||
            fail "--link=$quantum: the joining peer: $(tail -n 1 "$out/expect-$quantum.log")"
        wait_for 10 shows "$log" "2 peers, 120.00 BPM" || fail "--link=$quantum: no line for 2 peers"
        peer_stop "$holder" ||
            fail "--link=$quantum: the session changed: $(tail -n 2 "$out/hold-$quantum.log")"
        tr -d '\r' <"$log" | grep -o 'Link: [^;]*BPM' | tail -n 1 | grep -q '120.00 BPM' ||
            fail "--link=$quantum: the program's line ends at another tempo"
        quit
        echo "ok: --link=$quantum: $(sed -n 's/.* result \(.*\)/\1/p' "$out/expect-$quantum.log")"
    done
    ;;

*)
    echo "usage: $0 joining|status|beats PULMETRA LINK_PEER SENDER OUT" >&2
    exit 2
    ;;
esac
