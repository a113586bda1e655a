#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a network namespace of its own with only the loopback
# interface up, so that what it multicasts (Ableton Link's discovery, on every
# interface) never leaves the machine and no other peer on the network joins
# in. Exits 77 with a message when no such namespace can be made here (not
# root, no unshare or ip): the tests that need one then skip.
#
# Usage: loopback-namespace.sh COMMAND [ARGUMENT...]
#        loopback-namespace.sh --check   status 0 when only lo is here, and up
# Exits with the command's status.
set -u

# only_loopback: lo is the one interface here, and it is up.
only_loopback() {
    links=$(ip -o link show 2>/dev/null) || return 1
    [ "$(printf '%s\n' "$links" | wc -l)" -eq 1 ] || return 1
    printf '%s\n' "$links" | grep -q '^1: lo: <\(.*,\)\{0,1\}UP[,>]' || return 1
}

if [ "${1:-}" = --check ]; then
    only_loopback
    exit
fi
[ $# -gt 0 ] || {
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
}
if [ "${PULMETRA_LOOPBACK_NAMESPACE:-}" = inside ]; then
    # Started by this script: refuse to run unless the namespace is as meant.
    only_loopback || {
        echo "$0: not in a namespace with only lo, and lo up:" >&2
        ip -o link show >&2
        exit 1
    }
    unset PULMETRA_LOOPBACK_NAMESPACE
    exec "$@"
fi

for tool in unshare ip; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "SKIP: $tool is not installed (util-linux, iproute2): no network namespace" >&2
        exit 77
    }
done
unshare -n true 2>/dev/null || {
    echo "SKIP: cannot make a network namespace here (needs root or user namespaces)" >&2
    exit 77
}
# shellcheck disable=SC2016 # for the inner shell to expand
PULMETRA_LOOPBACK_NAMESPACE=inside exec unshare -n sh -c 'ip link set lo up && exec sh "$0" "$@"' \
    "$0" "$@"
