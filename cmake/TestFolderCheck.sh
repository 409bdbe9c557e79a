#!/bin/sh
# Checks the launcher of the ctest tests (cmake/TestFolder.sh, the first
# argument): the program runs with TMPDIR and TEST_TMPDIR naming a new
# folder in the temporary folder, its exit status comes back (a signal's as
# the same signal), and the folder is gone afterwards, after a pass, a
# failure, a crash or a TERM sent to the launcher.
launcher=$1
base=$(mktemp -d "${TMPDIR:-/tmp}/salvorin-launcher-check.XXXXXX") || exit 1
trap 'chmod -R u+rwx "$base"; rm -rf "$base"' EXIT
failures=0
# The shell's own notes of a job a signal ended would read as faults.
exec 2>/dev/null

# expect <case> <status wanted> <status got>: the status, and nothing left in base.
expect()
{
    left=$(ls -A "$base")
    if [ "$3" -ne "$2" ] || [ -n "$left" ]; then
        echo "FAILED: $1: status $3 (wanted $2), left: ${left:-nothing}"
        failures=$((failures + 1))
    fi
}

# The program's own folder: both variables name it, it exists, it lies in
# base and the program may fill it.
TMPDIR=$base sh "$launcher" sh -c '
    [ "$TMPDIR" = "$TEST_TMPDIR" ] && [ -d "$TMPDIR" ] || exit 10
    case $TMPDIR in "'"$base"'"/salvorin-test.*) ;; *) exit 11 ;; esac
    mkdir "$TMPDIR/sub" && echo x > "$TMPDIR/sub/file" && chmod 500 "$TMPDIR/sub"'
expect pass 0 $?

TMPDIR=$base sh "$launcher" sh -c 'touch "$TMPDIR/file"; exit 3'
expect failure 3 $?

TMPDIR=$base sh "$launcher" sh -c 'touch "$TMPDIR/file"; kill -s SEGV $$'
expect crash 139 $?

# A TERM to the launcher alone: the folder goes once the program has ended.
TMPDIR=$base sh "$launcher" sh -c 'touch "$TMPDIR/ready"; while [ -e "$TMPDIR/ready" ]; do sleep 0.05; done' &
launched=$!
tries=0
while [ -z "$(find "$base" -name ready)" ] && [ "$tries" -lt 400 ]; do
    sleep 0.05
    tries=$((tries + 1))
done
kill -s TERM "$launched"
rm -f "$base"/*/ready
wait "$launched"
expect interrupt 143 $?

[ "$failures" -eq 0 ] && echo "The launcher passed its 4 cases"
exit "$failures"
