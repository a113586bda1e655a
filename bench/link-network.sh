#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Pulmetra's Link tempo across machines, each machine a network namespace:
# Pulmetra with a JACK dummy server (48 kHz, period 1,024) in one, and a
# link-peer (Ableton's library alone) in each of two others, joined by a
# switch. jack-note-sender plays 32 Note Ons exactly 24,000 frames (500 ms)
# apart and writes each note's time on JACK's clock, which is Link's on this
# one kernel: the truth is 120 BPM with a beat on every note. Before each run
# the first peer sets the session to 97.3 BPM; after the sample each peer
# says when it first saw 120 BPM and how far each note lies from its nearest
# beat, so that the two peers' beats can be compared note by note.
#
# For a DELAY of 0 the switch is a kernel bridge in a namespace of its own,
# with a veth pair to each machine. Otherwise (this kernel has no netem) it
# is a VDE switch, each machine on a tap interface of its own plugged in
# through a wirefilter that delays each packet the machine sends by DELAY ms
# (50+10: 50 ms +/- 10, uniformly), as netem on its interface would: a
# message between two machines takes DELAY, a round trip twice that. The
# time each peer took to join the session is shown: Link measures a peer's
# clock before it joins.
# Nothing leaves the machine: the bridge, the taps and the switch are in
# the namespaces and the VDE sockets.
#
# Goal: in every run without an xrun each peer sees 120.00 BPM (within 0.01)
# within 100 ms of the sample's end (the poll that ended it, which the
# terminal's elapsed times tell: tests/support/sample-end.sh) plus the
# delay the network adds on the way (DELAY), a beat within 1 ms of every
# note, and the two peers' beats within 1 ms of each other at every note.
#
# Usage: bench/link-network.sh [-r RUNS] [-d DELAYS] [-t SECONDS] [BUILD_DIR]
#   RUNS per delay (default 5); DELAYS comma-separated wirefilter delays in
#   ms (default 0,50+10); SECONDS the longest a peer may take to join
#   (default 60). BUILD_DIR (default: build) holds pulmetra,
#   tests/midi/jack-note-sender and tests/link/link-peer.
# Needs root, iproute2 and, for a delay, vde2 (vde_switch, wirefilter).
# Prints Markdown tables and a verdict; exits 0 when the goal is met, 1 when
# it is missed (with MISSED) or the set-up fails, 2 on a usage error, 77
# where no namespace can be made or a delay has no vde2. About 25 s a run.
set -eu

runs=5
delays=0,50+10
join_limit=60
usage() {
    echo "usage: $0 [-r RUNS] [-d DELAYS] [-t SECONDS] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:d:t: option; do
    case $option in
    r) runs=$OPTARG ;;
    d) delays=$OPTARG ;;
    t) join_limit=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
sender=$build/tests/midi/jack-note-sender
peer=$build/tests/link/link-peer
notes=32

for file in "$pulmetra" "$sender" "$peer"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build pulmetra, jack-note-sender and link-peer" >&2
        exit 2
    }
done
for tool in jackd jack_wait jack_lsp script; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed" >&2
        exit 2
    }
done
if [ "$(echo "$delays" | tr ',' '\n' | grep -vcx 0)" -gt 0 ]; then
    for tool in vde_switch wirefilter; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "SKIP: $tool is not installed (Debian's vde2); a delay needs it"
            exit 77
        }
    done
fi
if [ "$(id -u)" -ne 0 ] || ! command -v ip >/dev/null 2>&1 || ! ip netns add "pulmetra-probe-$$" 2>/dev/null; then
    echo "SKIP: cannot make network namespaces here (needs root and iproute2)"
    exit 77
fi
ip netns del "pulmetra-probe-$$"

work=$(mktemp -d)
ns=pulmetra-$$
namespaces=""
pids=""
cleanup() {
    exec 3>&- 2>/dev/null || true
    for pid in $pids; do
        kill "$pid" 2>/dev/null || true
    done
    stop_daemons
    wait 2>/dev/null || true
    for name in $namespaces; do
        ip netns del "$name" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "$0: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 1500 "$log" && echo; } >&2
    done
    exit 1
}

. "$(dirname "$0")/../tests/support/wait-for.sh"
. "$(dirname "$0")/../tests/support/sample-end.sh"

JACK_DEFAULT_SERVER="pulmetra-bench-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C

# on MACHINE COMMAND...: runs the command on that machine (in the
# foreground: a function put in the background is a shell of its own, and
# its pid not the command's).
on() {
    machine=$1
    shift
    ip netns exec "$ns-$machine" "$@"
}
add_namespace() {
    ip netns add "$ns-$1"
    namespaces="$namespaces $ns-$1"
    ip -n "$ns-$1" link set lo up
}
# network DELAY: the three machines and a switch between them.
network() {
    address=1
    if [ "$1" = 0 ]; then
        add_namespace switch
        ip -n "$ns-switch" link add br0 type bridge
        ip -n "$ns-switch" link set br0 up
    else
        vde_switch -s "$work/switch" -d -p "$work/switch.pid" </dev/null || fail "no VDE switch"
    fi
    for machine in app a b; do
        add_namespace "$machine"
        if [ "$1" = 0 ]; then
            ip -n "$ns-switch" link add name "port-$machine" type veth peer name eth0 netns "$ns-$machine"
            ip -n "$ns-switch" link set dev "port-$machine" master br0 up
            device=eth0
        else
            on "$machine" vde_switch -s "$work/$machine" -t tap0 -d -p "$work/$machine.pid" \
                </dev/null || fail "no VDE switch for $machine"
            wait_for 5 ip -n "$ns-$machine" link show tap0 || fail "no tap on $machine"
            wirefilter -v "$work/$machine:$work/switch" -d "LR$1" --daemon \
                --pidfile "$work/wire-$machine.pid" </dev/null || fail "no wirefilter for $machine"
            device=tap0
        fi
        ip -n "$ns-$machine" addr add "10.78.0.$address/24" dev "$device"
        ip -n "$ns-$machine" link set dev "$device" up
        address=$((address + 1))
    done
}
# gone PID: the process has ended (a daemon's zombie may wait for a parent
# that does not reap).
gone() {
    state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
    case $state in Z*) return 0 ;; esac
    return 1
}
# stop_daemons: the VDE switches and wires, by their pid files.
stop_daemons() {
    for file in "$work"/*.pid; do
        [ -f "$file" ] || continue
        pid=$(cat "$file")
        kill "$pid" 2>/dev/null || true
        wait_for 5 gone "$pid" || kill -9 "$pid" 2>/dev/null || true
        rm -f "$file"
    done
}
teardown() {
    stop_daemons
    for name in $namespaces; do
        ip netns del "$name"
    done
    namespaces=""
    # The switches' sockets, which they leave behind.
    rm -rf "$work/switch" "$work/app" "$work/a" "$work/b"
}

# shows TEXT: the program's last line about Link is TEXT
shows() {
    [ "$(tr -d '\r' <"$work/terminal.log" | grep -o 'Link: [^;]*' | tail -n 1)" = "Link: $1" ]
}
# result LOG KEY: a value from a peer's result line
result() { sed -n "s/.* result .*$2=\([^ ]*\).*/\1/p" "$1"; }

: >"$work/results"
: >"$work/joins"
for delay in $(echo "$delays" | tr ',' ' '); do
    network "$delay"
    ip netns exec "$ns-app" jackd -d dummy -r 48000 -p 1024 >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    pids="$pids $jackd_pid"
    on app jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "jackd did not start"
    rm -f "$work/keys" "$work/terminal.log"
    mkfifo "$work/keys"
    ip netns exec "$ns-app" script -qfec "$pulmetra --terminal --link" "$work/terminal.log" \
        <"$work/keys" >/dev/null 2>&1 &
    app_pid=$!
    pids="$pids $app_pid"
    exec 3>"$work/keys"
    wait_for 10 sh -c "ip netns exec $ns-app jack_lsp | grep -qx Pulmetra:Pulmetra" ||
        fail "no port Pulmetra:Pulmetra"

    reports=0
    run=1
    while [ "$run" -le "$runs" ]; do
        # Gone before the peers start, lest an old line be read for a new one.
        rm -f "$work/notes" "$work/peer-a.log" "$work/peer-b.log" "$work/offsets-a" "$work/offsets-b"
        # The first peer sets the session's tempo; the second joins it.
        ip netns exec "$ns-a" "$peer" expect --propose 97.3 --tempo 120 --times "$work/notes" \
            --offsets "$work/offsets-a" --timeout "$join_limit" >"$work/peer-a.log" 2>&1 &
        peer_a=$!
        wait_for $((join_limit + 5)) grep -q ' ready\| no session' "$work/peer-a.log" || true
        if ! grep -q ' ready' "$work/peer-a.log"; then
            echo "$delay $run a not" >>"$work/joins"
            wait "$peer_a" || true
            run=$((run + 1))
            continue
        fi
        ip netns exec "$ns-b" "$peer" expect --peers 2 --tempo 120 --times "$work/notes" \
            --offsets "$work/offsets-b" --timeout "$join_limit" >"$work/peer-b.log" 2>&1 &
        peer_b=$!
        wait_for $((join_limit + 5)) grep -q ' ready\| no session' "$work/peer-b.log" || true
        for machine in a b; do
            joined=$(sed -n 's/.* joined \([0-9]*\) ms after enabling.*/\1/p' "$work/peer-$machine.log")
            echo "$delay $run $machine ${joined:-not}" >>"$work/joins"
        done
        grep -q ' ready' "$work/peer-b.log" || {
            kill "$peer_a" 2>/dev/null
            wait "$peer_a" "$peer_b" || true
            run=$((run + 1))
            continue
        }
        wait_for "$join_limit" shows "2 peers, 97.30 BPM" ||
            fail "delay $delay, run $run: the program did not follow the peers' 97.3 BPM"
        on app "$sender" --to Pulmetra:Pulmetra --count "$notes" --interval-ms 500 \
            --times "$work/notes" >"$work/sender.log" 2>&1 || fail "the sender failed"
        reports=$((reports + 1))
        wait_for 10 sh -c "[ \"\$(grep -c '^Finished sample:' '$work/terminal.log')\" -ge $reports ]" ||
            fail "delay $delay, run $run: no report"
        wait "$peer_a" || true
        wait "$peer_b" || true
        xruns=$(sed -n 's/.* \([0-9]*\) xruns.*/\1/p' "$work/sender.log")
        end_us=$(sample_end_us "$work/terminal.log" "$(head -n 1 "$work/notes")")
        bpm=$(tr -d '\r' <"$work/terminal.log" | sed -n 's/^Estimated BPM: \([0-9.]*\).*/\1/p' | tail -n 1)
        # The peers' beats, note by note: the offsets of the same notes.
        agree=$(paste -d ' ' "$work/offsets-a" "$work/offsets-b" 2>/dev/null |
            awk '{ d = $2 - $5; if (d < 0) d = -d; if (d > worst) worst = d } END { printf "%.0f", NR ? worst : -1 }')
        # A peer that timed out has no result: dashes.
        tempo_a=$(result "$work/peer-a.log" tempo)
        tempo_b=$(result "$work/peer-b.log" tempo)
        seen_a=$(result "$work/peer-a.log" seen_us)
        seen_b=$(result "$work/peer-b.log" seen_us)
        worst_a=$(result "$work/peer-a.log" worst_us)
        worst_b=$(result "$work/peer-b.log" worst_us)
        echo "$delay $run ${bpm:--} ${tempo_a:--} ${tempo_b:--} ${seen_a:-$end_us} ${seen_b:-$end_us}" \
            "$end_us ${worst_a:--} ${worst_b:--} $agree ${xruns:-0}" >>"$work/results"
        run=$((run + 1))
    done
    printf q >&3
    exec 3>&-
    wait "$app_pid" || true
    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
    pids=""
    teardown
done

echo "$notes notes 500 ms apart (120.00 BPM, a beat on each: the truth); Pulmetra and two peers" \
    "in three namespaces; delay: on what each machine sends, 0 = a bridge; program: $pulmetra"
echo "| delay (ms) | run | peer | joined the session after |"
echo "|---|---|---|---|"
awk '{ printf "| %s | %s | %s | %s |\n", $1, $2, $3, $4 == "not" ? "not in time" : $4 " ms" }' "$work/joins"
echo
echo "| delay (ms) | run | report BPM | peer A BPM | peer B BPM | A saw it after the sample's end | B saw it | worst note off A's beat | off B's | A's and B's beats apart (worst) | xruns |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
awk '{ printf "| %s | %s | %s | %s | %s | %.1f ms | %.1f ms | %s us | %s us | %s us | %s |\n",
           $1, $2, $3, $4, $5, ($6 - $8) / 1000, ($7 - $8) / 1000, $9, $10, $11, $12 }' "$work/results"
echo
awk -v runs="$runs" -v delays="$delays" -v joins="$work/joins" '
    function wire(delay) { split(delay, part, "+"); return part[1] + 0 }
    function met(  limit) {
        limit = 100000 + wire($1) * 1000
        if ($4 == "-" || $5 == "-" || $9 == "-" || $10 == "-") return 0
        return $4 - 120 <= 0.01 && 120 - $4 <= 0.01 && $5 - 120 <= 0.01 && 120 - $5 <= 0.01 &&
               $6 - $8 <= limit && $7 - $8 <= limit && $9 <= 1000 && $10 <= 1000 && $11 >= 0 && $11 <= 1000
    }
    $12 == 0 { counted[$1]++; if (met()) good[$1]++ }
    END {
        while ((getline line < joins) > 0) {
            split(line, f, " ")
            if (f[4] == "not") notJoined[f[1]]++
        }
        n = split(delays, list, ",")
        ok = 1
        for (i = 1; i <= n; i++) {
            d = list[i]
            printf "Delay %s ms: %d of %d runs had both peers in the session and no xrun; goal (120.00 BPM within 100 ms + %d ms of the end, beats within 1 ms of the notes and of each other) met in %d of them\n",
                d, counted[d], runs, wire(d), good[d]
            if (notJoined[d]) printf "  a peer did not join within the limit in %d runs\n", notJoined[d]
            if (counted[d] != runs || good[d] != counted[d]) ok = 0
        }
        if (ok) { print "Goal met"; exit 0 }
        print "MISSED"
        exit 1
    }' "$work/results"
