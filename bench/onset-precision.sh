#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Onsets of recorded drum hits against where each sound starts, and the
# speed of --onsets on an hour of sound.
#
# The recordings are made here from Debian's hydrogen-data GMRockKit
# (HandClap, Snare, SideStick, Kick and HatClosed, each at three
# velocities, 64 hits in turn), by onset-takes: at 48 kHz (the samples
# resampled by sox) and at 44.1 kHz (as recorded), each a steady take at
# 120 BPM, a humanized one (+-20 ms), one over a -40 dBFS noise floor and one
# over a low pad at -20 dBFS; the hits at their recorded levels, the takes
# as floating-point WAV. The truth of a hit is its sample's first sample
# above 1/30 of its peak. Beside Pulmetra, aubioonset (aubio-tools) at its
# defaults and with hfc at Pulmetra's window and hop.
#
# Goals: every hit found and none extra, each within 1 ms; the steady take
# reads "Estimated BPM: 120.00" with a linear deviation <= 1 ms; an hour of
# 48 kHz stereo (16-bit WAV) read in under 18 s on one core, in the same
# memory as a minute. Prints a table; MISSED and status 1 when a goal is
# missed.
#
# Usage: bench/onset-precision.sh BUILD_DIR [WORK_DIR]
#   WORK_DIR (default: a temporary folder, removed afterwards) takes the
#   recordings and the hour-long file, about 700 MB.
set -eu
build=$1
pulmetra=$build/pulmetra
takes=$build/bench/onset-takes
measure=$build/bench/measure-run
kit=/usr/share/hydrogen/data/drumkits/GMRockKit
for tool in "$pulmetra" "$takes" "$measure"; do
    [ -x "$tool" ] || {
        echo "$0: $tool is missing; build it" >&2
        exit 2
    }
done
for command in sox aubioonset taskset; do
    command -v $command >/dev/null || {
        echo "$0: $command is missing (scripts/setup installs it)" >&2
        exit 2
    }
done
[ -d "$kit" ] || {
    echo "$0: $kit is missing (Debian package hydrogen-data)" >&2
    exit 2
}
if [ $# -ge 2 ]; then
    work=$2
    mkdir -p "$work"
else
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
fi
missed=0
miss() {
    echo "MISSED: $*"
    missed=1
}

sounds="HandClap Snare-Soft Snare-Med Snare-Hard SideStick-Soft SideStick-Med SideStick-Hard
  Kick-Soft Kick-Med Kick-Hard HatClosed-Soft HatClosed-Med HatClosed-Hard"
for rate in 48000 44100; do
    mkdir -p "$work/kit$rate" "$work/take$rate"
    for sound in $sounds; do
        if [ $rate = 44100 ]; then
            cp "$kit/$sound.wav" "$work/kit$rate/"
        else
            # Headroom, so that the very-high-quality filter cannot clip.
            sox -q "$kit/$sound.wav" -b 24 "$work/kit$rate/$sound.wav" gain -n -3 rate -v $rate
        fi
    done
    "$takes" make "$work/kit$rate" $rate "$work/take$rate"
done

# score NAME RATE UNIT ONSETS: "found extra median p95 max" against the truth
echo "Onsets against the truth (errors in ms; machine loaded: the figures are exact,"
echo "they do not depend on its speed)"
echo
printf '| Take | Pulmetra found | extra | median | p95 | max | aubioonset defaults found | extra | median | max | aubioonset hfc -B 512 -H 128 found | extra | median | max |\n'
printf '|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n'
for rate in 48000 44100; do
    for take in steady humanized noise pad; do
        dir=$work/take$rate
        "$takes" detect "$dir/$take.wav" >"$dir/$take.ours"
        aubioonset -i "$dir/$take.wav" -T samples >"$dir/$take.aubio"
        aubioonset -i "$dir/$take.wav" -T samples -O hfc -B 512 -H 128 -t 0.3 -M 0.05 \
            >"$dir/$take.aubio-hfc"
        set -- $("$takes" score "$dir/$take.truth" $rate samples "$dir/$take.ours")
        ours="$1/$2 | $3 | $4 | $5 | $6"
        if [ "$1" != "$2" ] || [ "$3" != 0 ] || awk -v m="$6" 'BEGIN { exit !(m > 1) }'; then
            miss "$take at $rate Hz: $1 of $2 hits found, $3 extra, largest error $6 ms"
        fi
        set -- $("$takes" score "$dir/$take.truth" $rate samples "$dir/$take.aubio")
        plain="$1/$2 | $3 | $4 | $6"
        set -- $("$takes" score "$dir/$take.truth" $rate samples "$dir/$take.aubio-hfc")
        hfc="$1/$2 | $3 | $4 | $6"
        printf '| %s %s Hz | %s | %s | %s |\n' $take $rate "$ours" "$plain" "$hfc"
    done
done
echo

# The steady take's report, through the program itself.
for rate in 48000 44100; do
    report=$("$pulmetra" --onsets "$work/take$rate/steady.wav")
    bpm=$(echo "$report" | sed -n 's/^Estimated BPM: //p')
    linear=$(echo "$report" | sed -n 's/^Average linear deviation: \([0-9]*\) ms.*/\1/p')
    echo "steady take at $rate Hz: Estimated BPM: $bpm, linear deviation $linear ms"
    if [ "$bpm" != "120.00" ] || [ "${linear:-99}" -gt 1 ]; then
        miss "the steady take at $rate Hz reads $bpm BPM, linear deviation $linear ms"
    fi
done
echo

# An hour of 48 kHz stereo, and a minute for the memory it takes.
sox -q "$work/take48000/steady.wav" -b 16 -c 2 "$work/minute.wav" vol 0.5 repeat 1 trim 0 60
sox -q "$work/take48000/steady.wav" -b 16 -c 2 "$work/hour.wav" vol 0.5 repeat 112 trim 0 3600
set -- $(taskset -c 0 "$measure" "$pulmetra" --onsets "$work/minute.wav" --format=stamps)
minute_kib=$2
set -- $(taskset -c 0 "$measure" "$pulmetra" --onsets "$work/hour.wav" --format=stamps)
hour_s=$(awk -v us="$1" 'BEGIN { printf "%.2f", us / 1e6 }')
hour_kib=$2
set -- $(taskset -c 0 "$measure" aubioonset -i "$work/hour.wav")
aubio_s=$(awk -v us="$1" 'BEGIN { printf "%.2f", us / 1e6 }')
echo "An hour of 48 kHz stereo on one core: pulmetra --onsets $hour_s s" \
    "(peak $hour_kib KiB; a minute: $minute_kib KiB), aubioonset $aubio_s s" \
    "(machine loaded: the lead reruns it quiet)"
if awk -v s="$hour_s" 'BEGIN { exit !(s >= 18) }'; then
    miss "an hour took $hour_s s (goal: under 18 s)"
fi
if [ "$hour_kib" -gt $((minute_kib + 1024)) ]; then
    miss "an hour took $hour_kib KiB against $minute_kib KiB for a minute"
fi

if [ $missed = 0 ]; then
    echo "verdict: every goal met"
else
    echo "verdict: MISSED"
    exit 1
fi
