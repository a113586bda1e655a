#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Tap precision under PipeWire's JACK against the notes and hits as they
# were sent: a private headless PipeWire (tests/support/pipewire-session.sh)
# whose timer-driven null sink keeps the clock, at each quantum, and the
# real program in a terminal through PipeWire's libjack (pw-jack).
#   MIDI        pulmetra --terminal, and jack-note-sender playing 32 Note Ons
#               exactly 24,000 frames (500 ms at 48 kHz) apart into its port
#               Pulmetra:Pulmetra. The truth is the frames the sender says it
#               played them at: 24,000 apart, 120.00 BPM, no deviation.
#   live sound  pulmetra --terminal --audio=pulmetra-mic (the session's
#               silent virtual microphone beside the sound), and
#               jack-sound-sender playing the steady take of the onset
#               benchmark frame by frame into Pulmetra:audio, as
#               bench/audio-live-precision.sh does: 64 hits whose sounds
#               start exactly 500 ms apart, 31,500 ms from the first to the
#               last, 120.00 BPM.
# Neither default quantum (256, 1,024 frames) divides the 24,000 frames
# between beats, so each beat sits elsewhere in its cycle. A run in which a
# sender saw an xrun (or a late note, or a skip in its frames) did not send
# the truth, and is shown but not judged.
#
# Goal: in every run without an xrun, MIDI reads "Estimated BPM: 120.00"
# with 32 ticks and linear and square deviations of 0 ms; live sound finds
# all 64 hits, reads 120.00 BPM, a linear deviation of 0 ms and a length
# 0 ms off the truth's span. Where the sound sender cannot run under
# PipeWire (or its take cannot be made) MIDI is judged alone, and the
# verdict says so.
#
# Usage: bench/pipewire-precision.sh [-r RUNS] [-q QUANTA] [BUILD_DIR]
#   RUNS of each kind per quantum (default 10); QUANTA comma-separated
#   frames (default 256,1024). BUILD_DIR (default: build) holds pulmetra,
#   tests/midi/jack-note-sender, tests/audio/jack-sound-sender and
#   bench/onset-takes; PULMETRA=path measures another program.
# Prints one line per run, then a verdict; exits 0 when the goal is met, 1
# when it is missed (with MISSED) or the set-up fails, 2 on a usage error.
# About 55 s a run of each kind: 18 minutes with the defaults.
set -u

runs=10
quanta=256,1024
usage() {
    echo "usage: $0 [-r RUNS] [-q QUANTA] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:q: option; do
    case $option in
    r) runs=$OPTARG ;;
    q) quanta=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
[ $# -le 1 ] || usage
case $runs in '' | *[!0-9]* | 0) usage ;; esac
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
sender=$build/tests/midi/jack-note-sender
sound_sender=$build/tests/audio/jack-sound-sender
takes=$build/bench/onset-takes
kit=/usr/share/hydrogen/data/drumkits/GMRockKit
notes=32

for file in "$pulmetra" "$sender"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build pulmetra and jack-note-sender" >&2
        exit 2
    }
done
command -v script >/dev/null 2>&1 || {
    echo "$0: script is not installed" >&2
    exit 2
}

work=$(mktemp -d)
app=""
cleanup() {
    exec 3>&- 2>/dev/null
    [ -n "$app" ] && kill "$app" 2>/dev/null
    pw_session_stop
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

fail() {
    echo "$0: $*" >&2
    for log in "$work"/*.log "$work"/pipewire/*.log; do
        [ -s "$log" ] && { echo "--- $log:" && tail -c 1500 "$log" && echo; } >&2
    done
    exit 1
}

. "$(dirname "$0")/../tests/support/wait-for.sh"
. "$(dirname "$0")/../tests/support/pipewire-session.sh"
export LC_ALL=C

# The live-sound half needs its sender, the take's maker and the kit; it
# stands aside, said so, where one is missing.
sound="yes"
sound_why=""
if [ ! -x "$sound_sender" ] || [ ! -x "$takes" ]; then
    sound_why="$sound_sender or $takes is not built"
elif ! command -v sox >/dev/null 2>&1; then
    sound_why="sox is not installed"
elif [ ! -d "$kit" ]; then
    sound_why="$kit is missing (Debian package hydrogen-data)"
fi
[ -z "$sound_why" ] || sound=no
if [ "$sound" = yes ]; then
    # The steady take at 48 kHz, as the onset benchmark makes it.
    mkdir -p "$work/kit" "$work/take"
    for hit in HandClap Snare-Soft Snare-Med Snare-Hard SideStick-Soft SideStick-Med \
        SideStick-Hard Kick-Soft Kick-Med Kick-Hard HatClosed-Soft HatClosed-Med HatClosed-Hard; do
        sox -q "$kit/$hit.wav" -b 24 "$work/kit/$hit.wav" gain -n -3 rate -v 48000 ||
            fail "sox could not convert $hit.wav"
    done
    "$takes" make "$work/kit" 48000 "$work/take" >/dev/null || fail "onset-takes could not make the take"
    truth=$work/take/steady.truth
    hits=$(wc -l <"$truth")
    span_ms=$(awk 'NR == 1 { first = $1 } { last = $1 } END { printf "%.3f", (last - first) / 48 }' "$truth")
fi

# start LOG PORT LINE ARGUMENTS: the program on a pseudo-terminal through
# PipeWire's libjack, its keys from a FIFO; returns once its port PORT is in
# the graph and its screen shows LINE.
start() {
    log=$1
    port=$2
    line=$3
    shift 3
    rm -f "$work/keys"
    mkfifo "$work/keys"
    $pw_jack script -qfec "$pulmetra $*" "$log" <"$work/keys" >/dev/null 2>&1 &
    app=$!
    exec 3>"$work/keys"
    wait_for 10 grep -q 'Ticks: 0' "$log" || fail "pulmetra $* did not start: $(tail -c 500 "$log")"
    # A program that cannot join PipeWire's JACK (an older one) misses it all.
    wait_for 10 sh -c "$pw_jack jack_lsp | grep -qx '$port'" || {
        echo "pulmetra $*: no port $port under PipeWire: $(tail -c 300 "$log")" >&2
        echo "verdict: MISSED (the program did not join PipeWire's JACK at a quantum of $quantum)"
        exit 1
    }
    wait_for 10 sh -c "tr -d '\r' <'$log' | grep -qx '$line'" ||
        fail "pulmetra $*: no line '$line': $(tail -c 500 "$log")"
}
quit() {
    printf q >&3
    exec 3>&-
    wait "$app"
    app=""
}
# last LOG NAME: the number after "NAME: " in the log's last report
last() {
    tr -d '\r' <"$1" | sed -n "s/^$2: \(-\{0,1\}[0-9.]*\).*/\1/p" | tail -n 1
}
# reports LOG: how many reports the log holds
reports() { grep -c '^Finished sample:' "$1"; }

: >"$work/midi"
: >"$work/sound"
for quantum in $(echo "$quanta" | tr ',' ' '); do
    pw_session_start "$work/pipewire" "$quantum"
    case $? in
    0) ;;
    *) fail "PipeWire at a quantum of $quantum: $pw_session_why" ;;
    esac

    # --- MIDI.
    log=$work/midi-$quantum.log
    start "$log" Pulmetra:Pulmetra 'MIDI input: Pulmetra' --terminal
    run=1
    while [ "$run" -le "$runs" ]; do
        before=$(reports "$log")
        $pw_jack "$sender" --to Pulmetra:Pulmetra --count "$notes" --interval-ms 500 --print-frames \
            >"$work/sender.log" 2>&1 || fail "quantum $quantum, run $run: the sender failed"
        # The sample ends in the first poll 2 s after the last tap.
        wait_for 10 sh -c "[ \"\$(grep -c '^Finished sample:' '$log')\" -gt $before ]" ||
            fail "quantum $quantum, MIDI run $run: no report"
        xruns=$(sed -n 's/.* \([0-9]*\) late, \([0-9]*\) xruns.*/\2/p' "$work/sender.log")
        late=$(sed -n 's/.* \([0-9]*\) late, \([0-9]*\) xruns.*/\1/p' "$work/sender.log")
        [ -n "$xruns" ] || fail "quantum $quantum, MIDI run $run: the sender said: $(cat "$work/sender.log")"
        # The truth as sent: each note's frame after the one before it.
        spacing=$(awk '$1 == "note" { if (n++ && $2 - prev != 24000) off++; prev = $2 }
            END { print (n == 32 && !off) ? "exact" : "off" }' "$work/sender.log")
        echo "$quantum $run $(last "$log" 'Tick count') $(last "$log" 'Estimated BPM')" \
            "$(last "$log" 'Average linear deviation') $(last "$log" 'Average square deviation')" \
            "$spacing $late $xruns" >>"$work/midi"
        run=$((run + 1))
    done
    quit

    # --- Live sound.
    if [ "$sound" = yes ]; then
        log=$work/sound-$quantum.log
        start "$log" Pulmetra:audio 'Audio input: Pulmetra:audio from pulmetra-mic:capture_MONO' \
            --terminal --audio=pulmetra-mic --midi=off
        run=1
        while [ "$run" -le "$runs" ]; do
            before=$(reports "$log")
            if ! $pw_jack "$sound_sender" --to Pulmetra:audio --file "$work/take/steady.wav" \
                >"$work/sound-sender.log" 2>&1; then
                # A sender that never ran under PipeWire says nothing of
                # the program; one that ran before and fails now does.
                [ "$(wc -l <"$work/sound")" -eq 0 ] ||
                    fail "quantum $quantum, sound run $run: the sender failed: $(cat "$work/sound-sender.log")"
                sound=no
                sound_why="jack-sound-sender cannot run under PipeWire: $(tr '\n' ' ' <"$work/sound-sender.log")"
                break
            fi
            wait_for 15 sh -c "[ \"\$(grep -c '^Finished sample:' '$log')\" -gt $before ]" ||
                fail "quantum $quantum, sound run $run: no report: $(tail -c 500 "$log")"
            xruns=$(sed -n 's/.*, \([0-9]*\) xruns$/\1/p' "$work/sound-sender.log")
            [ -n "$xruns" ] ||
                fail "quantum $quantum, sound run $run: the sender said: $(cat "$work/sound-sender.log")"
            length=$(last "$log" 'Length')
            off=$(awk -v l="$length" -v s="$span_ms" 'BEGIN { printf "%+.3f", l - s }')
            echo "$quantum $run $(last "$log" 'Tick count') $length $off $(last "$log" 'Estimated BPM')" \
                "$(last "$log" 'Average linear deviation') $xruns" >>"$work/sound"
            run=$((run + 1))
        done
        quit
    fi
    pw_session_stop
done

echo "Under PipeWire $(pipewire --version 2>/dev/null | sed -n 's/^Linked with libpipewire \([0-9.]*\).*/\1/p')" \
    "(private, headless, null sink on a timer, 48 kHz); program: $pulmetra"
echo
echo "MIDI: $notes notes 24,000 frames apart (120.00 BPM, 0 ms: the truth)"
echo "| quantum (frames) | run | ticks | report BPM | linear dev. | square dev. | notes as sent | late | xruns |"
echo "|---|---|---|---|---|---|---|---|---|"
awk '{ printf "| %s | %s | %s | %s | %s ms | %s ms | %s | %s | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8, $9 }' \
    "$work/midi"
echo
if [ "$sound" = yes ]; then
    echo "Live sound: $hits hits, $span_ms ms from the first sound's start to the last's (120.00 BPM: the truth)"
    echo "| quantum (frames) | run | ticks | length (ms) | length - truth (ms) | report BPM | linear dev. | xruns |"
    echo "|---|---|---|---|---|---|---|---|"
    awk '{ printf "| %s | %s | %s | %s | %s | %s | %s ms | %s |\n", $1, $2, $3, $4, $5, $6, $7, $8 }' \
        "$work/sound"
else
    echo "Live sound: NOT JUDGED: $sound_why"
fi
echo

awk -v notes="$notes" -v hits="${hits:-0}" -v sound="$sound" -v soundFile="$work/sound" '
    function midiMet() { return $3 == notes && $4 == "120.00" && $5 == 0 && $6 == 0 }
    { all++; clean = ($7 == "exact" && $8 == 0 && $9 == 0) }
    clean { counted++; if (midiMet()) met++ }
    midiMet() { metAll++ }
    END {
        printf "MIDI: runs without an xrun: %d of %d; goal (%d ticks, 120.00 BPM, linear and square deviation 0 ms) met in %d of them\n",
            counted, all, notes, met
        printf "MIDI: all runs, xruns or not: goal met in %d of %d\n", metAll, all
        ok = counted > 0 && met == counted
        if (sound == "yes") {
            while ((getline line < soundFile) > 0) {
                split(line, f, " ")
                soundAll++
                soundGood = f[3] == hits && f[6] == "120.00" && f[7] == 0 && f[5] > -1 && f[5] < 1
                if (soundGood) soundMetAll++
                if (f[8] == 0) { soundCounted++; if (soundGood) soundMet++ }
            }
            printf "Live sound: runs without an xrun: %d of %d; goal (%d hits, 120.00 BPM, linear deviation 0 ms, length 0 ms off) met in %d of them\n",
                soundCounted, soundAll, hits, soundMet
            printf "Live sound: all runs, xruns or not: goal met in %d of %d\n", soundMetAll, soundAll
            ok = ok && soundCounted > 0 && soundMet == soundCounted
            scope = "MIDI and live sound"
        } else {
            scope = "MIDI ALONE; live sound not judged"
        }
        if (ok) { printf "verdict: goal met (%s)\n", scope; exit 0 }
        printf "verdict: MISSED (%s)\n", scope
        exit 1
    }' "$work/midi"
