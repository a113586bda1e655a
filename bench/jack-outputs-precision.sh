#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The tempo the program gives JACK, against the notes as they were sent: a
# JACK server with the dummy back end, the real program in a terminal
# (pulmetra --terminal --midi-clock --jack-transport --click on a
# pseudo-terminal), and jack-note-sender playing 32 Note Ons exactly 24,000
# frames (500 ms at 48 kHz) apart into its port "Pulmetra": 120.00 BPM, and
# the notes' grid continued (the first note's frame + k x 24,000) is the
# truth each output is put against after the sample. Listening:
#   - jack_midi_dump on Pulmetra:clock. It counts frames from its own start,
#     so the notes go to it too: the frames they were sent at, put against
#     the frames it printed for them, give its start (every note must agree).
#   - jack-click-recorder on Pulmetra:click: the frame each click starts at.
#   - jack-transport-reader, which starts the transport rolling, reads bar,
#     beat and tick each cycle, and klick -j, which clicks on the beats the
#     transport tells, with a second jack-click-recorder on its output.
# Each run is a new sample; its outputs are judged from beat 40 of its grid
# (4.5 s after the last note, past the report that ends the sample and the
# next downbeat) to the next run's first note, its click train from its
# last note on. RUNS runs at each period, on a quiet machine and with two
# busy loops (yes >/dev/null) holding the cores; the xruns each listener
# saw during a run are shown beside it.
#
# Goal, in every run without an xrun:
#   - MIDI clock: each clock within 1 frame of a line through the run's
#     first at 1,000 frames (a 24th of a beat) apart, and each 24th clock
#     since Start within 1 ms (48 frames) of a beat of the grid; in the
#     first run, Start, then the first clock on a downbeat (a beat whose
#     index is a multiple of 4) after the last note; Stop when the program
#     quits.
#   - Click: 32 clicks (8 bars) on consecutive beats, 24,000 +/- 1 frames
#     apart, each within 1 ms of the grid, those on each bar's first beat
#     louder than the rest.
#   - Transport: beats_per_minute 120.000000 in each cycle, bar|beat|tick
#     in 4/4 at 1,920 ticks a beat with a BBT frame offset, advancing at
#     120.0000 +/- 0.0001 BPM over the run (the slope, by least squares, of
#     each cycle's beat at its frame less its offset), each cycle's beat
#     within 1 ms of the grid; klick's clicks 24,000 frames apart to a tick
#     and a frame (13.5 frames: klick places a click from the whole tick,
#     without the offset, whoever is master), each within 1 ms of the grid.
#   - After the runs of each period, jack-output-cost runs the same three
#     outputs at work on the same server, quiet and under each load: their
#     process callbacks and the timebase callback, added up, stay under 1 %
#     of the period at the 99.9th percentile.
#
# Usage: bench/jack-outputs-precision.sh [-r RUNS] [-p PERIODS] [-l LOADS] [-n] [-k DIR]
#                                       [BUILD_DIR]
#   RUNS per period and load (default 3); PERIODS comma-separated frames
#   (default 256,1024,2048); LOADS comma-separated busy-loop counts
#   (default 0,2); -n runs the server without real-time scheduling; -k
#   keeps what each listener printed, and the terminal, in DIR.
#   BUILD_DIR (default: build) holds pulmetra, tests/midi/jack-note-sender,
#   tests/jackout/jack-click-recorder and tests/jackout/jack-transport-reader;
#   PULMETRA=path measures another program with the same listeners.
# Prints tables, then a verdict; exits 0 when the goal is met, 1 when it is
# missed (with MISSED) or the set-up fails, 2 on a usage error. About 35 s
# a run: 11 minutes with the defaults.
set -eu

runs=3
periods=256,1024,2048
loads=0,2
realtime=yes
keep=""
usage() {
    echo "usage: $0 [-r RUNS] [-p PERIODS] [-l LOADS] [-n] [-k DIR] [BUILD_DIR]" >&2
    exit 2
}
while getopts r:p:l:nk: option; do
    case $option in
    r) runs=$OPTARG ;;
    p) periods=$OPTARG ;;
    l) loads=$OPTARG ;;
    n) realtime=no ;;
    k) keep=$OPTARG ;;
    *) usage ;;
    esac
done
shift $((OPTIND - 1))
build=${1:-build}
pulmetra=${PULMETRA:-$build/pulmetra}
sender=$build/tests/midi/jack-note-sender
recorder=$build/tests/jackout/jack-click-recorder
reader=$build/tests/jackout/jack-transport-reader
cost=$build/bench/jack-output-cost
cost_seconds=10
notes=32
interval_ms=500
beat=24000     # frames a beat: 500 ms at 48 kHz
click_bars=8   # the program's default

for file in "$pulmetra" "$sender" "$recorder" "$reader" "$cost"; do
    [ -x "$file" ] || {
        echo "$0: $file is missing; build pulmetra, jack-note-sender, jack-click-recorder," \
            "jack-transport-reader and jack-output-cost" >&2
        exit 2
    }
done
for tool in jackd jack_wait jack_lsp jack_connect jack_midi_dump klick stdbuf script; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$0: $tool is not installed" >&2
        exit 2
    }
done

work=$(mktemp -d)
jackd_pid=""
app_pid=""
listener_pids=""
dump_pid=""
cost_pid=""
busy_pids=""
stop_busy() {
    for pid in $busy_pids; do
        kill "$pid" 2>/dev/null || true
    done
    busy_pids=""
}
stop_listeners() {
    for pid in $listener_pids; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $listener_pids; do
        wait "$pid" 2>/dev/null || true
    done
    listener_pids=""
}
cleanup() {
    exec 3>&- 2>/dev/null || true
    stop_busy
    stop_listeners
    exec 4>&- 2>/dev/null || true
    for pid in $cost_pid $dump_pid $app_pid $jackd_pid; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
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

JACK_DEFAULT_SERVER="pulmetra-bench-$$"
export JACK_DEFAULT_SERVER JACK_NO_AUDIO_RESERVATION=1 LC_ALL=C
rt_option=""
[ "$realtime" = yes ] || rt_option=--no-realtime

# last NAME: the number after "NAME: " in the last report
last() {
    tr -d '\r' <"$work/terminal.log" | sed -n "s/^$1: \(-\{0,1\}[0-9.]*\).*/\1/p" | tail -n 1
}

# port NAME: the JACK port exists
port() {
    jack_lsp | grep -qx "$1"
}

# clicks_since FRAME: the program has played a whole click train since FRAME
clicks_since() {
    [ "$(awk -v after="$1" '$1 == "onset" && $2 > after { n++ } END { print n + 0 }' \
        "$work/click.log")" -ge $((click_bars * 4)) ]
}

# Judges one period's runs from its files: runs (R load run note0 last
# sender-xruns BPM ticks), notes (R k frame), the dump, the two recorders'
# and the reader's output. Prints "run" lines, one a run, and a "period"
# line; "-" where there is nothing to measure.
cat >"$work/judge.awk" <<'EOF'
function abs(x) { return x < 0 ? -x : x }
function round(x) { return x < 0 ? -int(-x + 0.5) : int(x + 0.5) }
function max(a, b) { return a > b ? a : b }
function hex(s,    i, v) {
    v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
}
# the beat of run r's grid nearest frame f, and how far f is from it
function nearest(r, f) { return round((f - note0[r]) / beat) }
function off(r, f) { return f - (note0[r] + beat * nearest(r, f)) }
function show(x) { return x == "" ? "-" : x }
function frames(x) { return x == "" ? "-" : x == int(x) ? sprintf("%d", x) : sprintf("%.1f", x) }
FNR == 1 {
    file = FILENAME ~ /\/runs$/ ? 1 : FILENAME ~ /\/notes$/ ? 2 : FILENAME ~ /\/dump\.log$/ ? 3 : \
           FILENAME ~ /\/click\.log$/ ? 4 : FILENAME ~ /\/klick\.log$/ ? 5 : 6
}
file == 1 { nruns++; load[$1] = $2; run[$1] = $3; note0[$1] = $4; lastNote[$1] = $5
            senderXruns[$1] = $6; reportBpm[$1] = $7; next }
file == 2 { sent[$1, $2] = $3; next }
file == 3 {
    f = $1; sub(/:$/, "", f); status = $2
    if (status ~ /^9/ && $4 != "00") { nd++; dumpNote[nd] = f; dumpPitch[nd] = hex($3) }
    if (status == "f8" || status == "fa" || status == "fc") { nm++; mFrame[nm] = f; mStatus[nm] = status }
    next
}
file == 4 && $1 == "onset" { nc++; clickFrame[nc] = $2; clickPeak[nc] = $3; next }
file == 5 && $1 == "onset" { nk++; klickFrame[nk] = $2; next }
file == 6 && $1 == "bbt" {
    nt++; tFrame[nt] = $2; tBpm[nt] = $3; tTpb[nt] = $7; tMeter[nt] = $8
    tOffset[nt] = $10; o = $10 == "-" ? 0 : $10
    tAt[nt] = $2 - o
    tBeat[nt] = ($4 - 1) * ($8 + 0) + ($5 - 1) + $6 / $7
    next
}
file >= 4 && $1 == "xrun" { nx++; xrunFrame[nx] = $2; next }
END {
    # The dump's start: the offset that every note it printed agrees on.
    for (i = 1; i <= nd; i++)
        for (r = 1; r <= nruns; r++)
            if ((r, dumpPitch[i] - 36) in sent) votes[sent[r, dumpPitch[i] - 36] - dumpNote[i]]++
    agree = 0
    for (o in votes) if (votes[o] > agree) { agree = votes[o]; start = o + 0 }
    anchored = nd > 0 && agree == nd
    for (i = 1; i <= nm; i++) mFrame[i] += start

    # MIDI: Start, then the first clock on a downbeat after the first sample.
    firstStart = 0; firstClock = 0; early = 0
    for (i = 1; i <= nm && !firstClock; i++) {
        if (mStatus[i] == "fa" && !firstStart) firstStart = i
        if (mStatus[i] == "f8") { if (firstStart) firstClock = i; else early++ }
    }
    firstBeat = ""; firstOk = 0
    if (firstClock && nruns > 0) {
        f = mFrame[firstClock]; firstBeat = nearest(1, f)
        firstOk = anchored && !early && mFrame[firstStart] <= f && f > lastNote[1] &&
                  firstBeat % 4 == 0 && abs(off(1, f)) <= 48
        firstBeat = firstBeat (off(1, f) >= 0 ? "+" : "") frames(off(1, f))
    }
    stopped = nm > 0 && mStatus[nm] == "fc"

    for (r = 1; r <= nruns; r++) {
        from = note0[r] + 40 * beat
        until = r < nruns ? note0[r + 1] : 1e18
        covered = note0[r] + 64 * beat

        xruns = senderXruns[r]
        for (i = 1; i <= nx; i++)
            if (xrunFrame[i] >= note0[r] - beat && (r == nruns || xrunFrame[i] < note0[r + 1] - beat)) xruns++

        # The clock: its index since Start, the line through its first in the window.
        n = 0; lineDev = ""; beatDev = ""; since = -1; lastClock = 0; firstInWindow = 0
        for (i = 1; i <= nm; i++) {
            if (mStatus[i] == "fa") { since = 0; continue }
            if (mStatus[i] != "f8") continue
            index24 = since; if (since >= 0) since++
            if (mFrame[i] < from || mFrame[i] >= until) continue
            if (!n) firstInWindow = mFrame[i]
            lineDev = max(lineDev + 0, abs(mFrame[i] - (firstInWindow + n * beat / 24)))
            if (index24 >= 0 && index24 % 24 == 0) beatDev = max(beatDev + 0, abs(off(r, mFrame[i])))
            lastClock = mFrame[i]; n++
        }
        clockOk = anchored && n > 0 && firstInWindow - from <= beat / 24 && lastClock >= covered &&
                  lineDev <= 1 && beatDev != "" && beatDev <= 48 && (r > 1 || firstOk)
        clock = n " " frames(lineDev) " " frames(beatDev)

        # The click train after this sample.
        n = 0; gap = ""; dev = ""; fromBeat = ""; loudest = 0; quietest = 1e9; prev = 0; steps = 1
        for (i = 1; i <= nc; i++) {
            f = clickFrame[i]
            if (f <= lastNote[r] || f >= until) continue
            k = nearest(r, f)
            if (!n) fromBeat = k
            else { gap = max(gap + 0, abs(f - prev - beat)); if (k != prevBeat + 1) steps = 0 }
            dev = max(dev + 0, abs(off(r, f)))
            if (k % 4 == 0) quietest = clickPeak[i] < quietest ? clickPeak[i] : quietest
            else loudest = max(loudest, clickPeak[i])
            prev = f; prevBeat = k; n++
        }
        accents = n > 0 && quietest < 1e9 && quietest > loudest
        clickOk = n == click_bars * 4 && steps && gap <= 1 && dev <= 48 && accents
        click = n " " show(fromBeat) " " frames(gap) " " frames(dev) " " (accents ? "yes" : "no")

        # The transport, cycle by cycle.
        n = 0; bpmField = 1; meter = 1; offsets = 1; phase = ""; firstT = 0; lastT = 0
        for (i = 1; i <= nt; i++) {
            if (tFrame[i] < from || tFrame[i] >= until) continue
            if (!n) firstT = i
            lastT = i; n++
            if (tBpm[i] != "120.000000") bpmField = 0
            if (tTpb[i] != 1920 || tMeter[i] != "4/4") meter = 0
            if (tOffset[i] == "-") offsets = 0
            phase = max(phase + 0, abs(tBeat[i] * beat - (tAt[i] - note0[r])))
        }
        # The rate by least squares over every cycle: each cycle's tick start
        # is given to the nearest frame (a tick is 12.5 frames), which two
        # cycles alone would leave in the rate.
        bpm = ""; sx = 0; sy = 0; sxx = 0; sxy = 0
        for (i = firstT; n >= 2 && i <= lastT; i++) {
            if (tFrame[i] < from || tFrame[i] >= until) continue
            x = tAt[i] - tAt[firstT]; y = tBeat[i] - tBeat[firstT]
            sx += x; sy += y; sxx += x * x; sxy += x * y
        }
        if (n >= 2 && n * sxx - sx * sx > 0)
            bpm = sprintf("%.6f", 60 * 48000 * (n * sxy - sx * sy) / (n * sxx - sx * sx))
        transportOk = n >= 2 && tFrame[firstT] - from <= beat / 24 && tFrame[lastT] >= covered &&
                      bpmField && meter && offsets && bpm != "" && abs(bpm - 120) <= 0.0001 &&
                      phase <= 48
        transport = n " " (n ? (bpmField ? "yes" : "no") : "-") " " show(bpm) " " frames(phase) " " \
                    (n ? (meter ? "yes" : "no") : "-") " " (n ? (offsets ? "yes" : "no") : "-")

        # klick on the transport's beats.
        n = 0; gap = ""; dev = ""; prev = 0
        for (i = 1; i <= nk; i++) {
            f = klickFrame[i]
            if (f < from || f >= until) continue
            if (n) gap = max(gap + 0, abs(f - prev - beat))
            dev = max(dev + 0, abs(off(r, f)))
            prev = f; n++
        }
        # klick places each click from the whole tick alone (it reads no
        # frame offset), so its spacing can be a tick (12.5 frames) off
        # whatever the master gives.
        klickOk = n >= 25 && gap <= beat / 1920 + 1 && dev <= 48
        klick = n " " frames(gap) " " frames(dev)

        print "run", period, load[r], run[r], show(reportBpm[r]), xruns, clock, click, transport, \
              klick, clockOk + 0, clickOk + 0, transportOk + 0, klickOk + 0
    }
    print "period", period, nd, agree, anchored ? start : "-", show(firstBeat), firstOk + 0, \
          early, stopped + 0
}
EOF

: >"$work/results"
: >"$work/costs"
for period in $(echo "$periods" | tr ',' ' '); do
    # shellcheck disable=SC2086 # an empty option is no option
    jackd $rt_option -d dummy -r 48000 -p "$period" >"$work/jackd.log" 2>&1 &
    jackd_pid=$!
    jack_wait --wait --timeout 10 >/dev/null 2>&1 || fail "jackd did not start"

    rm -f "$work/keys"
    mkfifo "$work/keys"
    script -qfec "$pulmetra --terminal --midi-clock --jack-transport --click" "$work/terminal.log" \
        <"$work/keys" >/dev/null 2>&1 &
    app_pid=$!
    exec 3>"$work/keys"
    for name in Pulmetra:Pulmetra Pulmetra:clock Pulmetra:click; do
        wait_for 10 port "$name" || fail "no port $name"
    done

    # jack_midi_dump's standard output is a file: a line at a time, so that
    # nothing is lost when it is stopped.
    stdbuf -oL jack_midi_dump -a clock-dump >"$work/dump.log" 2>"$work/dump-errors.log" &
    dump_pid=$!
    wait_for 10 port clock-dump:input || fail "no port clock-dump:input"
    jack_connect Pulmetra:clock clock-dump:input || fail "cannot connect Pulmetra:clock"
    "$recorder" --name click-recorder --from Pulmetra:click >"$work/click.log" 2>&1 &
    listener_pids="$!"
    klick -j -n klick-bench >"$work/klick-program.log" 2>&1 &
    listener_pids="$listener_pids $!"
    "$recorder" --name klick-recorder --from klick-bench:out >"$work/klick.log" 2>&1 &
    listener_pids="$listener_pids $!"
    "$reader" --name transport-reader --start >"$work/transport.log" 2>&1 &
    listener_pids="$listener_pids $!"
    wait_for 10 sh -c 'jack_lsp -c click-recorder:in | grep -q Pulmetra:click' ||
        fail "the click recorder is not connected"
    wait_for 10 sh -c 'jack_lsp -c klick-recorder:in | grep -q klick-bench:out' ||
        fail "klick's recorder is not connected"

    : >"$work/runs"
    : >"$work/notes"
    reports=0
    for load in $(echo "$loads" | tr ',' ' '); do
        i=0
        while [ "$i" -lt "$load" ]; do
            yes >/dev/null &
            busy_pids="$busy_pids $!"
            i=$((i + 1))
        done
        run=1
        while [ "$run" -le "$runs" ]; do
            "$sender" --to Pulmetra:Pulmetra --count "$notes" --interval-ms "$interval_ms" \
                --print-frames >"$work/sender.log" 2>&1 &
            sender_pid=$!
            # The dump hears the notes too, for its start; a note it misses
            # while this connects is left out.
            if wait_for 5 port pulmetra-sender:out; then
                jack_connect pulmetra-sender:out clock-dump:input 2>/dev/null || true
            fi
            wait "$sender_pid" || fail "the sender failed"
            reports=$((reports + 1))
            # The sample ends in the first poll 2 s after the last tap.
            wait_for 10 sh -c "[ \"\$(grep -c '^Finished sample:' '$work/terminal.log')\" -ge $reports ]" ||
                fail "period $period, run $run: no report"
            xruns=$(sed -n 's/.* \([0-9]*\) xruns.*/\1/p' "$work/sender.log")
            [ -n "$xruns" ] || fail "period $period, run $run: the sender said: $(cat "$work/sender.log")"
            [ "$(grep -c '^note ' "$work/sender.log")" -eq "$notes" ] ||
                fail "period $period, run $run: the sender printed no frames"
            awk -v r="$reports" '$1 == "note" { print r, n++, $2 }' "$work/sender.log" >>"$work/notes"
            first=$(awk '$1 == "note" { print $2; exit }' "$work/sender.log")
            last_note=$(awk '$1 == "note" { f = $2 } END { print f }' "$work/sender.log")
            echo "$reports $load $run $first $last_note $xruns $(last 'Estimated BPM')" >>"$work/runs"
            # The click train after the sample, which also gives the clock,
            # the transport and klick the bars they are judged on; a missing
            # click shows in the table, after the wait.
            wait_for 30 clicks_since "$last_note" || true
            run=$((run + 1))
        done
        stop_busy
    done

    # Stop with the program: the listeners first, then the dump once it has
    # heard the clock stop.
    stop_listeners
    printf q >&3
    exec 3>&-
    wait "$app_pid" || true
    app_pid=""
    wait_for 5 sh -c "tail -n 1 '$work/dump.log' | grep -q ': fc'" || true
    kill "$dump_pid" 2>/dev/null || true
    wait "$dump_pid" 2>/dev/null || true
    dump_pid=""

    # What the outputs' callbacks cost, the three of them at work on the
    # same server (the program has quit, so the transport is theirs), the
    # transport rolling, quiet and under each load.
    for load in $(echo "$loads" | tr ',' ' '); do
        i=0
        while [ "$i" -lt "$load" ]; do
            yes >/dev/null &
            busy_pids="$busy_pids $!"
            i=$((i + 1))
        done
        rm -f "$work/cost-input"
        mkfifo "$work/cost-input"
        "$cost" <"$work/cost-input" >"$work/cost.log" 2>&1 &
        cost_pid=$!
        exec 4>"$work/cost-input"
        "$reader" --name cost-transport --start --seconds "$cost_seconds" >/dev/null 2>&1 ||
            fail "the transport reader failed"
        exec 4>&-
        wait "$cost_pid" || fail "jack-output-cost failed: $(cat "$work/cost.log")"
        echo "$period $load $(cat "$work/cost.log")" >>"$work/costs"
        stop_busy
    done
    kill "$jackd_pid"
    wait "$jackd_pid" 2>/dev/null || true
    jackd_pid=""

    awk -v period="$period" -v beat="$beat" -v click_bars="$click_bars" -f "$work/judge.awk" \
        "$work/runs" "$work/notes" "$work/dump.log" "$work/click.log" "$work/klick.log" \
        "$work/transport.log" >>"$work/results"
    if [ -n "$keep" ]; then
        mkdir -p "$keep"
        for log in click klick transport dump terminal; do
            cp "$work/$log.log" "$keep/$log.$period.txt"
        done
        cp "$work/runs" "$keep/runs.$period.txt"
        cp "$work/notes" "$keep/notes.$period.txt"
    fi
    rm -f "$work/terminal.log"
done
[ -z "$keep" ] || cp "$work/results" "$keep/results.txt"

echo "$notes notes ${interval_ms} ms apart (120.00 BPM; the grid continued from the first note:" \
    "the truth), JACK dummy at 48 kHz, real-time: $realtime; program: $pulmetra"
echo "Frames off are the largest in the run; each run is judged from beat 40 of its grid on."
echo
echo "MIDI clock (Pulmetra:clock):"
echo "| period (frames) | busy loops | run | report BPM | xruns | clocks | off the line (frames) | 24th clocks off the grid (frames) | goal |"
echo "|---|---|---|---|---|---|---|---|---|"
awk '$1 == "run" { printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $5, $6, $7, $8, $9,
    $24 ? "met" : "missed" }' "$work/results"
echo
echo "| period (frames) | notes the dump heard | agreeing on its start | first clock (beat+frames) | Start, then it on a downbeat | clocks before Start | Stop on quitting |"
echo "|---|---|---|---|---|---|---|"
awk '$1 == "period" { printf "| %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $6,
    $7 ? "yes" : "no", $8, $9 ? "yes" : "no" }' "$work/results"
echo
echo "Click (Pulmetra:click), after each sample:"
echo "| period (frames) | busy loops | run | xruns | clicks | from beat | spacing - 24,000 (frames) | off the grid (frames) | accents on bars | goal |"
echo "|---|---|---|---|---|---|---|---|---|---|"
awk '$1 == "run" { printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", $2, $3, $4, $6, $10, $11,
    $12, $13, $14, $25 ? "met" : "missed" }' "$work/results"
echo
echo "Transport, as jack-transport-reader read it, and klick -j's clicks on it:"
echo "| period (frames) | busy loops | run | xruns | cycles | 120.000000 | BPM from BBT | off the grid (frames) | 4/4, 1920 | offset | goal | klick's clicks | spacing - 24,000 (frames) | off the grid (frames) | goal |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
awk '$1 == "run" { printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", $2, $3,
    $4, $6, $15, $16, $17, $18, $19, $20, $26 ? "met" : "missed", $21, $22, $23,
    $27 ? "met" : "missed" }' "$work/results"
echo
echo "The outputs' callbacks (three process callbacks and the timebase callback, added up), for $cost_seconds s each:"
echo "| period (frames) | period (us) | busy loops | cycles | mean (us) | 99.9th percentile (us) | longest (us) | 99.9th percentile / period | goal |"
echo "|---|---|---|---|---|---|---|---|---|"
awk '{ us = $1 * 1000000 / 48000
       printf "| %s | %.0f | %s | %s | %s | %s | %s | %.3f %% | %s |\n", $1, us, $2, $4, $6, $8, $10,
           $8 / us * 100, $8 < us / 100 ? "met" : "missed" }' "$work/costs"
echo
awk -v costs="$work/costs" '
    BEGIN {
        while ((getline line < costs) > 0) {
            split(line, f, " ")
            costed++
            if (f[8] < f[1] * 1000000 / 48000 / 100) cheap++
        }
    }
    $1 == "period" { periods++; if ($9 && $7) ends++; next }
    { all++; met = $24 && $25 && $26 && $27; if (met) metAll++ }
    $6 == 0 { counted++; if (met) ok++; clock += $24; click += $25; transport += $26; klick += $27 }
    END {
        printf "Runs without an xrun: %d of %d; goal met in %d of them (clock %d, click %d, transport %d, klick %d)\n",
            counted, all, ok, clock, click, transport, klick
        printf "All runs, xruns or not: goal met in %d of %d\n", metAll, all
        printf "Periods whose clock started on a downbeat and stopped on quitting: %d of %d\n", ends, periods
        printf "Callback cost under 1 %% of the period at its 99.9th percentile: %d of %d\n", cheap, costed
        if (ok == counted && counted > 0 && ends == periods && costed > 0 && cheap == costed) {
            print "Goal met"; exit 0
        }
        print "MISSED"
        exit 1
    }' "$work/results"
