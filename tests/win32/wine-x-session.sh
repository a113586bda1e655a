#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command with Wine on an X display of its own: in an X session with
# a window manager (tests/support/x-session.sh --wm), with a Wine prefix and
# a Wine server of its own, so that Wine's desktop, and with it the
# clipboard, belongs to that display. The prefix is PULMETRA_WINDOW_PREFIX
# where given (a booted prefix, as scripts/test-windows makes one for the
# window's tests alone), or one booted here and removed afterwards. The
# command gets WINEPREFIX; the Wine server ends with it.
# Usage: wine-x-session.sh COMMAND...
set -u
[ -n "${PULMETRA_X_SESSION:-}" ] ||
    exec sh "$(dirname "$0")/../support/x-session.sh" --wm -- sh "$0" "$@"

export WINEDLLOVERRIDES="mscoree,mshtml=" WINEDEBUG=-all
made=""
if [ -n "${PULMETRA_WINDOW_PREFIX:-}" ] && [ -d "$PULMETRA_WINDOW_PREFIX" ]; then
    WINEPREFIX=$PULMETRA_WINDOW_PREFIX
else
    WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/pulmetra-wine-window.XXXXXX")
    made=1
fi
export WINEPREFIX
cleanup() {
    wineserver -k 2>/dev/null
    [ -z "$made" ] || rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP
if [ -n "$made" ]; then
    wineboot --init >/dev/null 2>&1
    wineserver -w
fi
"$@"
