#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# --replay FILE --chart=DIR: one well-formed SVG per sample, single strokes
# included, the reports unchanged byte for byte, no file left half written;
# a DIR that cannot take files gives one line and status 1, and a chart that
# cannot be written stops the replay with one line and status 1 after the
# reports so far.
# Usage: chart-folder.sh PULMETRA XMLLINT
set -u
bin=$1
xmllint=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The worked example, a single stroke, and a sample with a doubled and a
# missed tap.
printf '0\n600\n1150\n1800\n2350\n\n9000\n\n20000\n20500\n21000\n21100\n21500\n22000\n23000\n23500\n' \
    >"$work/taps.txt"
"$bin" --replay "$work/taps.txt" >"$work/plain.out" || fail "the plain replay failed"

# An old chart is replaced whole.
mkdir "$work/charts"
echo old >"$work/charts/sample-0001.svg"
"$bin" --replay "$work/taps.txt" --chart="$work/charts" >"$work/chart.out" 2>"$work/err" ||
    fail "status $? with --chart: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "wrote to standard error: $(cat "$work/err")"
cmp -s "$work/plain.out" "$work/chart.out" || fail "the reports differ with --chart"
[ "$(ls -A "$work/charts")" = "$(printf 'sample-0001.svg\nsample-0002.svg\nsample-0003.svg')" ] ||
    fail "the folder holds: $(ls -A "$work/charts" | tr '\n' ' ')"
for chart in "$work"/charts/*.svg; do
    "$xmllint" --noout "$chart" || fail "$chart is not well-formed XML"
done
grep -q 'old' "$work/charts/sample-0001.svg" && fail "the old chart was not replaced"
echo "ok: three charts, well formed, the reports unchanged"

# A folder that is missing is made.
"$bin" --replay "$work/taps.txt" --chart="$work/new" >/dev/null 2>"$work/err" ||
    fail "a missing folder: status $?: $(cat "$work/err")"
[ -f "$work/new/sample-0003.svg" ] || fail "a missing folder was not made"

# unwritable NAME DIR: one line naming the folder, status 1, no report.
unwritable() {
    "$bin" --replay "$work/taps.txt" --chart="$2" >"$work/out" 2>"$work/err"
    status=$?
    [ "$status" -eq 1 ] || fail "$1: status $status, not 1"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$1: not one line: $(cat "$work/err")"
    case $(cat "$work/err") in
    "pulmetra: cannot write charts to $2: "?*) ;;
    *) fail "$1: unexpected message: $(cat "$work/err")" ;;
    esac
    [ ! -s "$work/out" ] || fail "$1: reports written"
    echo "ok: $1: $(cat "$work/err")"
}
touch "$work/file"
unwritable "a file" "$work/file"
unwritable "a folder in a file" "$work/file/charts"
unwritable "a folder in a missing folder" "$work/missing/charts"

# The second chart's name taken by a folder: the first chart and the reports
# of the first two samples stay, then one line and status 1.
mkdir -p "$work/blocked/sample-0002.svg"
"$bin" --replay "$work/taps.txt" --chart="$work/blocked" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "a blocked chart: status $status, not 1"
[ "$(cat "$work/err")" = "pulmetra: $work/blocked/sample-0002.svg: cannot write: Is a directory" ] ||
    fail "a blocked chart: unexpected message: $(cat "$work/err")"
[ "$(grep -c 'Finished sample:\|Single stroke' "$work/out")" -eq 2 ] ||
    fail "a blocked chart: not the first two reports: $(cat "$work/out")"
[ -f "$work/blocked/sample-0001.svg" ] || fail "a blocked chart: the first chart is missing"
[ "$(ls -A "$work/blocked")" = "$(printf 'sample-0001.svg\nsample-0002.svg')" ] ||
    fail "a blocked chart: left behind: $(ls -A "$work/blocked" | tr '\n' ' ')"
echo "ok: a chart that cannot be written stops the replay"
