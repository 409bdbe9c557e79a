# Sourced by test.sh and tools/test-plain.sh: the temporary folder of a test
# run, and the check that the run's tests leave nothing in it.
#
# salvorin_tmp_begin makes the run's folder (salvorin-run.XXXXXX) in the
# system's temporary folder, notes what the system's folder holds, and
# points TMPDIR at the run's folder: the build and ctest write there, each
# test in a folder of its own that the tests' launcher (cmake/TestFolder.sh)
# makes and removes after it. salvorin_tmp_end <status> names what is left
# in the run's folder (a test that ctest killed at its timeout, which the
# launcher cannot clean up after), removes the folder, read-only folders in
# it too, and answers the status, or 1 when something was left. A folder it
# cannot remove all the same is named in a line, and the status is still
# answered.
#
# What is new in the system's temporary folder since the beginning is
# named too, for a look only: other programs of the machine make files
# there while the run goes on (another run's folders, an X server's
# sockets, an editor's files), so those never fail the run. The run's own
# files all go in its folder, which is checked instead.

salvorin_tmp_begin() {
    SALVORIN_SYSTEM_TMP=${TMPDIR:-/tmp}
    SALVORIN_TMP_BEFORE=$(mktemp "$SALVORIN_SYSTEM_TMP/salvorin-tmp-before.XXXXXX")
    SALVORIN_RUN_TMP=$(mktemp -d "$SALVORIN_SYSTEM_TMP/salvorin-run.XXXXXX")
    ls -A "$SALVORIN_SYSTEM_TMP" | LC_ALL=C sort >"$SALVORIN_TMP_BEFORE"
    export TMPDIR="$SALVORIN_RUN_TMP"
    # A run that stops early (a build that fails) removes them too, and
    # keeps the status it stopped with.
    trap 'salvorin_tmp_remove || true' EXIT
}

# Removes the run's folder, a folder in it without write permission too
# (opened up first), and the note of the system's folder; answers 1 when
# either is still there. Never stops a script run with set -e: its caller
# tests the answer.
salvorin_tmp_remove() {
    chmod -R u+rwx "$SALVORIN_RUN_TMP" 2>/dev/null || true
    rm -rf "$SALVORIN_RUN_TMP" "$SALVORIN_TMP_BEFORE" 2>/dev/null || true
    [ ! -e "$SALVORIN_RUN_TMP" ] && [ ! -e "$SALVORIN_TMP_BEFORE" ]
}

salvorin_tmp_end() {
    local status=$1 left new
    export TMPDIR="$SALVORIN_SYSTEM_TMP"
    # A folder the listing cannot read is still named, by the level above.
    left=$(cd "$SALVORIN_RUN_TMP" 2>/dev/null && find . -mindepth 1 -maxdepth 2 2>/dev/null | LC_ALL=C sort) || true
    new=$(ls -A "$SALVORIN_SYSTEM_TMP" | LC_ALL=C sort | LC_ALL=C comm -13 "$SALVORIN_TMP_BEFORE" -) || true
    if [ -n "$left" ]; then
        echo "Left in the run's temporary folder (each test removes its own):" >&2
        # sed reads the whole list: head would close the pipe on a long one.
        echo "$left" | sed -n '1,40s/^/  /p' >&2
        status=1
    fi
    if ! salvorin_tmp_remove; then
        echo "Could not remove the run's temporary folder $SALVORIN_RUN_TMP or the note $SALVORIN_TMP_BEFORE" >&2
    fi
    if [ -n "$new" ]; then
        echo "New in $SALVORIN_SYSTEM_TMP during the run (not counted: other programs may have made them):" >&2
        echo "$new" | sed -n '1,40s/^/  /p' >&2
    fi
    return "$status"
}
