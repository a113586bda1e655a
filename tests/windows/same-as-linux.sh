#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Linux program and the Windows program (under Wine) on the same
# command lines and input, and compares what each wrote to standard output
# and standard error, byte for byte, and its exit status: the replay of the
# worked example in every format, and the command-line error table. Then
# what only Windows says: a UTF-8 file name reaches the file system, and
# --midi and --audio are refused plainly.
#
# Usage: same-as-linux.sh LINUX_PROGRAM WINDOWS_PROGRAM [LOCPATH]
# Needs WINEPREFIX booted (scripts/test-windows does that). With LOCPATH, a
# folder holding the tests' compiled de_DE.UTF-8 locale, the decimal comma
# is compared too.
set -u
linux=$(realpath "$1")
windows=$(realpath "$2")
locpath=${3:+$(realpath "$3")}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
# Both read their arguments in UTF-8, and print numbers with a full stop.
unset LC_ALL LC_NUMERIC
export LANG=C.UTF-8

printf '# five taps\n0\n600\n  1150  \n\n1800\n2350' >taps.txt
printf '0\n600\n1150\n1800\n2350\n' >'café.txt'
printf '0\n500\n\n9000\n9500\nlate\n' >bad-after-report.txt
printf '0\n500\n1000\n\n9000\n9500\n9400\n' >backwards.txt
printf '0\n500\n\n9000\n9500\n-\n' >csv-stream.txt
printf 'x\n' >first-line.txt
{
    printf '0\n'
    head -c 600 /dev/zero | tr '\0' 1
    printf '\n'
} >too-long.txt
{
    printf '#'
    head -c 600 /dev/zero | tr '\0' ' '
    printf '\n0\n'
} >long-comment.txt
mkdir folder
long_name=$(head -c 300 /dev/zero | tr '\0' n)

passed=0
failed=0

# compare NAME STDIN_FILE ARGUMENT...
compare() {
    name=$1
    input=$2
    shift 2
    "$linux" "$@" <"$input" >linux.out 2>linux.err
    linux_status=$?
    wine "$windows" "$@" <"$input" >windows.out 2>windows.err
    windows_status=$?
    if [ "$linux_status" = "$windows_status" ] && cmp -s linux.out windows.out &&
        cmp -s linux.err windows.err; then
        passed=$((passed + 1))
        return
    fi
    failed=$((failed + 1))
    echo "FAILED $name: status $linux_status on Linux, $windows_status on Windows"
    diff linux.out windows.out | od -c | head -20
    diff linux.err windows.err | od -c | head -20
}

# expect NAME STATUS STDERR ARGUMENT...: what Windows alone says.
expect() {
    name=$1
    status=$2
    err=$3
    shift 3
    wine "$windows" "$@" </dev/null >windows.out 2>windows.err
    windows_status=$?
    printf '%s' "$err" >expected.err
    if [ "$windows_status" = "$status" ] && cmp -s expected.err windows.err &&
        [ ! -s windows.out ]; then
        passed=$((passed + 1))
        return
    fi
    failed=$((failed + 1))
    echo "FAILED $name: status $windows_status, expected $status"
    od -c windows.err | head -10
}

# The worked example, from a file, from standard input and in each format.
compare worked_example /dev/null --replay taps.txt
compare standard_input taps.txt --replay -
compare csv taps.txt --replay - --format=csv
compare json taps.txt --replay - --format=json
compare utf8_file_name /dev/null --replay café.txt
compare help /dev/null --help
compare version /dev/null --version

# The command-line error table.
compare bad_line_after_a_report bad-after-report.txt --replay -
compare backwards_after_a_report /dev/null --replay backwards.txt
compare csv_streams_too csv-stream.txt --replay - --format=csv
compare fault_on_the_first_line_writes_nothing first-line.txt --replay - --format=csv
compare line_too_long too-long.txt --replay -
compare long_comment_too long-comment.txt --replay -
compare directory /dev/null --replay folder
compare missing_file /dev/null --replay absent.txt
compare long_name /dev/null --replay "$long_name"
compare name_with_escapes /dev/null --replay "$(printf 'x\n\033[2J\033[31mFAKE\033[0m')"
compare argument_with_escapes /dev/null "$(printf 'pos\033]0;TITLE\007arg')"
compare option_with_escapes /dev/null "$(printf -- '--bo\ngus\033[31m')"
compare unknown_option /dev/null --bogus
compare missing_file_name /dev/null --replay
compare extra_argument /dev/null --replay - extra
compare unknown_format /dev/null --replay - "$(printf -- '--format=x\033ml')"
compare format_without_replay /dev/null --format=csv
compare replay_and_terminal /dev/null --replay - --terminal
compare terminal_without_a_terminal /dev/null --terminal

# The decimal separator of the locale the environment names: Linux finds the
# locale in LOCPATH, Windows asks its own for de-DE.
if [ -n "$locpath" ]; then
    export LC_ALL=de_DE.UTF-8 LOCPATH="$locpath"
    compare german_text taps.txt --replay -
    compare german_csv taps.txt --replay - --format=csv
    unset LC_ALL LOCPATH
fi

expect midi 2 "pulmetra: --midi is not available on Windows yet
" --midi
expect audio_with_value 2 "pulmetra: --audio is not available on Windows yet
" --audio=default

echo "Windows against Linux: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
