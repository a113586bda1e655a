#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The terminal front end on Wine's console, in a detached tmux session:
# keys typed with send-keys, the screen read back with capture-pane. Two
# sessions, each run by console-modes, which prints the console's modes and
# code page before and after the program: one tapped four times and ended
# with q, one tapped once and ended with Ctrl+C (which Wine hands over as a
# console control event). Each must draw the key hint and the status line,
# the first a report of four taps, and each must leave the console's modes
# as it found them, with the exit status of its way out. Then a third, with
# its reports redirected to a file, which must hold them alone. The taps' times
# are tmux's typing, so the report's shape is checked, not its numbers.
#
# Usage: console-in-tmux.sh WINDOWS_PROGRAM CONSOLE_MODES
# Needs WINEPREFIX booted (scripts/test-windows does that). A run that a
# failure leaves waiting for keys goes when the prefix's wineserver is ended
# (scripts/test-windows ends it): Wine tells a program nothing when the
# terminal behind its console goes away.
set -u
program=$(realpath "$1")
modes=$(realpath "$2")

# Wine's console writes to the terminal in the locale's character set: ±
# needs UTF-8. Numbers with a full stop.
unset LC_ALL LC_NUMERIC LC_CTYPE
export LANG=C.UTF-8

dir=$(mktemp -d)
# Not nested in a session this may run under.
unset TMUX
# A server of this test's own, which no other tmux user can touch.
socket=$dir/tmux
tmux() {
    command tmux -u -S "$socket" "$@"
}
cleanup() {
    tmux kill-server 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

passed=0
failed=0
fail() {
    failed=$((failed + 1))
    echo "FAILED $1"
    echo "--- the pane:"
    cat "$dir/pane"
    echo "---"
}
pass() {
    passed=$((passed + 1))
}

# The whole pane, its history too; with escapes, colour shows as SGR.
capture() {
    tmux capture-pane -p -J -S - -t run "$@" >"$dir/pane" 2>/dev/null
}

# wait_for COUNT PATTERN [-e]: until COUNT lines of the pane match PATTERN
# (an extended regular expression; with -e, on the pane with its escapes),
# for at most 30 s.
wait_for() {
    tries=150
    while [ "$tries" -gt 0 ]; do
        capture ${3:-}
        [ "$(grep -Ec -- "$2" "$dir/pane")" -ge "$1" ] && return 0
        sleep 0.2
        tries=$((tries - 1))
    done
    return 1
}

# modes_kept N: the Nth run's console modes after are those before.
modes_kept() {
    before=$(grep -E '^before: ' "$dir/pane" | sed -n "${1}s/^before: //p")
    after=$(grep -E '^after: ' "$dir/pane" | sed -n "${1}s/^after: //p")
    [ -n "$before" ] && [ "$before" = "$after" ]
}

# matches_shape FILE: each line of FILE matches the pattern on the same line
# of standard input, and there are as many.
matches_shape() {
    cat >"$dir/shape"
    [ "$(wc -l <"$1")" -eq "$(wc -l <"$dir/shape")" ] &&
        [ -z "$(paste -d '\n' "$dir/shape" "$1" |
            awk 'NR % 2 == 1 { shape = $0; next } $0 !~ shape { print shape }')" ]
}

hint='^Keys: t, T, Space or Enter tick on each beat; q, Esc, Ctrl-C or Ctrl-D quit\.$'

# The pane's shell outlives Ctrl+C, whose SIGINT reaches it too.
tmux new-session -d -s run -x 100 -y 50 \
    "trap : INT; for run in 1 2; do wine '$modes' '$program' --terminal; done;
     wine '$program' --terminal >'$dir/reports'; echo \"status \$?\"; sleep 600"

# Run 1: four taps, a report, q.
if ! wait_for 1 "$hint"; then
    fail "the key hint of the first run did not show"
    exit 1
fi
# Green while capturing, drawn with the console's virtual-terminal
# sequences; looked for before the sample can end.
tmux send-keys -t run t
if wait_for 1 "$(printf '\033')\\[32m[0-9:.]+  Ticks: 1" -e; then
    pass
else
    fail "the status line was not green while capturing"
fi
for _ in 2 3 4; do
    sleep 0.3
    tmux send-keys -t run t
done
if wait_for 1 'Ticks: 4  [0-9]+\.[0-9] ± [0-9]+\.[0-9] BPM'; then
    pass
else
    fail "the status line with four taps and the live tempo did not show"
fi
if wait_for 1 '^Tick count: 4$'; then
    # The eight lines of the report, in order.
    awk '/^Finished sample:$/ { on = 1 } on && n < 8 { print; n++ }' "$dir/pane" >"$dir/report"
    if matches_shape "$dir/report" <<'SHAPE'; then
^Finished sample:$
^Length: [0-9]+ ms$
^Tick count: 4$
^Estimated BPM: [0-9]+\.[0-9][0-9]$
^Estimated tact: [0-9]+ ms$
^Average square deviation: [0-9]+ ms \([0-9]+ %\)$
^Average linear deviation: [0-9]+ ms \([0-9]+ %\)$
^Average absolute deviation: -?[0-9]+ ms \(-?[0-9]+ %\)$
SHAPE
        pass
    else
        fail "the report is not in shape"
    fi
else
    fail "no report of four taps"
fi
tmux send-keys -t run q
if wait_for 1 '^status '; then
    if grep -qx 'status 0' "$dir/pane"; then pass; else fail "q did not end with status 0"; fi
    if modes_kept 1; then pass; else fail "q left the console's modes changed"; fi
else
    fail "q did not end the first run"
fi

# Run 2: a tap, then Ctrl+C, as SIGINT ends a terminal session: 128 + 2.
if wait_for 2 "$hint"; then
    tmux send-keys -t run t
    wait_for 1 'Ticks: 1$' || true
    tmux send-keys -t run C-c
    if wait_for 2 '^status '; then
        if [ "$(grep -E '^status ' "$dir/pane" | sed -n 2p)" = "status 130" ]; then
            pass
        else
            fail "Ctrl+C did not end with status 130"
        fi
        if modes_kept 2; then pass; else fail "Ctrl+C left the console's modes changed"; fi
    else
        fail "Ctrl+C did not end the second run"
    fi
else
    fail "the key hint of the second run did not show"
fi

# Run 3: reports redirected to a file, the status line on standard error:
# the file holds the report's lines alone, as on Linux, with LF line ends.
if wait_for 3 "$hint"; then
    tmux send-keys -t run t
    sleep 0.3
    tmux send-keys -t run t
    tries=150
    until grep -q '^Tick count: 2$' "$dir/reports" 2>/dev/null || [ "$tries" -eq 0 ]; do
        sleep 0.2
        tries=$((tries - 1))
    done
    tmux send-keys -t run q
    wait_for 3 '^status ' || true
    if [ "$(grep -E '^status ' "$dir/pane" | sed -n 3p)" = "status 0" ] &&
        [ "$(tr -d '\r\033' <"$dir/reports" | wc -c)" -eq "$(wc -c <"$dir/reports")" ] &&
        matches_shape "$dir/reports" <<'SHAPE'; then
^$
^Finished sample:$
^Length: [0-9]+ ms$
^Tick count: 2$
^Estimated BPM: [0-9]+\.[0-9][0-9]$
^Estimated tact: [0-9]+ ms$
^Average square deviation: 0 ms \(0 %\)$
^Average linear deviation: 0 ms \(0 %\)$
^Average absolute deviation: 0 ms \(0 %\)$
SHAPE
        pass
    else
        fail "the reports redirected to a file are not the report's lines alone"
        od -c "$dir/reports" | head -20
    fi
else
    fail "the key hint of the third run did not show"
fi

echo "Terminal on Wine's console: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
