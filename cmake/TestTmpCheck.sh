#!/usr/bin/env bash
# Checks the temporary folder of a test run (tools/test-tmp.sh, the first
# argument), as test.sh and tools/test-plain.sh use it: each case is a bash
# of its own with set -euo pipefail that sources the file, with TMPDIR
# naming a folder of the case's own as the system's temporary folder. The
# run answers the status it is given, or 1 when its own folder is not empty
# (naming what is there), whatever other programs make in the system's
# folder meanwhile; its folder and note go in every case, read-only folders
# in it too, and one it cannot remove is named without stopping the script.
#
# The cases run without the capabilities that let root write in a folder
# without write permission or change a file it does not own, as an ordinary
# user's run would; root then makes the folder of another owner that no
# run can remove.
tmp_script=$1
base=$(mktemp -d "${TMPDIR:-/tmp}/salvorin-tmp-check.XXXXXX") || exit 1
trap 'chmod -R u+rwx "$base" 2>/dev/null; rm -rf "$base"' EXIT
failures=0
cases=0
limited=()
if [ "$(id -u)" -eq 0 ]; then
    limited=(setpriv "--bounding-set=-dac_override,-dac_read_search,-fowner")
    if ! "${limited[@]}" true; then
        echo "FAILED: setpriv cannot drop root's file capabilities here"
        exit 1
    fi
fi

# run <case> <commands>: runs the commands after salvorin_tmp_begin, in a
# fake system temporary folder ($fake in the commands), the last of them
# usually salvorin_tmp_end. Sets fake, got (the status) and output.
run()
{
    cases=$((cases + 1))
    fake="$base/tmp-$cases"
    mkdir "$fake"
    "${limited[@]}" env TMPDIR="$fake" fake="$fake" bash -c \
        'set -euo pipefail; source "$0"; salvorin_tmp_begin; '"$2" "$tmp_script" >"$base/output" 2>&1
    got=$?
    output=$(cat "$base/output")
}

# expect <case> <status wanted> <entries wanted in the fake folder, one a
# line> [text the output holds, or !text it does not]...: the last run's
# outcome.
expect()
{
    local name=$1 wanted=$2 entries=$3 text problems=
    shift 3
    local found
    found=$(ls -A "$fake" | LC_ALL=C sort)
    [ "$got" -eq "$wanted" ] || problems="status $got (wanted $wanted); "
    [ "$found" = "$entries" ] || problems="${problems}the folder holds [${found//$'\n'/ }] (wanted [${entries//$'\n'/ }]); "
    for text in "$@"; do
        case $text in
        !*) [[ $output != *"${text#!}"* ]] || problems="${problems}\"${text#!}\" in the output; " ;;
        *) [[ $output == *"$text"* ]] || problems="${problems}no \"$text\" in the output; " ;;
        esac
    done
    if [ -n "$problems" ]; then
        echo "FAILED: $name: $problems"
        echo "$output" | sed 's/^/    /'
        failures=$((failures + 1))
    fi
}

# The tests made and removed their folders while other programs made files
# in the system's folder and kept them: another program's mktemp file,
# another run's folders, the X server's sockets folder.
run others '
    mkdir "$TMPDIR/salvorin-test.a1"
    echo data >"$TMPDIR/salvorin-test.a1/sound.wav"
    rm -r "$TMPDIR/salvorin-test.a1"
    echo other >"$fake/tmp.Kq3vYh1xQz"
    mkdir "$fake/salvorin-run.b2C3d4" "$fake/salvorin-test.x" "$fake/.X11-unix"
    echo x >"$fake/salvorin-run.b2C3d4/file"
    salvorin_tmp_end 0'
expect others 0 $'.X11-unix\nsalvorin-run.b2C3d4\nsalvorin-test.x\ntmp.Kq3vYh1xQz' "!Left in"

# A test killed at its timeout left its folder: named, and ctest's pass
# does not hide it.
run "left file" '
    mkdir "$TMPDIR/salvorin-test.k1"
    echo core >"$TMPDIR/salvorin-test.k1/core"
    salvorin_tmp_end 0'
expect "left file" 1 "" "Left in the run's temporary folder" "./salvorin-test.k1/core"

# The folder left is read-only and holds a file: still named, then removed.
run "read-only folder" '
    mkdir "$TMPDIR/salvorin-test.r1"
    echo data >"$TMPDIR/salvorin-test.r1/file"
    chmod 500 "$TMPDIR/salvorin-test.r1"
    salvorin_tmp_end 0'
expect "read-only folder" 1 "" "Left in the run's temporary folder" "./salvorin-test.r1/file"

# Nothing left: ctest's own status comes back.
run "ctest failed" 'salvorin_tmp_end 8'
expect "ctest failed" 8 ""

# A run that stops early (the build fails) with a read-only folder in its
# folder: the folder and the note go, and the status it stopped with stays.
run "early stop" '
    mkdir "$TMPDIR/build.r2"
    echo object >"$TMPDIR/build.r2/file.o"
    chmod 500 "$TMPDIR/build.r2"
    (exit 3)
    salvorin_tmp_end 0'
expect "early stop" 3 ""

# A folder of another owner without write permission, which the run cannot
# remove even after opening it up: named, said, and the status answered.
# Root alone can make one.
if [ "$(id -u)" -eq 0 ]; then
    run "stuck folder" '
        mkdir "$TMPDIR/salvorin-test.s1"
        echo data >"$TMPDIR/salvorin-test.s1/file"
        chown 65534 "$TMPDIR/salvorin-test.s1/file"
        chmod 500 "$TMPDIR/salvorin-test.s1"
        chown 65534 "$TMPDIR/salvorin-test.s1"
        salvorin_tmp_end 0'
    run_folder=$(cd "$fake" && echo salvorin-run.*)
    expect "stuck folder" 1 "$run_folder" "./salvorin-test.s1" "Could not remove the run's temporary folder"
else
    echo "Not root: the case of a folder the run cannot remove is not run"
fi

[ "$failures" -eq 0 ] && echo "The run's temporary folder check passed its $cases cases"
exit "$failures"
