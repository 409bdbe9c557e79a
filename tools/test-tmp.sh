# Sourced by test.sh and tools/test-plain.sh: the temporary folder of a test
# run, and the check that the run leaves nothing in the system's temporary
# folder.
#
# salvorin_tmp_begin makes the run's folder under the system's temporary
# folder, notes what that folder holds, and points TMPDIR at the run's
# folder: each test then makes its own folder inside it (the tests'
# launcher) and removes it after. salvorin_tmp_end <status> checks, after
# the run, that the run's folder is empty and that the system's temporary
# folder holds nothing it did not hold before, removes the run's folder,
# and answers the status, or 1 when something was left. Files that other
# programs of the machine make and remove while the run goes on (a
# compiler's, an X server's lock, another run's folders) are not counted.

salvorin_tmp_begin() {
    SALVORIN_SYSTEM_TMP=${TMPDIR:-/tmp}
    SALVORIN_TMP_BEFORE=$(mktemp "$SALVORIN_SYSTEM_TMP/salvorin-tmp-before.XXXXXX")
    SALVORIN_RUN_TMP=$(mktemp -d "$SALVORIN_SYSTEM_TMP/salvorin-run.XXXXXX")
    ls -A "$SALVORIN_SYSTEM_TMP" | LC_ALL=C sort >"$SALVORIN_TMP_BEFORE"
    export TMPDIR="$SALVORIN_RUN_TMP"
    # A run that stops early (a build that fails) removes them too.
    trap 'rm -rf "$SALVORIN_RUN_TMP" "$SALVORIN_TMP_BEFORE"' EXIT
}

salvorin_tmp_end() {
    local status=$1 left new
    export TMPDIR="$SALVORIN_SYSTEM_TMP"
    left=$(cd "$SALVORIN_RUN_TMP" && find . -mindepth 1 -maxdepth 2 | LC_ALL=C sort)
    new=$(ls -A "$SALVORIN_SYSTEM_TMP" | LC_ALL=C sort | LC_ALL=C comm -13 "$SALVORIN_TMP_BEFORE" - |
        grep -v -x -E "salvorin-(run|tmp-before)\..{6}|cc[A-Za-z0-9]{6}\..*|\.X[0-9]+-lock" || true)
    rm -rf "$SALVORIN_RUN_TMP" "$SALVORIN_TMP_BEFORE"
    if [ -n "$left" ]; then
        echo "Left in the run's temporary folder (each test removes its own):" >&2
        echo "$left" | head -n 40 | sed 's/^/  /' >&2
        status=1
    fi
    if [ -n "$new" ]; then
        echo "Left in $SALVORIN_SYSTEM_TMP by the run:" >&2
        echo "$new" | head -n 40 | sed 's/^/  /' >&2
        status=1
    fi
    return "$status"
}
